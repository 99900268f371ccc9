#include "cli/Commands.h"

#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarJson.h"
#include "cars/CarKeyIndex.h"
#include "cars/CarName.h"
#include "cars/CarQuery.h"
#include "session/Game.h"
#include "game/GameCheck.h"
#include "game/GameReading.h"
#include "session/GameStartUp.h"
#include "cars/GameTextEncoding.h"
#include "session/ListHistory.h"
#include "files/Files.h"
#include "discovery/GameDiscovery.h"
#include "files/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velk::cli {
namespace {

QString ListName(Side side) {
  return side == Side::Installed ? QStringLiteral("\"Cars Installed\"")
                                 : QStringLiteral("\"Cars Available\"");
}

// A text of the game's files as the terminal shows it: control
// characters written out, so that a list cannot drive the terminal.
QString Shown(std::string_view bytes) { return host::EscapeControls(host::FromGameText(bytes)); }

QString Quoted(const std::string& name) { return QLatin1Char('"') + Shown(name) + QLatin1Char('"'); }

QString ListKey(Side side) {
  return side == Side::Installed ? QStringLiteral("installed") : QStringLiteral("available");
}

QString ListFile(Side side) {
  return side == Side::Installed ? QStringLiteral("data/opponent.txt")
                                 : QStringLiteral("data/available.txt");
}

// "+3 −1": the cars a list holds now that a version lacks, and those it lacks.
QString Changes(const ListDifference& d) {
  return QStringLiteral("+%1 −%2").arg(d.added).arg(d.removed);
}

QJsonObject CarEntry(const std::string& name, Side side, const char* key) {
  QJsonObject o;
  o.insert(QStringLiteral("car"), host::FromGameText(name));
  o.insert(QLatin1String(key), ListKey(side));
  return o;
}

QJsonArray FindingsToJson(const std::vector<Finding>& findings) {
  QJsonArray out;
  for (const Finding& f : findings) {
    QJsonObject o;
    o.insert(QStringLiteral("level"), f.level == Finding::Level::Error ? QStringLiteral("error")
                                                                       : QStringLiteral("warning"));
    o.insert(QStringLiteral("file"), f.file);
    o.insert(QStringLiteral("line"), f.line);
    o.insert(QStringLiteral("what"), f.what);
    out.append(o);
  }
  return out;
}

// What every command is told by the session: a history that could not be
// kept is a warning, and the change goes on.
class CliListener : public GameListener {
 public:
  explicit CliListener(QTextStream& err) : errors_(err) {}
  void HistoryNotKept(const host::FileError& error) override {
    historyError_ = error.message();
    errors_ << "velk-cli: warning: the lists could not be kept in the history: " << historyError_
            << "; the change went on\n";
    errors_.flush();
  }
  const QString& historyError() const { return historyError_; }

 private:
  QTextStream& errors_;
  QString historyError_;
};

// What an import tells while it runs: each car added, each car file that
// is there already, cannot be named or cannot be written.
class ImportPrinter : public CliListener {
 public:
  ImportPrinter(QTextStream& out, QTextStream& err, const QString& gameDir, bool dryRun,
                QJsonArray& added)
      : CliListener(err),
        added_(added),
        out_(out),
        err_(err),
        dryRun_(dryRun),
        dataDir_(host::ResolvePath(gameDir + QStringLiteral("data"))) {}

  void Begin(const QString& file) { file_ = host::EscapeControls(file); }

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
    out_ << "  its car file exists already and was left as it is: "
         << host::EscapeControls(path) << '\n';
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
  QJsonArray& added_;
  QTextStream& out_;
  QTextStream& err_;
  const bool dryRun_;
  const QString dataDir_;
  std::optional<host::DirectoryListing> dataListing_;  // read at the first car
  QString file_;
};

// The commands' names in the order of Command, as the JSON names them.
const char* const kCommandNames[] = {"list",  "import",  "move",   "delete",
                                     "check", "history", "restore"};

// One run of one command.
class CommandRun {
 public:
  // With --json the lines meant for a reader go nowhere, and the command's
  // one JSON document goes to standard output at the end.
  CommandRun(const Request& request, QTextStream& out, QTextStream& err)
      : request_(request),
        jsonOut_(out),
        sink_(&discarded_),
        out_(request.json ? sink_ : out),
        err_(err),
        listener_(err) {
    game_.SetListener(&listener_);
  }

