#include "cli/ChangingCommands.h"

#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarKeyIndex.h"
#include "cars/CarName.h"
#include "cars/CarQuery.h"
#include "cars/GameTextEncoding.h"
#include "cli/Commands.h"
#include "files/Files.h"
#include "files/Text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velk::cli {
namespace {

// A car of the JSON document: its decoded name, and its list under key
// ("in", "from").
QJsonObject CarEntry(const std::string& name, Side side, const char* key) {
  QJsonObject o;
  o.insert(QStringLiteral("car"), host::FromGameText(name));
  o.insert(QLatin1String(key), ListKey(side));
  return o;
}

// What an import tells while it runs: each car added, each car file that
// is there already, cannot be named or cannot be written.
class ImportPrinter : public CliListener {
 public:
  ImportPrinter(CliListener& run, QTextStream& out, QTextStream& err, const QString& gameDir,
                bool dryRun, QJsonArray& added)
      : CliListener(err),
        run_(run),
        added_(added),
        out_(out),
        err_(err),
        dryRun_(dryRun),
        dataDir_(host::ResolvePath(gameDir + QStringLiteral("data"))) {}

  void Begin(const QString& file) { file_ = host::EscapeControls(file); }

  // The run tells it, and its report carries it (--json's historyError).
  void HistoryNotKept(const host::FileError& error) override { run_.HistoryNotKept(error); }

  void CarAdded(const CarRecord& car) override {
    out_ << file_ << (dryRun_ ? ": would add " : ": added ") << Quoted(car.CarName) << '\n';
    added_.append(QJsonObject{{QStringLiteral("file"), file_},
                              {QStringLiteral("car"), host::FromGameText(car.CarName)}});
    // The dry run writes no car file; the game's own car files decide
    // what would be written.
    if (!dryRun_ || !CanBeCarFileName(car.CarName)) return;
    // The data directory is read once, at the first car, however many a
    // dry run finds.
    if (!dataListing_) dataListing_.emplace(dataDir_);
    const QString name = CarFileName(car);
    const QString found = dataListing_->Find(name);
    if (!found.isEmpty()) {
      out_ << "  its car file exists already and would be left as it is: "
           << host::EscapeControls(dataDir_ + QLatin1Char('/') + found) << '\n';
    } else {
      out_ << "  would write its car file "
           << host::EscapeControls(dataDir_ + QLatin1Char('/') + name) << '\n';
    }
  }
  void CarFileExists(const CarRecord&, const QString& path) override {
    out_ << "  its car file exists already and was left as it is: " << host::EscapeControls(path)
         << '\n';
  }
  void CarFileNameRefused(const CarRecord& car) override {
    err_ << "velk-cli: warning: " << file_ << ": the car name " << Quoted(car.CarName)
         << " cannot be a file name: no car file " << (dryRun_ ? "would be" : "was")
         << " written for it\n";
  }
  void CarFileFailed(const CarRecord& car, const host::FileError& error) override {
    err_ << "velk-cli: warning: " << file_ << ": the car " << Quoted(car.CarName)
         << " was added, but its car file could not be written: "
         << host::EscapeControlsInMessage(error.message()) << '\n';
  }

