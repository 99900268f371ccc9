// The import from a game data file and the import of a car file.
//
// The session scans the file; the window follows it through its listener:
// each new car goes to the end of "Cars Available" with the counts refreshed
// at once, and each car file that exists already, cannot be named or cannot
// be written is reported while the scan waits. A file service that fails is
// reported with the file and the reason, and the program goes on.
#include "app/MainView.h"

#include "cars/CarFileName.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "files/Text.h"
#include "session/AddonArchive.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace velk::app {
namespace {

// The names of the archives an add-on comes in (matched in any letter case).
const QString kAddonPatterns = QStringLiteral(
    "*.zip;*.7z;*.rar;*.tar;*.tar.gz;*.tgz;*.tar.bz2;*.tbz2;*.tar.xz;*.txz;*.tar.zst");

QString NameOf(const CarRecord& car) { return host::FromGameText(car.CarName); }

// A count as the status line shows it: a leading blank for its sign.
QString SignedCount(int n) {
  return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

}  // namespace

void MainView::ImportMessage(const QString& text) {
  host::MessageOk(this, droppedFile_.isEmpty() ? text : droppedFile_ + QStringLiteral(": ") + text);
}

void MainView::ShowCarFileExists() {
  ImportMessage(QStringLiteral("This car already has a C2C file!! Why not use that "
                               "file in future....?"));
}

void MainView::ShowCarFileNameRefused(const CarRecord& car) {
  ImportMessage(QStringLiteral("The car \"%1\" was added, but no C2C file was "
                               "written for it: its name cannot be a file name.")
                    .arg(NameOf(car)));
}

void MainView::ShowImportReport(const ImportReport& report) {
  if (report.didNotFit > 0) {
    ImportMessage(QStringLiteral("%1 new %2 not fit: \"Cars Available\" is full "
                                         "with %3 cars.")
                              .arg(report.didNotFit)
                              .arg(report.didNotFit == 1 ? QStringLiteral("car did")
                                                         : QStringLiteral("cars did"))
                              .arg(Game::kListCapacity));
  }
  // One box however many car files failed: a full disk fails them all.
  if (report.carFilesFailed > 0) {
    const QString name = host::FromGameText(report.firstFailedCar);
    const QString error = report.firstCarFileError->message();
    ImportMessage(
        report.carFilesFailed == 1
                  ? QStringLiteral("The car \"%1\" was added, but its C2C file could not be "
                                   "written.\n\n%2")
                        .arg(name, error)
                  : QStringLiteral("%1 cars were added, but their C2C files could not be "
                                   "written. The first was the car \"%2\".\n\n%3")
                        .arg(report.carFilesFailed)
                        .arg(name, error));
  }
  const int leftOut = report.tooLong + (report.cutShort ? 1 : 0);
  if (leftOut > 0) {
    QStringList why;
    if (report.tooLong > 0) {
      why << QStringLiteral("%1 with a line longer than %2 bytes")
                 .arg(report.tooLong)
                 .arg(kMaxFieldBytes);
    }
    if (report.cutShort) why << QStringLiteral("1 cut short by the end of the file");
    ImportMessage(QStringLiteral("%1 %2 of the file %3 left out: %4.")
                              .arg(leftOut)
                              .arg(leftOut == 1 ? QStringLiteral("block") : QStringLiteral("blocks"))
                              .arg(leftOut == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                              .arg(why.join(QStringLiteral("; "))));
  }
}

void MainView::ImportButton_Click() {
  const QString path = host::ShowOpenDialog(
      this, {QStringLiteral("Please select a Carma 2 data file"),
             QStringLiteral("Available Data Files |data.twt;opponent.txt"), 1, game_.GameDir(),
             {}});
  if (path.isEmpty()) return;
  ImportDataFileAt(path);
}

void MainView::ImportDataFileAt(const QString& path) {
  const ImportReport report = game_.ImportDataFile(path);
  switch (report.outcome) {
    case ImportOutcome::Failed:
      ReportFileError(*report.error);
      return;
    case ImportOutcome::NotValid:
      ImportMessage(QStringLiteral("Not a valid file!"));
      return;
    case ImportOutcome::Scanned:
      break;
  }

  ShowImportReport(report);
  if (report.changedWhileRead) {
    host::MessageOk(this, QStringLiteral("%1 changed while it was read: the cars taken from it "
                                         "before the change stay in \"Cars Available\". "
                                         "Import it again to take the rest.")
                              .arg(report.error->path));
  } else if (report.error) {
    // A read failure ended the scan early; what it found stays.
    ReportFileError(*report.error);
  }
  if (report.carFilesSyncError) {
    ImportMessage(QStringLiteral("The new C2C files were written, but the data directory could "
                                 "not be flushed to disk: if the computer stops before the "
                                 "system writes it, they may be lost.\n\n%1")
                      .arg(report.carFilesSyncError->message()));
  }

  if (report.added == 0) {
    // Only duplicates that were found are claimed.
    SetStatus(report.duplicates > 0
                  ? QStringLiteral("No new cars - duplicates found ") + SignedCount(report.duplicates)
                  : QStringLiteral("No new cars added"));
    return;
  }
  RefreshMarks();
  Select(Side::Available, game_.Count(Side::Available) - 1);
  SetStatus(QStringLiteral("New car - ") + SelectedText(Side::Available));
}

namespace {

// Why a car file was not imported, as a message says it.
QString CarFileRefusal(const QString& path, const CarFileImportReport& report) {
  switch (report.outcome) {
    case CarFileImport::Missing:
      return QStringLiteral("%1 was not found.").arg(path);
    case CarFileImport::TooShort:
      return QStringLiteral("%1 holds fewer than the twelve lines of a car file.").arg(path);
    case CarFileImport::Full:
      return QStringLiteral("%1: \"Cars Available\" is full with %2 cars.")
          .arg(path)
          .arg(Game::kListCapacity);
    case CarFileImport::Failed:
      return report.error->message();
    case CarFileImport::Added:
      break;
  }
  return QString();
}

}  // namespace

void MainView::ImportC2CFileBut_Click() {
  QStringList paths = host::ShowOpenFilesDialog(
      this, {QStringLiteral("Please select a .C2C file"),
             QStringLiteral("Carmageddon 2 Car|*.C2C|Car add-ons|%1").arg(kAddonPatterns), 1,
             game_.GameDir(), {}});
  // An add-on's archive is installed; the car files are imported as before
  // (a cancelled dialog too: its empty path is not found).
  const qsizetype chosen = paths.size();
  for (auto it = paths.begin(); it != paths.end();) {
    if (IsAddonArchive(*it)) {
      InstallAddonAt(*it);
      it = paths.erase(it);
    } else {
      ++it;
    }
  }
  if (chosen > 0 && paths.isEmpty()) return;
  if (paths.size() > 1) {
    ImportCarFiles(paths);
    return;
  }

  // One file (or none, from a cancelled dialog).
  const QString path = paths.value(0);
  const CarFileImportReport report = game_.ImportCarFile(path);
  switch (report.outcome) {
    case CarFileImport::Missing:
      host::MessageOk(this, QStringLiteral("File not found!"));
      return;
    case CarFileImport::TooShort:
      host::MessageOk(this, QStringLiteral("%1 was not imported: it holds fewer than the "
                                           "twelve lines of a car file.")
                                .arg(path));
      return;
    case CarFileImport::Full:
      host::MessageOk(this, QStringLiteral("%1 was not imported: \"Cars Available\" is full "
                                           "with %2 cars.")
                                .arg(path)
                                .arg(Game::kListCapacity));
      return;
    case CarFileImport::Failed:
      ReportFileError(*report.error);
      return;
    case CarFileImport::Added:
      break;
  }
  RefreshCounts();
  RefreshMarks();
}

void MainView::ImportCarFiles(const QStringList& paths) {
  QStringList refused;
  for (const QString& path : paths) {
    const CarFileImportReport report = game_.ImportCarFile(path);
    if (report.outcome != CarFileImport::Added) refused << CarFileRefusal(path, report);
  }
  RefreshCounts();
  RefreshMarks();
  if (refused.isEmpty()) return;
  const QString why = refused.join(QLatin1Char('\n'));
  if (paths.size() == 1) {
    host::MessageOk(this, QStringLiteral("The car file could not be imported:\n\n%1").arg(why));
    return;
  }
  host::MessageOk(this, QStringLiteral("%1 of the %2 car files could not be imported:\n\n%3")
                            .arg(refused.size())
                            .arg(paths.size())
                            .arg(why));
}

void MainView::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  const bool files = !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) {
    return u.isLocalFile();
  });
  if (files) event->acceptProposedAction();
}

void MainView::dropEvent(QDropEvent* event) {
  QStringList carFiles;
  QStringList dataFiles;
  QStringList addons;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (IsCarFileName(path)) {
      carFiles << path;
    } else {
      (IsAddonArchive(path) ? addons : dataFiles) << path;
    }
  }
  event->acceptProposedAction();
  for (const QString& path : addons) InstallAddonAt(path);
  // Car files as the dialog's several files, then each data file as the
  // data-file import scans it.
  if (!carFiles.isEmpty()) ImportCarFiles(carFiles);
  for (const QString& path : dataFiles) {
    droppedFile_ = path;
    ImportDataFileAt(path);
    droppedFile_.clear();
  }
}

}  // namespace velk::app
