/*
 * Carries out the install, uninstall and installed commands for add-on archives. An install runs
 * in two passes: every archive is reviewed and its cars added to a list in memory, then the
 * archives are installed one by one, and the list is written at the end for those that succeeded.
 * An uninstall finds the one record that holds the named car, takes its cars out of the lists in
 * memory, removes the files, then writes the lists. The lists in memory thus run ahead of the
 * disk: a command that stops early must return without writing them or first take back what it
 * added. Each step tells its outcome both as text and in the JSON result.
 */
#include "cli/AddonCommands.h"

#include "cars/GameTextEncoding.h"
#include "cli/Commands.h"
#include "cli/UnpackCommands.h"
#include "files/Text.h"
#include "session/AddonSession.h"

#include <QElapsedTimer>

#include <unistd.h>

#include <vector>

namespace velk::cli {
namespace {

// Used for text that goes to the terminal; the JSON fields take the same strings unescaped.
QString Esc(const QString& text) { return host::EscapeControls(text); }

QString CarQuoted(const CarRecord& car) { return Quoted(car.CarName); }

QJsonArray Strings(const QStringList& list) { return QJsonArray::fromStringList(list); }

// An archive given to install, and what its review found.
struct Reviewed {
  QString path;
  AddonReview review;
  // RunInstall takes exactly this many lines off the list again when the archive is not installed,
  // so it must be raised once for each successful AddCar.
  int cars = 0;  // the lines added to the list in memory for it
};

// A line on standard error while a long unpack goes on, when standard
// error is a terminal: from the first second on, at most five times a
// second, and ended by a new line.
class Progress {
 public:
  Progress(QTextStream& err, const QString& path)
      : err_(err), path_(Esc(path)), terminal_(isatty(STDERR_FILENO) == 1) {
    clock_.start();
  }
  ~Progress() {
    // The progress line is redrawn in place and has no line end of its own, so one is owed only if
    // it was ever shown.
    if (shown_) err_ << '\n' << Qt::flush;
  }
  void operator()(int64_t done, int64_t total) {
    // The clock starts with the object, so a short unpack shows nothing. After a line at 1000 ms,
    // a call at 1150 ms is dropped and one at 1200 ms is shown.
    if (!terminal_ || clock_.elapsed() < 1000 || clock_.elapsed() - last_ < 200) return;
    last_ = clock_.elapsed();
    shown_ = true;
    // A total of zero counts as finished, which also avoids a division by zero. With 50 of 200
    // bytes done this gives 25.
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    // The carriage return goes back to the start of the line, so each update overwrites the one
    // before. The shifts by 20 round down to whole units of 1048576 bytes.
    err_ << '\r' << path_ << ": unpacked " << (done >> 20) << " of " << (total >> 20) << " MB ("
         << percent << "%)" << Qt::flush;
  }