 private:
  CliListener& run_;
  QJsonArray& added_;
  QTextStream& out_;
  QTextStream& err_;
  const bool dryRun_;
  const QString dataDir_;
  std::optional<host::DirectoryListing> dataListing_;  // read at the first car
  QString file_;
};

// The indexes in `side` of the cars the names give, in the order of the
// names, each car once; false with the failure told when a name matches
// no car, or several without --all.
bool Resolve(CommandRun& run, Side side, std::vector<int>& order) {
  Game& game = run.game();
  const Request& request = run.request();
  const CarStore& store = game.Store(side);
  for (const QString& name : request.arguments) {
    // A terminal may send an accented letter as a letter and a combining
    // accent; the code page has only the composed form.
    const std::optional<std::string> bytes =
        ToGameText(name.normalized(QString::NormalizationForm_C));
    if (!bytes) {
      run.Fail(QStringLiteral("\"%1\": a character of it has no Windows-1252 form, so no car "
                              "has this name; nothing changed")
                   .arg(host::EscapeControls(name)));
      return false;
    }
    const std::vector<int> found = FindCarsByName(store, *bytes);
    if (found.empty()) {
      const Side other = OtherSide(side);
      const QString hint = FindCarsByName(game.Store(other), *bytes).empty()
                               ? QString()
                               : QStringLiteral(" (it is in %1)").arg(ListName(other));
      run.Fail(QStringLiteral("no car \"%1\" in %2%3; nothing changed")
                   .arg(host::EscapeControls(name), ListName(side), hint));
      return false;
    }
    if (found.size() > 1 && !request.all) {
      QStringList at;
      for (int i : found) at << QString::number(i);
      run.Fail(QStringLiteral("\"%1\" matches %2 cars of %3 (at %4): give --all to take them "
                              "all; nothing changed")
                   .arg(host::EscapeControls(name))
                   .arg(found.size())
                   .arg(ListName(side), at.join(QStringLiteral(", "))));
      return false;
    }
    for (int i : found) {
      if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    }
  }
  return true;
}

// Where the car first at index order[k] stands now that the cars first at
// order[0] to order[k - 1] have left the list.
int Now(const std::vector<int>& order, size_t k) {
  return order[k] - int(std::count_if(order.begin(), order.begin() + std::ptrdiff_t(k),
                                      [&](int gone) { return gone < order[k]; }));
}

// What an import did so far, for its JSON document, and the keys of the
// cars of both lists and of those imported in this call.
struct ImportTally {
  QJsonArray added;
  QJsonArray skipped;
  QJsonArray dataFiles;
  CarKeyIndex keys;
};

// Why the car file at path added no car, as the failure says it; empty
// when it added its car.
QString CarFileRefusal(const QString& path, const CarFileImportReport& report) {
  switch (report.outcome) {
    case CarFileImport::Missing:
      return QStringLiteral("%1: no such file; the lists were not changed").arg(path);
    case CarFileImport::TooShort:
      return QStringLiteral(
                 "%1: not a car file: it holds fewer than twelve lines; the lists "
                 "were not changed")
          .arg(path);
    case CarFileImport::Full:
      return QStringLiteral(
                 "%1: not imported: %2 is full with %3 cars; the lists were not "
                 "changed")
          .arg(path, ListName(Side::Available))
          .arg(Game::kListCapacity);
    case CarFileImport::Failed:
      return report.error->message() + QStringLiteral("; the lists were not changed");
    case CarFileImport::Added:
      break;
  }
  return QString();
}

// The car file at path: its car joins "Cars Available", unless a car of
// its name is in a list already or was imported earlier in this call
// (without --allow-duplicates): then it leaves again, told as skipped.
// False with the failure told when the file adds no car.
bool ImportOneCarFile(CommandRun& run, const QString& path, ImportTally& tally) {
  Game& game = run.game();
  QTextStream& out = run.out();
  const int before = game.Count(Side::Available);
  const CarFileImportReport report = game.ImportCarFile(path);
  const QString refusal = CarFileRefusal(path, report);
  if (!refusal.isEmpty()) {
    run.Fail(refusal);
    return false;
  }
  const std::string name(game.Car(Side::Available, before).CarName);
  std::string key = CarKey(name);
  if (!run.request().allowDuplicates && tally.keys.ContainsKey(key)) {
    const bool installed = !FindCarsByName(game.Store(Side::Installed), name).empty();
    const Side in = installed ? Side::Installed : Side::Available;
    out << host::EscapeControls(path) << ": skipped " << Quoted(name)
        << ": a car of that name is in " << ListName(in) << " already\n";
    QJsonObject skip = CarEntry(name, in, "in");
    skip.insert(QStringLiteral("file"), path);
    tally.skipped.append(skip);
    game.RemoveCar(Side::Available, game.Count(Side::Available) - 1);
    return true;
  }
  tally.keys.AddKey(std::move(key));
  out << host::EscapeControls(path) << (run.request().dryRun ? ": would add " : ": added ")
      << Quoted(name) << '\n';
  tally.added.append(QJsonObject{{QStringLiteral("file"), path},
                                 {QStringLiteral("car"), host::FromGameText(name)}});
  return true;
}

// The warnings of the scan of the data file at path: the cars it left out,
// and new car files that may not be on the disk yet.
void WarnOfScan(CommandRun& run, const QString& path, const ImportReport& report) {
  if (report.didNotFit > 0) {
    run.Warn(QStringLiteral("%1: %2 new cars left out: %3 is full with %4 cars")
                 .arg(path)
                 .arg(report.didNotFit)
                 .arg(ListName(Side::Available))
                 .arg(Game::kListCapacity));
  }
  if (report.tooLong > 0) {
    run.Warn(QStringLiteral("%1: %2 cars left out: a line of each is longer than %3 bytes")
                 .arg(path)
                 .arg(report.tooLong)
                 .arg(host::kMaxLineBytes));
  }
  if (report.cutShort) {
    run.Warn(
        QStringLiteral("%1: the file ends within a car's lines: that car was left out").arg(path));
  }
  if (report.carFilesSyncError) {
    run.Warn(QStringLiteral("%1: the new car files were written, but the data directory could "
                            "not be flushed to disk (%2): if the computer stops before the "
                            "system writes it, they may be lost")
                 .arg(path, report.carFilesSyncError->message()));
  }
}

// The game data file at path, scanned: each new car joins "Cars Available"
// with its car file (none in a dry run); the counts are told. False with
// the failure told when the file cannot be read or holds no start line.
bool ScanDataFile(CommandRun& run, const QString& path, ImportTally& tally) {
  Game& game = run.game();
  const bool dry = run.request().dryRun;
  const int before = game.Count(Side::Available);
  const ImportReport report = game.ImportDataFile(path, kImportBufferSize, /*writeCarFiles=*/!dry);
  if (report.outcome == ImportOutcome::Failed) {
    run.Fail(report.error->message() + QStringLiteral("; the lists were not changed"));
    return false;
  }
  if (report.outcome == ImportOutcome::NotValid) {
    run.Fail(QStringLiteral("%1: not a valid file: no line begins with \"// OPPONENT 0\" (one "
                            "blank or more before the 0); the lists were not changed")
                 .arg(path));
    return false;
  }
  if (report.error) {
    run.Fail(report.error->message() +
             QStringLiteral("; the lists were not changed (car files written stay)"));
    return false;
  }
  for (int i = before; i < game.Count(Side::Available); ++i) {
    tally.keys.AddKey(CarKey(game.Car(Side::Available, i).CarName));
  }
  run.out() << host::EscapeControls(path) << ": " << report.added
            << (report.added == 1 ? " car" : " cars") << (dry ? " would be added, " : " added, ")
            << report.duplicates << " in a list already\n";
  tally.dataFiles.append(QJsonObject{{QStringLiteral("file"), path},
                                     {QStringLiteral("added"), report.added},
                                     {QStringLiteral("duplicates"), report.duplicates},
                                     {QStringLiteral("didNotFit"), report.didNotFit},
                                     {QStringLiteral("tooLong"), report.tooLong},
                                     {QStringLiteral("cutShort"), report.cutShort}});
  WarnOfScan(run, path, report);
  return true;
}

}  // namespace