  int Execute() {
    const int status = Run();
    if (request_.json && json_) {
      jsonOut_ << QString::fromUtf8(json_->toJson(QJsonDocument::Indented));
      jsonOut_.flush();
    }
    return status;
  }

 private:
  int Run() {
    switch (request_.command) {
      case Command::List: return List();
      case Command::Import: return Import();
      case Command::Move: return Move();
      case Command::Delete: return Delete();
      case Command::Check: return Check();
      case Command::History: return History();
      case Command::Restore: return Restore();
    }
    return kFailed;
  }

  // Messages on standard error stand where they belong among the lines
  // on standard output.
  int Fail(const QString& message) {
    out_.flush();
    err_ << "velk-cli: " << host::EscapeControlsInMessage(message)
         << Qt::endl;
    return kFailed;
  }
  void Warn(const QString& message) {
    out_.flush();
    err_ << "velk-cli: warning: "
         << host::EscapeControlsInMessage(message)
         << Qt::endl;
  }

  bool changes() const {
    return !request_.dryRun && request_.command != Command::List &&
           request_.command != Command::Check && request_.command != Command::History;
  }

  // The program file of the game named by --game, or of the one game found.
  bool Locate(QString& exe) {
    if (request_.game.isEmpty()) return Discover(exe);
    // The game's names in any letter case, as everywhere else.
    const QFileInfo info(host::ResolvePath(request_.game));
    if (!info.exists()) {
      Fail(QStringLiteral("%1: no such file or directory").arg(request_.game));
      return false;
    }
    if (info.isDir()) {
      exe = host::ResolvePath(QDir(info.absoluteFilePath()).filePath(QStringLiteral("carma2.exe")));
      return true;
    }
    if (info.fileName().compare(QLatin1String("carma2.exe"), Qt::CaseInsensitive) != 0) {
      Fail(QStringLiteral("%1 is neither a game directory nor its carma2.exe")
               .arg(request_.game));
      return false;
    }
    exe = info.absoluteFilePath();
    return true;
  }

  // The one game found in the Steam libraries and Wine prefixes of the
  // user's home; none or several is a failure that lists what was found.
  bool Discover(QString& exe) {
    const host::Discovery found =
        host::FindGames(QDir::homePath(), QProcessEnvironment::systemEnvironment());
    if (found.games.size() == 1) {
      exe = found.games.front().exe;
      return true;
    }
    QString text = QStringLiteral("no game given with --game PATH, and ");
    if (found.games.empty()) {
      text += QStringLiteral("none was found in the Steam libraries and Wine prefixes of %1")
                  .arg(QDir::homePath());
    } else {
      text += QStringLiteral("%1 games were found; name one of them:").arg(found.games.size());
      for (const host::FoundGame& game : found.games) text += QStringLiteral("\n  ") + game.dir;
    }
    if (found.cutShort) text += QStringLiteral("\n(the search stopped early: too many folders)");
    Fail(text);
    return false;
  }

  // Start-up without its questions (session/GameStartUp.h): the game
  // directory, the data check, the lock when files are to change (held for
  // the run), both lists; its notices are warnings. A missing available.txt
  // is an empty list; it is not created.
  bool Open() {
    QString exe;
    if (!Locate(exe)) return false;
    // The lock the window takes too: the session holds it for the run.
    if (changes()) game_.SetLockWait(request_.lockWait);
    class Warnings : public StartUpListener {
     public:
      explicit Warnings(CommandRun& runner) : runner_(runner) {}
      void Notice(const QString& text) override { runner_.Warn(text); }

     private:
      CommandRun& runner_;
    };
    Warnings warnings(*this);
    const StartUpOutcome outcome = OpenGame(
        game_, exe, StartUpOptions::CommandLine(changes(), request_.command != Command::Check),
        warnings);
    if (!outcome.opened) {
      Fail(outcome.endText);
      return false;
    }
    hadAvailable_ = outcome.hadAvailable;
    return true;
  }

  // ---- list ---------------------------------------------------------------------

