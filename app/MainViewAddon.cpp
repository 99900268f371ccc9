// Add-on cars in the window: an archive dropped on the window or chosen in
// the "Import C2C file" dialog is installed in one step. The session reviews
// it (session/AddonSession.h); the window asks one question naming the cars
// and their files, a warning when the game could not race a car once it is
// installed, and Replace, Keep or Cancel when files of other bytes are
// there; then the install runs under the game's lock with a progress dialog
// after a second, and "Cars Available" gets the cars and is written as any
// change of the lists is.
#include "app/MainView.h"

#include "dialogs/MessageBox.h"
#include "files/Text.h"
#include "session/AddonArchive.h"
#include "session/AddonSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <map>

namespace velk::app {
namespace {

const QString kAddonTitle = QStringLiteral("Install add-on");

QString Bullets(const QStringList& lines, int most = 12) {
  QStringList shown;
  for (int i = 0; i < lines.size() && i < most; ++i) shown << QStringLiteral("\u2022 ") + lines[i];
  if (lines.size() > most) shown << QStringLiteral("and %1 more").arg(lines.size() - most);
  return shown.join(QLatin1Char('\n'));
}

QString CarName(const CarRecord& car) {
  return QLatin1Char('"') + host::EscapeControls(host::FromGameText(car.CarName)) +
         QLatin1Char('"');
}

// Where a file of the car goes: its folder or pack (the first part of the
// path named B, BCI, B.TWT or BCI.TWT), empty when it is none of the car's.
QString PlaceOf(const QString& target, const QString& base) {
  const QStringList parts = target.split(QLatin1Char('/'));
  const QStringList names{base, base + QStringLiteral("CI"), base + QStringLiteral(".TWT"),
                          base + QStringLiteral("CI.TWT")};
  for (int i = 0; i < parts.size(); ++i) {
    if (names.contains(parts[i], Qt::CaseInsensitive)) {
      return parts.mid(0, i + 1).join(QLatin1Char('/')) +
             (i + 1 < parts.size() ? QStringLiteral("/") : QString());
    }
  }
  return QString();
}

// Each car placed with the folders its files go to and how many.
QStringList CarsAndFiles(const AddonPlan& plan) {
  QStringList lines;
  for (const AddonCar& car : plan.cars) {
    if (!car.placed()) continue;
    std::map<QString, int> places;
    for (const AddonFile& f : plan.files) {
      const QString place = PlaceOf(f.target, car.base);
      if (!place.isEmpty()) ++places[place];
    }
    QStringList where;
    for (const auto& [place, n] : places) {
      where << QStringLiteral("%1 (%2 %3)").arg(place).arg(n).arg(n == 1 ? "file" : "files");
    }
    lines << CarName(car.record) + QStringLiteral(": ") + where.join(QStringLiteral(", "));
  }
  return lines;
}

// The question before the install: the cars, their files, what is left out.
QString InstallQuestion(const QString& path, const AddonReview& review) {
  QString text = QStringLiteral("%1 is an add-on. Install it into the game?\n\n%2")
                     .arg(QFileInfo(path).fileName(), Bullets(CarsAndFiles(review.plan)));
  if (!review.carsLeftOut.isEmpty()) {
    text += QStringLiteral("\n\nThese cars cannot be placed: the archive does not hold their "
                           "files. They are left out (Import C2C file takes a car's lines "
                           "only):\n") +
            Bullets(review.carsLeftOut);
  }
  if (!review.filesLeftOut.isEmpty()) {
    text += QStringLiteral("\n\nThese files belong to no car and are left out:\n") +
            Bullets(review.filesLeftOut);
  }
  return text + QStringLiteral("\n\nThe cars join \"Cars Available\".");
}

QString RaceWarning(const AddonReview& review) {
  QStringList lines;
  for (const AddonCarCheck& check : review.checks) {
    for (const QString& error : check.newErrors) {
      lines << QStringLiteral("\"%1\": %2").arg(check.car, error);
    }
  }
  return QStringLiteral("Once installed, the game could not race these cars:\n%1\n\nInstall "
                        "them anyway?")
      .arg(Bullets(lines));
}

QString ConflictQuestion(const AddonPlan& plan) {
  QStringList files;
  for (const AddonFile& f : plan.files) {
    if (f.state == TargetState::Differs) files << f.target;
  }
  return QStringLiteral("These files of the add-on are in the game already, with other "
                        "bytes:\n%1\n\nReplace puts the add-on's files in their place (the "
                        "files there now are kept, and removing the add-on puts them back). "
                        "Keep leaves the files there now and installs the rest. Cancel "
                        "installs nothing.")
      .arg(Bullets(files));
}

}  // namespace

bool MainView::AskAddonInstall(const QString& path, const AddonReview& review,
                               ConflictAnswer& answer) {
  const QStringList refusals = AddonRefusals(review.plan);
  if (!refusals.isEmpty() || review.carsPlaced() == 0) {
    host::MessageOk(this,
                    QStringLiteral("%1 cannot be installed:\n%2\n\nNothing was installed.")
                        .arg(path, Bullets(refusals.isEmpty() ? review.carsLeftOut : refusals)),
                    kAddonTitle);
    return false;
  }
  if (host::AskYesNo(this, InstallQuestion(path, review), kAddonTitle) != host::Answer::Yes) {
    return false;
  }
  if (review.newErrors() > 0 &&
      host::AskYesNoWarningDefaultNo(this, RaceWarning(review), kAddonTitle) != host::Answer::Yes) {
    return false;
  }
  answer = ConflictAnswer::Keep;
  if (review.plan.conflicts() > 0) {
    const host::Answer chosen = host::ShowMessage(this, ConflictQuestion(review.plan),
                                                  host::MessageStyle::ReplaceKeepCancel,
                                                  kAddonTitle);
    if (chosen != host::Answer::Replace && chosen != host::Answer::Keep) return false;
    answer = chosen == host::Answer::Replace ? ConflictAnswer::Replace : ConflictAnswer::Keep;
  }
  return true;
}

void MainView::InstallAddonAt(const QString& path) {
  const AddonReview review = ReviewAddon(path, game_.GameDir());
  ConflictAnswer answer = ConflictAnswer::Keep;
  if (!AskAddonInstall(path, review, answer)) return;

  // A progress dialog when the unpack takes longer than a second.
  QProgressDialog progress(QStringLiteral("Installing %1...").arg(QFileInfo(path).fileName()),
                           QString(), 0, 1000, this);
  progress.setWindowTitle(kAddonTitle);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(1000);
  progress.setAutoClose(false);
  progress.setValue(0);
  const AddonSessionInstall done = InstallAddonInto(
      game_, review.plan, answer, Side::Available, [&](int64_t at, int64_t total) {
        progress.setValue(total > 0 ? int(at * 1000 / total) : 0);
        QCoreApplication::processEvents();
      });
  progress.reset();
  if (done.lockBusy) {
    host::MessageOk(this, LockBusyText() + QStringLiteral("\n\nNothing was installed."), kAddonTitle);
    return;
  }
  if (done.lockError) {
    ReportFileError(*done.lockError);
    return;
  }
  if (!done.report.installed() && !done.report.pending) {
    const QString why = done.report.stop != AddonStop::None
                            ? DescribeStop(done.report.stop, done.report.stopEntry,
                                           review.plan.limits)
                            : done.report.error->message();
    host::MessageOk(this, QStringLiteral("%1 was not installed: %2\n\nNo file of the game was "
                                         "changed.")
                              .arg(path, why),
                    kAddonTitle);
    return;
  }
  FinishAddonInstall(path, done);
}

void MainView::FinishAddonInstall(const QString& path, const AddonSessionInstall& done) {
  RefreshCounts();
  if (done.report.pending) {
    host::MessageOk(this, QStringLiteral("The install of %1 stopped while its files were put in "
                                         "place: %2\n\nIt is completed when VELK next starts.")
                              .arg(path, done.report.error->message()),
                    kAddonTitle);
  }
  if (!done.didNotFit.empty()) {
    QStringList names;
    for (const CarRecord& car : done.didNotFit) names << CarName(car);
    host::MessageOk(this, QStringLiteral("\"Cars Available\" is full with %1 cars: these cars' "
                                         "files are installed, but their lines could not join "
                                         "it:\n%2")
                              .arg(Game::kListCapacity)
                              .arg(Bullets(names)),
                    kAddonTitle);
  }
  if (done.added.empty()) return;
  const std::optional<ExportReport> report = WriteListsAsked(ListSet{false, true});
  if (report && report->failure) {
    ReportStepFailure(QStringLiteral("The update of AVAILABLE.TXT after the install"),
                      *report->failure);
  }
  Select(Side::Available, game_.Count(Side::Available) - 1);
  SetStatus(QStringLiteral("New car - ") + SelectedText(Side::Available));
}

void MainView::OfferAddonRemoval(int record) {
  if (record <= 0) return;
  const host::Answer answer = host::ShowMessage(
      this, QStringLiteral("Also remove the car's files that VELK installed?"),
      host::MessageStyle::YesNoQuestionDefaultNo, QStringLiteral("Remove car from available list"));
  if (answer != host::Answer::Yes) return;
  const AddonSessionUninstall done = UninstallAddonFrom(game_, record);
  RefreshCounts();
  if (done.lockBusy) {
    host::MessageOk(this, LockBusyText() + QStringLiteral("\n\nThe car's files were left as "
                                                          "they are."));
    return;
  }
  if (done.lockError) {
    ReportFileError(*done.lockError);
    return;
  }
  if (done.report.error) {
    host::MessageOk(this, QStringLiteral("The car's files could not be removed: %1\n\n%2")
                              .arg(done.report.error->message(),
                                   done.report.pending
                                       ? QStringLiteral("The removal is completed when VELK "
                                                        "next starts.")
                                       : QStringLiteral("No file was changed.")));
    return;
  }
  if (!done.report.changed.isEmpty()) {
    host::MessageOk(this, QStringLiteral("These files were changed since VELK installed them, "
                                         "and were kept:\n%1")
                              .arg(Bullets(done.report.changed)));
  }
}

}  // namespace velk::app