int RunImport(CommandRun& run) {
  if (!run.Open()) return kFailed;
  Game& game = run.game();
  // A dry run changes the lists in memory only: Write says what it would
  // write, and the scan writes no car file.
  ImportTally tally;
  ImportPrinter printer(run.listener(), run.out(), run.err(), game.GameDir(),
                        run.request().dryRun, tally.added);
  game.SetListener(&printer);
  tally.keys.AddStore(game.Store(Side::Installed));
  tally.keys.AddStore(game.Store(Side::Available));
  const int startCount = game.Count(Side::Available);

  for (const QString& path : run.request().arguments) {
    printer.Begin(path);
    const bool imported =
        IsCarFileName(path) ? ImportOneCarFile(run, path, tally) : ScanDataFile(run, path, tally);
    if (!imported) return kFailed;
  }
  QJsonObject& result = run.result();
  result.insert(QStringLiteral("added"), tally.added);
  result.insert(QStringLiteral("skipped"), tally.skipped);
  result.insert(QStringLiteral("dataFiles"), tally.dataFiles);
  if (game.Count(Side::Available) == startCount) {
    run.out() << "no car added: nothing to write\n";
    return run.Wrote(ListSet{false, false}, false);
  }
  return run.Write(ListSet{false, true});
}

int RunMove(CommandRun& run) {
  const Request& request = run.request();
  Game& game = run.game();
  const Side to = *request.side;
  const Side from = OtherSide(to);
  if (!run.Open()) return kFailed;
  std::vector<int> order;
  if (!Resolve(run, from, order)) return kFailed;
  QStringList done;
  QJsonArray moved;
  for (size_t k = 0; k < order.size(); ++k) {
    const int index = Now(order, k);
    const std::string name(game.Car(from, index).CarName);
    if (game.MoveCar(from, index) != MoveOutcome::Moved) {
      return run.Fail(QStringLiteral("%1 is full with %2 cars: %3 cannot join it; nothing "
                                     "changed")
                          .arg(ListName(to))
                          .arg(Game::kListCapacity)
                          .arg(Quoted(name)));
    }
    done << QStringLiteral("%1 to %2").arg(Quoted(name), ListName(to));
    QJsonObject car = CarEntry(name, from, "from");
    car.insert(QStringLiteral("to"), ListKey(to));
    moved.append(car);
  }
  run.result().insert(QStringLiteral("moved"), moved);
  return run.Write(ListSet{true, true}, done, request.dryRun ? "would move " : "moved ",
                   "the move of ");
}

int RunDelete(CommandRun& run) {
  const Request& request = run.request();
  Game& game = run.game();
  const Side side = *request.side;
  if (!run.Open()) return kFailed;
  std::vector<int> order;
  if (!Resolve(run, side, order)) return kFailed;
  QStringList done;
  QJsonArray deleted;
  for (size_t k = 0; k < order.size(); ++k) {
    const int index = Now(order, k);
    const std::string name(game.Car(side, index).CarName);
    game.RemoveCar(side, index);
    done << QStringLiteral("%1 from %2").arg(Quoted(name), ListName(side));
    deleted.append(CarEntry(name, side, "from"));
  }
  run.result().insert(QStringLiteral("deleted"), deleted);
  return run.Write(ListSet{side == Side::Installed, side == Side::Available}, done,
                   request.dryRun ? "would delete " : "deleted ", "the deletion of ");
}

}  // namespace velk::cli