  int List() {
    if (!Open()) return kFailed;
    std::vector<Side> sides{Side::Installed, Side::Available};
    if (request_.side) sides = {*request_.side};
    // --match: the cars whose decoded name holds the text.
    const auto shown = [&](CarView car) {
      return request_.match.isEmpty() ||
             host::FromGameText(car.CarName).contains(request_.match, Qt::CaseInsensitive);
    };
    const auto toJson = [&](const CarStore& store) {
      QJsonArray cars;
      for (int i = 0; i < store.count(); ++i) {
        if (shown(store.slot(i))) cars.append(CarToJson(store.slot(i)));
      }
      return cars;
    };
    if (request_.json) {
      QJsonDocument doc;
      if (request_.side) {
        doc.setArray(toJson(game_.Store(*request_.side)));
      } else {
        QJsonObject both;
        both.insert(QStringLiteral("installed"), toJson(game_.Store(Side::Installed)));
        both.insert(QStringLiteral("available"), toJson(game_.Store(Side::Available)));
        doc.setObject(both);
      }
      json_ = doc;
      return kDone;
    }
    for (const Side side : sides) {
      const CarStore& store = game_.Store(side);
      if (request_.match.isEmpty()) {
        out_ << ListName(side) << ": " << store.count()
             << (store.count() == 1 ? " car\n" : " cars\n");
      } else {
        int matching = 0;
        for (int i = 0; i < store.count(); ++i) matching += shown(store.slot(i));
        out_ << ListName(side) << ": " << matching << " of " << store.count()
             << (store.count() == 1 ? " car" : " cars") << " match \"" << request_.match << "\"\n";
      }
      for (int i = 0; i < store.count(); ++i) {
        const CarView car = store.slot(i);
        if (!shown(car)) continue;
        out_ << i << ": " << Shown(car.CarName) << '\n';
        for (int f = 0; f < CarRecord::kFieldCount; ++f) {
          out_ << "    " << kCarFieldNames[f] << ": " << Shown(car.field(f)) << '\n';
        }
      }
    }
    return kDone;
  }

  // ---- import -------------------------------------------------------------------