 private:
  QTextStream& err_;
  QString path_;
  bool terminal_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  bool shown_ = false;
};

// Only the word for Differs depends on replace; the same word goes into the JSON document as the
// file's state.
const char* StateWord(TargetState state, bool replace) {
  switch (state) {
    case TargetState::New:
      return "write";
    case TargetState::Same:
      return "same";
    case TargetState::Differs:
      return replace ? "replace" : "differs";
    case TargetState::Blocked:
      return "blocked";
  }
  return "";
}

// The cars of the review and the files of its plan, told; with --dry-run
// every file to be written.
void TellReview(CommandRun& run, const Reviewed& r, QJsonObject& json) {
  const AddonPlan& plan = r.review.plan;
  QTextStream& out = run.out();
  const bool dry = run.request().dryRun;
  QJsonArray cars;
  for (const AddonCar& car : plan.cars) {
    // A car that is not placed adds no line to a list either (see ReviewAll), so it is left out of
    // the text and the JSON alike.
    if (!car.placed()) continue;
    out << Esc(r.path) << ": the car " << CarQuoted(car.record) << " (" << Esc(car.fileName)
        << ")\n";
    cars.append(host::FromGameText(car.record.CarName));
  }
  QJsonArray files;
  for (const AddonFile& f : plan.files) {
    const char* state = StateWord(f.state, run.request().replace);
    // The JSON document lists every file of the plan with its state, dry run or not; only the text
    // lines below are kept for a dry run.
    files.append(QJsonObject{{QStringLiteral("target"), f.target},
                             {QStringLiteral("entry"), f.entryPath},
                             {QStringLiteral("state"), QLatin1String(state)}});
    if (!dry) continue;
    if (f.state == TargetState::New) out << "  would write " << Esc(f.target) << '\n';
    if (f.state == TargetState::Same) {
      out << "  would leave " << Esc(f.target) << " as it is (the same bytes)\n";
    }
    // Without --replace a differing file gets no line here: Acceptable names it in a warning and
    // stops the command.
    if (f.state == TargetState::Differs && run.request().replace) {
      out << "  would replace " << Esc(f.target) << " (its bytes kept for uninstall)\n";
    }
  }
  json.insert(QStringLiteral("archive"), r.path);
  json.insert(QStringLiteral("format"), plan.format);
  json.insert(QStringLiteral("cars"), cars);
  json.insert(QStringLiteral("files"), files);
}

// False with the failure told when the archive cannot be installed as the
// options allow: nothing is installed.
bool Acceptable(CommandRun& run, const Reviewed& r) {
  // The checks go from what no option can override to what --force and then --replace allow.
  // Warnings are given before each decision, so they are still seen when an option lets the
  // install go on.
  const AddonReview& review = r.review;
  const QString path = Esc(r.path);
  for (const QString& what : review.filesLeftOut) {
    run.Warn(path + QStringLiteral(": left out: ") + what);
  }
  for (const QString& what : review.carsLeftOut) {
    run.Warn(path + QStringLiteral(": cannot be placed: ") + what);
  }
  // These refusals hold whatever the options are: neither --force nor --replace is looked at.
  const QStringList refusals = AddonRefusals(review.plan);
  if (!refusals.isEmpty()) {
    for (const QString& why : refusals) run.Warn(path + QStringLiteral(": ") + why);
    run.Fail(path + QStringLiteral(": the archive cannot be installed; nothing was installed"));
    return false;
  }
  if (!review.carsLeftOut.isEmpty() && !run.request().force) {
    run.Fail(path + QStringLiteral(": the archive holds cars whose files it does not hold; "
                                   "nothing was installed (--force installs the others; "
                                   "velk-cli import a car's .C2C takes its lines only)"));
    return false;
  }
  // A check that cannot tell is only a warning; what can refuse the install below is the count of
  // new errors.
  for (const AddonCarCheck& check : review.checks) {
    if (!check.cannotTell.isEmpty()) {
      run.Warn(QStringLiteral("%1: VELK cannot tell whether the game could race \"%2\": %3")
                   .arg(path, check.car, check.cannotTell));
    }
    for (const QString& error : check.newErrors) {
      run.Warn(QStringLiteral("%1: \"%2\" once installed: %3").arg(path, check.car, error));
    }
  }
  if (review.newErrors() > 0 && !run.request().force) {
    run.Fail(path + QStringLiteral(": the game could not race the add-on's cars once installed; "
                                   "nothing was installed (--force installs them anyway)"));
    return false;
  }
  // --force has no say here: replacing files that are there already takes --replace.
  if (review.plan.conflicts() > 0 && !run.request().replace) {
    for (const AddonFile& f : review.plan.files) {
      if (f.state == TargetState::Differs) {
        run.Warn(path + QStringLiteral(": %1 is there already with other bytes").arg(f.target));
      }
    }
    run.Fail(path + QStringLiteral(": the add-on would replace files that are there already; "
                                   "nothing was installed (--replace replaces them, keeping "
                                   "their bytes for uninstall)"));
    return false;
  }
  return true;
}

// Every archive reviewed, told and accepted, and its placed cars' lines
// added to the list `to` in memory. False with the failure told.
bool ReviewAll(CommandRun& run, Side to, std::vector<Reviewed>& all, QJsonArray& addons) {
  Game& game = run.game();
  for (const QString& path : run.request().arguments) {
    Reviewed r{path, ReviewAddon(path, game.GameDir()), 0};
    QJsonObject json;
    TellReview(run, r, json);
    // Appended before the verdict, while `all` grows only after it. As a refusal ends the whole
    // command, addons[k] and all[k] describe the same archive whenever this returns true, and
    // RunInstall relies on that.
    addons.append(json);
    if (!Acceptable(run, r)) return false;
    for (const AddonCar& car : r.review.plan.cars) {
      if (!car.placed()) continue;
      // Lines go in by archive and then by car, and RunInstall depends on this order to take them
      // back from the end. On a full list the lines already added stay in memory, but the caller
      // returns before any list is written.
      if (!game.AddCar(to, car.record)) {
        run.Fail(QStringLiteral("%1 is full with %2 cars: %3 cannot join it; nothing was "
                                "installed")
                     .arg(ListName(to))
                     .arg(Game::kListCapacity)
                     .arg(CarQuoted(car.record)));
        return false;
      }
      ++r.cars;
    }
    all.push_back(std::move(r));
  }
  return true;
}

// Installs one reviewed archive, told; an empty text when it is installed,
// else the failure's text. pending: the install stopped while its files
// were put in place.
QString InstallOne(CommandRun& run, const Reviewed& r, QJsonObject& json, bool& pending) {
  Progress progress(run.err(), r.path);
  // Without --replace, Acceptable has already turned away a plan with conflicts, so Keep is the
  // answer for a plan that had none when it was reviewed.
  const ConflictAnswer answer = run.request().replace ? ConflictAnswer::Replace
                                                      : ConflictAnswer::Keep;
  const AddonInstallReport report = InstallAddon(
      r.review.plan, answer, [&](int64_t done, int64_t total) { progress(done, total); });
  // Set before the test for failure, because the caller needs it precisely when the install did
  // not finish.
  pending = report.pending;
  if (!report.installed()) {
    // A stop has its own description; with no stop, the failure must have come with an error,
    // which is read here without a test.
    const QString why = report.stop != AddonStop::None
                            ? DescribeStop(report.stop, report.stopEntry, r.review.plan.limits)
                            : report.error->message();
    return QStringLiteral("%1: %2").arg(Esc(r.path), why);
  }
  run.out() << "installed " << Esc(r.path) << ": " << report.written.size() << " files written, "
            << report.found.size() << " there already with the same bytes, "
            << report.replaced.size() << " replaced\n";
  // These keys are added only on success, so the entry of a failed archive keeps just what its
  // review told.
  json.insert(QStringLiteral("record"), report.record);
  json.insert(QStringLiteral("written"), Strings(report.written));
  json.insert(QStringLiteral("found"), Strings(report.found));
  json.insert(QStringLiteral("replaced"), Strings(report.replaced));
  json.insert(QStringLiteral("madeFolders"), Strings(report.madeFolders));
  return QString();
}

}  // namespace

int RunInstall(CommandRun& run) {
  if (!run.Open()) return kFailed;
  Game& game = run.game();
  const Side to = run.request().side.value_or(Side::Available);
  std::vector<Reviewed> all;
  QJsonArray addons;
  if (!ReviewAll(run, to, all, addons)) return kFailed;
  // Stored already here so that a failure of the list check below still leaves the reviews in the
  // result; it is stored again once the installs have added their keys.
  run.result().insert(QStringLiteral("addons"), addons);
  // The check sees the list with all the new cars in it and runs before any game file is touched.
  if (to == Side::Installed && !run.CheckNewList()) return kFailed;
  QStringList changes;
  QString failure;
  bool pending = false;
  size_t k = 0;
  // After the loop k is the number of archives installed, and the index of the one that failed, if
  // any. With three archives and a failure at the second, k is 1: the first is kept, the second
  // and third are rolled back. In a dry run the loop does not run and k stays 0.
  for (; k < all.size() && !run.request().dryRun; ++k) {
    // The entry is worked on as a copy and put back only after success.
    QJsonObject json = addons[qsizetype(k)].toObject();
    failure = InstallOne(run, all[k], json, pending);
    if (!failure.isEmpty()) break;
    addons[qsizetype(k)] = json;
  }
  run.result().insert(QStringLiteral("addons"), addons);
  // The lines of the archives not installed leave the list again.
  for (size_t j = k; j < all.size() && !run.request().dryRun; ++j) {
    // Taking from the end is right because the lines of the archives not installed were added
    // last, after those of the installed ones.
    for (int c = 0; c < all[j].cars; ++c) game.RemoveCar(to, game.Count(to) - 1);
  }
  // Covers the installed archives, or in a dry run all of them, since k is 0 then.
  for (size_t j = 0; j < k || (run.request().dryRun && j < all.size()); ++j) {
    for (const AddonCar& car : all[j].review.plan.cars) {
      if (car.placed()) changes << QStringLiteral("%1 to %2").arg(CarQuoted(car.record), ListName(to));
    }
  }
  int status = kDone;
  // The list is written even after a later archive failed, so that the cars of those installed
  // before it are not lost from it.
  if (!changes.isEmpty()) {
    status = run.Write(ListSet{to == Side::Installed, to == Side::Available}, changes,
                       run.request().dryRun ? "would add " : "added ", "the install of ");
  }
  // Tested ahead of the plain failure, since a pending install also leaves a failure text, and it
  // has an exit status of its own. Both take precedence over the status of the list write.
  if (pending) {
    run.Fail(failure + QStringLiteral(": the install is not complete: it will be completed by "
                                      "the next run of velk or of a velk-cli command that "
                                      "changes the lists"));
    return kPending;
  }
  if (!failure.isEmpty()) {
    return run.Fail(failure + (k > 0 ? QStringLiteral("; it was not installed (the archives "
                                                      "before it were)")
                                     : QStringLiteral("; nothing was installed")));
  }
  return status;
}

namespace {

// The one record that holds the car named; 0 with the failure told.
int RecordOf(CommandRun& run, const QString& name, InstallRecord& record) {
  // The caller treats the returned id only as a yes or no and reads the record itself from the
  // last parameter, which is filled on success alone.
  std::vector<InstallRecord> found;
  if (auto error = FindInstallsOfCar(run.game().GameDir(), name, found)) {
    run.Fail(error->message());
    return 0;
  }
  if (found.empty()) {
    run.Fail(QStringLiteral("no add-on installed by VELK holds a car \"%1\" (velk-cli installed "
                            "lists them); nothing changed")
                 .arg(Esc(name)));
    return 0;
  }
  // A name held by several records is not resolved by guessing: the ids are listed and nothing
  // changes.
  if (found.size() > 1) {
    QStringList ids;
    for (const InstallRecord& r : found) ids << QString::number(r.id);
    run.Fail(QStringLiteral("\"%1\" is a car of %2 add-ons (%3 of velk-cli installed); nothing "
                            "changed")
                 .arg(Esc(name))
                 .arg(found.size())
                 .arg(ids.join(QStringLiteral(", "))));
    return 0;
  }
  record = found.front();
  return record.id;
}

// Tells what the uninstall did, or with --dry-run would do; false with the
// failure told when it failed.
bool TellUninstall(CommandRun& run, const InstallRecord& record, const UninstallReport* report) {
  QTextStream& out = run.out();
  QJsonObject json{{QStringLiteral("record"), record.id},
                   {QStringLiteral("archive"), record.archive}};
  // No report means a dry run. Its lines come from the record alone, whereas a real run may keep
  // files that were changed since or that another add-on shares.
  if (!report) {
    for (const RecordedFile& f : record.written) out << "would remove " << Esc(f.path) << '\n';
    for (const RecordedFile& f : record.replaced) {
      out << "would put back the earlier " << Esc(f.path) << '\n';
    }
    run.result().insert(QStringLiteral("uninstalled"), json);
    return true;
  }
  for (const QString& p : report->removed) out << "removed " << Esc(p) << '\n';
  for (const QString& p : report->restored) out << "put back the earlier " << Esc(p) << '\n';
  for (const QString& p : report->shared) {
    out << "kept " << Esc(p) << ": another add-on installed it too\n";
  }
  for (const QString& p : report->changed) {
    run.Warn(QStringLiteral("%1 was changed since the add-on installed it: it was kept").arg(p));
  }
  json.insert(QStringLiteral("removed"), Strings(report->removed));
  json.insert(QStringLiteral("restored"), Strings(report->restored));
  json.insert(QStringLiteral("changed"), Strings(report->changed));
  json.insert(QStringLiteral("shared"), Strings(report->shared));
  json.insert(QStringLiteral("removedFolders"), Strings(report->removedFolders));
  run.result().insert(QStringLiteral("uninstalled"), json);
  return true;
}

}  // namespace

int RunUninstall(CommandRun& run) {
  // Handed over before the game is opened here, as that command does its own work.
  if (run.request().unpacked) return RunUninstallUnpacked(run);
  if (!run.Open()) return kFailed;
  Game& game = run.game();
  const bool dry = run.request().dryRun;
  InstallRecord record;
  if (!RecordOf(run, run.request().arguments.first(), record)) return kFailed;
  AddonSessionUninstall lists;
  // Only the lists in memory change at this point. `lists` collects the cars taken from each,
  // which decides below what is checked, told and written.
  TakeRecordCarsOut(game, record.cars, lists);
  // The shortened list is checked before any file is removed, so a refusal leaves the game as it
  // was.
  if (!lists.fromInstalled.empty() && !run.CheckNewList()) return kFailed;
  if (dry) {
    TellUninstall(run, record, nullptr);
  } else {
    const UninstallReport report = UninstallAddon(game.GameDir(), record.id);
    // Tested before the plain error because a pending removal may carry an error too, and the
    // message for that error says nothing was taken out.
    if (report.pending) {
      run.Fail(QStringLiteral("could not take the add-on out: %1: the removal is not complete: "
                              "it will be completed by the next run of velk or of a velk-cli "
                              "command that changes the lists")
                   .arg(report.error ? report.error->message() : QString()));
      return kPending;
    }
    if (report.error) {
      return run.Fail(report.error->message() + QStringLiteral("; nothing was taken out"));
    }
    TellUninstall(run, record, &report);
  }
  QStringList changes;
  for (const CarRecord& car : lists.fromInstalled) {
    changes << QStringLiteral("%1 from %2").arg(CarQuoted(car), ListName(Side::Installed));
  }
  for (const CarRecord& car : lists.fromAvailable) {
    changes << QStringLiteral("%1 from %2").arg(CarQuoted(car), ListName(Side::Available));
  }
  // The add-on's cars may have left the lists earlier; its files are still dealt with above, and
  // the run is reported as having written no list.
  if (changes.isEmpty()) {
    run.out() << "none of its cars is in a list: no list to write\n";
    return run.Wrote(ListSet{false, false}, false);
  }
  // Only a list that lost a car is written.
  return run.Write(ListSet{!lists.fromInstalled.empty(), !lists.fromAvailable.empty()}, changes,
                   dry ? "would take " : "took ", "the removal of ");
}

int RunInstalled(CommandRun& run) {
  if (!run.Open()) return kFailed;
  std::vector<InstallRecord> records;
  if (auto error = InstallRecords(run.game().GameDir()).List(records)) {
    return run.Fail(error->message());
  }
  QJsonArray json;
  for (const InstallRecord& r : records) {
    QStringList cars;
    for (const CarRecord& car : r.cars) cars << CarQuoted(car);
    run.out() << r.id << "  " << Esc(r.archive) << "  " << r.time.toString(Qt::ISODate) << "  "
              << r.written.size() << " files  " << cars.join(QStringLiteral(", ")) << '\n';
    QJsonArray names;
    for (const CarRecord& car : r.cars) names.append(host::FromGameText(car.CarName));
    QStringList written;
    for (const RecordedFile& f : r.written) written << f.path;
    QStringList replaced;
    for (const RecordedFile& f : r.replaced) replaced << f.path;
    // Written and replaced files are given by path, those found already in place only as a count.
    json.append(QJsonObject{{QStringLiteral("id"), r.id},
                            {QStringLiteral("archive"), r.archive},
                            {QStringLiteral("time"), r.time.toString(Qt::ISODate)},
                            {QStringLiteral("program"), r.program},
                            {QStringLiteral("cars"), names},
                            {QStringLiteral("written"), Strings(written)},
                            {QStringLiteral("found"), int(r.found.size())},
                            {QStringLiteral("replaced"), Strings(replaced)}});
  }
  if (records.empty()) run.out() << "no add-on is installed\n";
  // With no add-on recorded the document is an empty array, beside the line of text above.
  run.SetJson(QJsonDocument(json));
  return kDone;
}

}  // namespace velk::cli