  int Import() {
    if (!Open()) return kFailed;
    const bool dry = request_.dryRun;
    // A dry run changes the lists in memory only: Write says what it would
    // write, and the scan writes no car file.
    QJsonArray added;
    QJsonArray skipped;
    QJsonArray dataFiles;
    ImportPrinter printer(out_, err_, game_.GameDir(), dry, added);
    game_.SetListener(&printer);
    const CarStore& available = game_.Store(Side::Available);
    CarKeyIndex keys;
    keys.AddStore(game_.Store(Side::Installed));
    keys.AddStore(game_.Store(Side::Available));
    const int startCount = available.count();

    for (const QString& path : request_.arguments) {
      printer.Begin(path);
      const int before = available.count();
      if (IsCarFileName(path)) {
        const CarFileImportReport report = game_.ImportCarFile(path);
        switch (report.outcome) {
          case CarFileImport::Missing:
            return Fail(QStringLiteral("%1: no such file; the lists were not changed").arg(path));
          case CarFileImport::TooShort:
            return Fail(QStringLiteral("%1: not a car file: it holds fewer than twelve lines; "
                                       "the lists were not changed")
                            .arg(path));
          case CarFileImport::Full:
            return Fail(QStringLiteral("%1: not imported: %2 is full with %3 cars; the lists "
                                       "were not changed")
                            .arg(path, ListName(Side::Available))
                            .arg(Game::kListCapacity));
          case CarFileImport::Failed:
            return Fail(report.error->message() + QStringLiteral("; the lists were not changed"));
          case CarFileImport::Added:
            break;
        }
        const std::string name(available.slot(before).CarName);
        std::string key = CarKey(name);
        if (!request_.allowDuplicates && keys.ContainsKey(key)) {
          const bool installed = !FindCarsByName(game_.Store(Side::Installed), name).empty();
          out_ << host::EscapeControls(path) << ": skipped " << Quoted(name) << ": a car of that name is in "
               << ListName(installed ? Side::Installed : Side::Available) << " already\n";
          QJsonObject skip = CarEntry(name, installed ? Side::Installed : Side::Available, "in");
          skip.insert(QStringLiteral("file"), path);
          skipped.append(skip);
          game_.RemoveCar(Side::Available, game_.Count(Side::Available) - 1);
          continue;
        }
        keys.AddKey(std::move(key));
        out_ << host::EscapeControls(path) << (dry ? ": would add " : ": added ") << Quoted(name)
             << '\n';
        added.append(QJsonObject{{QStringLiteral("file"), path},
                                 {QStringLiteral("car"), host::FromGameText(name)}});
        continue;
      }

      const ImportReport report = game_.ImportDataFile(path, kImportBufferSize, /*writeCarFiles=*/!dry);
      if (report.outcome == ImportOutcome::Failed) {
        return Fail(report.error->message() + QStringLiteral("; the lists were not changed"));
      }
      if (report.outcome == ImportOutcome::NotValid) {
        return Fail(QStringLiteral("%1: not a valid file: no line begins with \"// OPPONENT "
                                   "0\" (one blank or more before the 0); the lists were not "
                                   "changed")
                        .arg(path));
      }
      if (report.error) {
        return Fail(report.error->message() +
                    QStringLiteral("; the lists were not changed (car files written stay)"));
      }
      for (int i = before; i < available.count(); ++i) {
        keys.AddKey(CarKey(available.slot(i).CarName));
      }
      out_ << host::EscapeControls(path) << ": " << report.added
           << (report.added == 1 ? " car" : " cars")
           << (dry ? " would be added, " : " added, ") << report.duplicates
           << " in a list already\n";
      dataFiles.append(QJsonObject{{QStringLiteral("file"), path},
                                   {QStringLiteral("added"), report.added},
                                   {QStringLiteral("duplicates"), report.duplicates},
                                   {QStringLiteral("didNotFit"), report.didNotFit},
                                   {QStringLiteral("tooLong"), report.tooLong},
                                   {QStringLiteral("cutShort"), report.cutShort}});
      if (report.didNotFit > 0) {
        Warn(QStringLiteral("%1: %2 new cars left out: %3 is full with %4 cars")
                 .arg(path)
                 .arg(report.didNotFit)
                 .arg(ListName(Side::Available))
                 .arg(Game::kListCapacity));
      }
      if (report.tooLong > 0) {
        Warn(QStringLiteral("%1: %2 cars left out: a line of each is longer than %3 bytes")
                 .arg(path)
                 .arg(report.tooLong)
                 .arg(host::kMaxLineBytes));
      }
      if (report.cutShort) {
        Warn(QStringLiteral("%1: the file ends within a car's lines: that car was left out")
                 .arg(path));
      }
      if (report.carFilesSyncError) {
        Warn(QStringLiteral("%1: the new car files were written, but the data directory could "
                            "not be flushed to disk (%2): if the computer stops before the "
                            "system writes it, they may be lost")
                 .arg(path, report.carFilesSyncError->message()));
      }
    }
    result_.insert(QStringLiteral("added"), added);
    result_.insert(QStringLiteral("skipped"), skipped);
    result_.insert(QStringLiteral("dataFiles"), dataFiles);
    if (available.count() == startCount) {
      out_ << "no car added: nothing to write\n";
      return Wrote(ListSet{false, false}, false);
    }
    return Write(ListSet{false, true});
  }

  // ---- move and delete ----------------------------------------------------------

  // The indexes in `side` of the cars the names give, in the order of the
  // names, each car once; false with the failure told when a name matches
  // no car, or several without --all.
  bool Resolve(Side side, std::vector<int>& order) {
    const CarStore& store = game_.Store(side);
    for (const QString& name : request_.arguments) {
      // A terminal may send an accented letter as a letter and a combining
      // accent; the code page has only the composed form.
      const std::optional<std::string> bytes =
          ToGameText(name.normalized(QString::NormalizationForm_C));
      if (!bytes) {
        Fail(QStringLiteral("\"%1\": a character of it has no Windows-1252 form, so no car "
                            "has this name; nothing changed")
                 .arg(name));
        return false;
      }
      const std::vector<int> found = FindCarsByName(store, *bytes);
      if (found.empty()) {
        const Side other = OtherSide(side);
        const QString hint = FindCarsByName(game_.Store(other), *bytes).empty()
                                 ? QString()
                                 : QStringLiteral(" (it is in %1)").arg(ListName(other));
        Fail(QStringLiteral("no car \"%1\" in %2%3; nothing changed")
                 .arg(name, ListName(side), hint));
        return false;
      }
      if (found.size() > 1 && !request_.all) {
        QStringList at;
        for (int i : found) at << QString::number(i);
        Fail(QStringLiteral("\"%1\" matches %2 cars of %3 (at %4): give --all to take them "
                            "all; nothing changed")
                 .arg(name)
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
  static int Now(const std::vector<int>& order, size_t k) {
    return order[k] - int(std::count_if(order.begin(), order.begin() + std::ptrdiff_t(k),
                                        [&](int gone) { return gone < order[k]; }));
  }

  int Move() {
    const Side to = *request_.side;
    const Side from = OtherSide(to);
    if (!Open()) return kFailed;
    std::vector<int> order;
    if (!Resolve(from, order)) return kFailed;
    QStringList done;
    QJsonArray moved;
    for (size_t k = 0; k < order.size(); ++k) {
      const int index = Now(order, k);
      const std::string name(game_.Car(from, index).CarName);
      if (game_.MoveCar(from, index) != MoveOutcome::Moved) {
        return Fail(QStringLiteral("%1 is full with %2 cars: %3 cannot join it; nothing "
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
    result_.insert(QStringLiteral("moved"), moved);
    return Write(ListSet{true, true}, done, request_.dryRun ? "would move " : "moved ",
                 "the move of ");
  }

  int Delete() {
    const Side side = *request_.side;
    if (!Open()) return kFailed;
    std::vector<int> order;
    if (!Resolve(side, order)) return kFailed;
    QStringList done;
    QJsonArray deleted;
    for (size_t k = 0; k < order.size(); ++k) {
      const int index = Now(order, k);
      const std::string name(game_.Car(side, index).CarName);
      game_.RemoveCar(side, index);
      done << QStringLiteral("%1 from %2").arg(Quoted(name), ListName(side));
      deleted.append(CarEntry(name, side, "from"));
    }
    result_.insert(QStringLiteral("deleted"), deleted);
    return Write(ListSet{side == Side::Installed, side == Side::Available}, done,
                 request_.dryRun ? "would delete " : "deleted ", "the deletion of ");
  }

  // Writes the lists in `which` with one call of the session (with the
  // lists' content given in `restored` for a restore); a dry run says what
  // it would write. The changes (each with `verb` before it) are told once
  // they are in the files. When the write stopped while its files were being
  // put in place, the next start of velk or the next velk-cli command that
  // changes the lists completes it: that is said in those words (`what` names
  // the change), and nothing is told as done.
  int Write(ListSet which, const QStringList& changes = {}, const char* verb = "",
            const char* what = "the change of ",
            const std::optional<RestoredList>* restored = nullptr) {
    const bool dry = request_.dryRun;
    // A restore checks what it puts back itself (Restore).
    if (which.installed && !restored && !GameReadsNewList()) return kFailed;
    bool availableDeleted =
        which.available && (restored ? restored[1]->absent : game_.Count(Side::Available) == 0);
    if (!dry) {
      const ExportReport report =
          restored ? game_.RestoreLists(restored[0], restored[1]) : game_.WriteLists(which);
      if (report.failure && !report.failure->notReplaced.isEmpty()) {
        QString change = changes.isEmpty() ? QStringLiteral("the change")
                                           : QLatin1String(what) + changes.join(QStringLiteral(", "));
        out_.flush();
        err_ << "velk-cli: could not " << report.failure->step << ": "
             << host::EscapeControlsInMessage(report.failure->error.message()) << '\n'
             << "velk-cli: " << change
             << " is not complete: it will be completed by the next run of velk or of a "
                "velk-cli command that changes the lists"
             << Qt::endl;
        return kPending;
      }
      if (report.failure) {
        return Fail(report.failure->error.message() +
                    QStringLiteral("; the lists were not changed"));
      }
      availableDeleted = report.availableDeleted;
      changed_ = true;
    }
    for (const QString& change : changes) out_ << verb << change << '\n';
    const char* wrote = dry ? "would write" : "wrote";
    if (which.installed) out_ << wrote << " data/opponent.txt (backup data/opponent.old)\n";
    if (availableDeleted) {
      out_ << (dry ? "would delete" : "deleted") << " data/available.txt: "
           << ListName(Side::Available) << " is empty\n";
    } else if (which.available) {
      // A missing available.txt has no backup to make.
      out_ << wrote << " data/available.txt"
           << (hadAvailable_ ? " (backup data/available.old)\n" : "\n");
    }
    if (dry) out_ << "dry run: nothing written\n";
    return Wrote(which, availableDeleted);
  }

  // The JSON of a changing command: what it did (result_) and the files.
  int Wrote(ListSet which, bool availableDeleted) {
    QJsonArray written;
    QJsonArray deleted;
    QJsonArray backups;
    if (which.installed) {
      written.append(ListFile(Side::Installed));
      backups.append(QStringLiteral("data/opponent.old"));
    }
    if (availableDeleted) {
      deleted.append(ListFile(Side::Available));
    } else if (which.available) {
      written.append(ListFile(Side::Available));
    }
    if (which.available && hadAvailable_) backups.append(QStringLiteral("data/available.old"));
    QJsonObject files;
    files.insert(QStringLiteral("written"), written);
    files.insert(QStringLiteral("deleted"), deleted);
    files.insert(QStringLiteral("backups"), backups);
    result_.insert(QStringLiteral("command"), QLatin1String(kCommandNames[int(request_.command)]));
    result_.insert(QStringLiteral("dryRun"), request_.dryRun);
    result_.insert(QStringLiteral("files"), files);
    result_.insert(QStringLiteral("historyError"), listener_.historyError().isEmpty()
                                                       ? QJsonValue()
                                                       : QJsonValue(listener_.historyError()));
    json_ = QJsonDocument(result_);
    return kDone;
  }

  QString ResolvedRaces() const {
    return host::ResolvePath(game_.GameDir() + QStringLiteral("data\\races.txt"));
  }

  // Before the game's list is written: what the game would make of it, on
  // standard error; with --strict anything said stops the command. False
  // when it stopped.
  bool GameReadsNewList() {
    const std::vector<GameFinding> findings = CheckListBeforeWrite(
        game_.GameDir(), game_.Store(Side::Installed), game_.Count(Side::Installed));
    if (findings.empty()) return true;
    const QString list = host::ResolvePath(game_.GameDir() + QStringLiteral("data\\opponent.txt"));
    Warn(QStringLiteral("the game would not read the new %1 as the list shows it, or its "
                        "races would meet other cars (lines of the file as it would be written):")
             .arg(list));
    for (const GameFinding& f : findings) {
      QString where = f.file == GameFindingFile::Races ? ResolvedRaces() : list;
      if (f.line > 0) where += QLatin1Char(':') + QString::number(f.line);
      Warn(where + QStringLiteral(": ") + f.describe());
    }
    if (!request_.strict) return true;
    Fail(QStringLiteral("--strict: the game would not read the new data/opponent.txt as the "
                        "list shows it, or its races would meet other cars; nothing written"));
    return false;
  }

  // ---- check ----------------------------------------------------------------------

  int Check() {
    if (!Open()) return kFailed;
    const CheckReport report = CheckGame(game_.GameDir());
    for (const Finding& finding : report.findings) {
      out_ << host::EscapeControlsInMessage(finding.text()) << '\n';
    }
    const int errors = report.errors();
    const int warnings = report.warnings();
    out_ << errors << (errors == 1 ? " error, " : " errors, ") << warnings
         << (warnings == 1 ? " warning\n" : " warnings\n");
    json_ = QJsonDocument(QJsonObject{{QStringLiteral("findings"), FindingsToJson(report.findings)},
                                      {QStringLiteral("errors"), errors},
                                      {QStringLiteral("warnings"), warnings}});
    return errors > 0 ? kFailed : kDone;
  }

  // ---- history and restore ---------------------------------------------------------

  // A kept version of a list read as VELK reads the list; false when its
  // file cannot be read.
  bool ReadVersion(const ListHistory& history, const HistoryVersion& version, CarStore& store,
                   QString* why = nullptr) {
    store.Clear();
    if (version.absent) return true;
    const ListReadReport read = ReadOpponentList(
        history.VersionPath(version), store,
        version.list == Side::Installed ? ListVariant::Installed : ListVariant::Available);
    if (read.error && why) *why = read.error->message();
    return !read.error;
  }

  bool ReadLog(ListHistory& history, HistoryLog& log) {
    if (auto error = history.Read(log)) {
      Fail(QStringLiteral("the history cannot be read: %1").arg(error->message()));
      return false;
    }
    return true;
  }

  int History() {
    if (!Open()) return kFailed;
    ListHistory history(game_.GameDir());
    HistoryLog log;
    if (!ReadLog(history, log)) return kFailed;
    QJsonArray groups;
    if (log.groups.empty()) {
      out_ << "no versions of the lists of " << log.game
           << " are kept yet: VELK keeps them when it first replaces a list\n";
    } else {
      out_ << "kept versions of the lists of " << log.game << ", newest first (in "
           << history.folder() << ")\n";
    }
    auto version = std::make_unique<CarStore>();
    for (auto it = log.groups.rbegin(); it != log.groups.rend(); ++it) {
      const HistoryGroup& g = *it;
      const bool forGood = log.KeptForGood(g);
      out_ << g.id << "  " << g.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
           << "  before a change by " << g.program
           << (forGood ? "  (first versions, kept for good)" : "") << '\n';
      QJsonArray versions;
      for (const HistoryVersion& v : g.versions) {
        QJsonObject o{{QStringLiteral("list"), ListKey(v.list)},
                      {QStringLiteral("file"), ListFile(v.list)},
                      {QStringLiteral("replaced"), v.replaced},
                      {QStringLiteral("absent"), v.absent}};
        out_ << "    " << ListFile(v.list).leftJustified(20);
        QString why;
        if (!ReadVersion(history, v, *version, &why)) {
          out_ << "its kept file cannot be read: " << why << '\n';
          o.insert(QStringLiteral("error"), why);
          versions.append(o);
          continue;
        }
        const ListDifference d = CompareLists(*version, game_.Store(v.list));
        if (v.absent) {
          out_ << QStringLiteral("no file").leftJustified(10);
        } else {
          out_ << QStringLiteral("%1 %2")
                      .arg(v.cars, 4)
                      .arg(v.cars == 1 ? "car " : "cars")
                      .leftJustified(10);
        }
        out_ << "  " << Changes(d).leftJustified(10) << "  "
             << (v.replaced ? "replaced" : "left as it was") << '\n';
        if (!v.absent) o.insert(QStringLiteral("cars"), v.cars);
        o.insert(QStringLiteral("added"), d.added);
        o.insert(QStringLiteral("removed"), d.removed);
        versions.append(o);
      }
      groups.append(QJsonObject{{QStringLiteral("id"), g.id},
                                {QStringLiteral("time"), g.time.toString(Qt::ISODateWithMs)},
                                {QStringLiteral("program"), g.program},
                                {QStringLiteral("keptForGood"), forGood},
                                {QStringLiteral("versions"), versions}});
    }
    json_ = QJsonDocument(QJsonObject{{QStringLiteral("game"), log.game},
                                      {QStringLiteral("folder"), history.folder()},
                                      {QStringLiteral("groups"), groups}});
    return kDone;
  }

  int Restore() {
    if (!Open()) return kFailed;
    ListHistory history(game_.GameDir());
    HistoryLog log;
    if (!ReadLog(history, log)) return kFailed;
    const HistoryGroup* group = request_.first ? log.Oldest() : log.Find(request_.restoreId);
    if (!group) {
      if (log.groups.empty()) {
        return Fail(QStringLiteral("no versions of the lists of %1 are kept yet: nothing to "
                                   "restore")
                        .arg(log.game));
      }
      return Fail(QStringLiteral("the history of %1 holds no group %2 (velk-cli history lists "
                                 "them); nothing changed")
                      .arg(log.game)
                      .arg(request_.restoreId));
    }

    // Each list's kept version, and whether the list holds it already.
    std::optional<RestoredList> restored[2];
    QStringList putBack;
    QString checked[2];
    std::string installedBytes;  // what the game's list is to hold
    QJsonArray lists;
    auto version = std::make_unique<CarStore>();
    for (const Side side : {Side::Installed, Side::Available}) {
      const int i = side == Side::Installed ? 0 : 1;
      const HistoryVersion* v = group->Version(side);
      if (!v) continue;
      RestoredList content;
      content.absent = v->absent;
      if (!v->absent) {
        checked[i] = history.VersionPath(*v);
        host::InputFile file;
        host::FileText bytes;
        host::FileStatus error = file.Open(checked[i]);
        if (!error) error = file.ReadAll(bytes, size_t(kMaxListFileBytes));
        if (error) {
          return Fail(QStringLiteral("the kept version of %1 cannot be read: %2; nothing "
                                     "changed")
                          .arg(ListFile(side), error->message()));
        }
        // A version kept before every list ended with END gets it now.
        content.bytes = RestoredListBytes(std::string_view(bytes.data(), bytes.size()));
        if (side == Side::Installed) installedBytes = content.bytes;
      }
      // What the list holds now.
      const QString now = host::ResolvePath(
          game_.GameDir() + (side == Side::Installed ? QStringLiteral("data\\opponent.txt")
                                                     : QStringLiteral("data\\available.txt")));
      bool same = false;
      if (!host::Exists(now)) {
        same = content.absent;
      } else if (!content.absent) {
        host::InputFile file;
        host::FileText bytes;
        if (!file.Open(now) && !file.ReadAll(bytes, size_t(kMaxListFileBytes))) {
          same = std::string_view(bytes.data(), bytes.size()) == content.bytes;
        }
      }
      if (!ReadVersion(history, *v, *version)) version->Clear();
      const ListDifference d = CompareLists(game_.Store(side), *version);
      QString action = same             ? QStringLiteral("unchanged")
                       : content.absent ? QStringLiteral("delete")
                                        : QStringLiteral("replace");
      if (same) {
        out_ << ListFile(side) << " holds the version of group " << group->id
             << " already: left as it is\n";
      } else {
        // Told once it is in the files (Write).
        putBack << QStringLiteral("%1 as of group %2: %3, %4 from now")
                       .arg(ListFile(side))
                       .arg(group->id)
                       .arg(content.absent ? QStringLiteral("no file")
                                           : QStringLiteral("%1 cars").arg(v->cars))
                       .arg(Changes(d));
        restored[i] = content;
      }
      QJsonObject o{
          {QStringLiteral("list"), ListKey(side)}, {QStringLiteral("file"), ListFile(side)},
          {QStringLiteral("action"), action},      {QStringLiteral("absent"), content.absent},
          {QStringLiteral("added"), d.added},      {QStringLiteral("removed"), d.removed}};
      if (!content.absent) o.insert(QStringLiteral("cars"), v->cars);
      lists.append(o);
    }
    result_.insert(QStringLiteral("group"), group->id);
    result_.insert(QStringLiteral("time"), group->time.toString(Qt::ISODateWithMs));
    result_.insert(QStringLiteral("lists"), lists);

    // What is put back is checked as velk-cli check checks the lists.
    if (checked[0].isEmpty())
      checked[0] = host::ResolvePath(game_.GameDir() + QStringLiteral("data\\opponent.txt"));
    CheckReport report =
        CheckListFiles(game_.GameDir(), checked[0], checked[1], installedBytes);
    for (Finding& finding : report.findings) {
      for (const Side side : {Side::Installed, Side::Available}) {
        if (finding.file == checked[side == Side::Installed ? 0 : 1]) {
          finding.file = ListFile(side) + QStringLiteral(" of group %1").arg(group->id);
        }
      }
      Warn(finding.text());
    }
    result_.insert(QStringLiteral("findings"), FindingsToJson(report.findings));
    if (request_.strict && report.errors() > 0) {
      return Fail(QStringLiteral("the lists of group %1 hold %2 (see above); with --strict "
                                 "nothing is restored")
                      .arg(group->id)
                      .arg(report.errors() == 1
                               ? QStringLiteral("1 error")
                               : QStringLiteral("%1 errors").arg(report.errors())));
    }

    const ListSet which{restored[0].has_value(), restored[1].has_value()};
    if (!which.installed && !which.available) {
      out_ << "the lists hold the versions of group " << group->id
           << " already: nothing to write\n";
      return Wrote(which, false);
    }
    return Write(which, putBack, request_.dryRun ? "would put back " : "put back ",
                 "the restore of ", restored);
  }

  const Request& request_;
  QTextStream& jsonOut_;
  QString discarded_;
  QTextStream sink_;
  QTextStream& out_;
  QTextStream& err_;
  CliListener listener_;
  // --json: the command's document, and the object a changing command fills.
  std::optional<QJsonDocument> json_;
  QJsonObject result_;
  Game game_;
  // Whether available.txt was there when the lists were read.
  bool hadAvailable_ = false;

 public:
  // A list file was written (or deleted) in full.
  bool changed_ = false;
};

}  // namespace

int RunRequest(const Request& request, QTextStream& out, QTextStream& err, bool* changed) {
  // The session is large (two stores of 4097 cars): it lives on the heap.
  auto run = std::make_unique<CommandRun>(request, out, err);
  const int status = run->Execute();
  if (changed) *changed = run->changed_;
  return status;
}

}  // namespace velk::cli
