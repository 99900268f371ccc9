/*
 * Carries one parsed request through to its exit status, told as text lines and, with --json, as
 * one document. Open or FindGame gets the program's path from Locate and hands it to the session
 * game_, whose directory the later steps build their paths on. Write takes a changed pair of lists
 * from check to report: it plans the saves, writes unless the run is dry, then calls TellLists,
 * TellSaves and Wrote in that order, because Wrote builds the JSON from savesWritten_,
 * savesBackup_ and saves_, which TellSaves fills. Execute prints that JSON once the command has
 * returned.
 */
#include "cli/CommandRun.h"

#include "cli/Commands.h"
#include "discovery/GameDiscovery.h"
#include "files/Files.h"
#include "files/Text.h"
#include "game/CarFilesCheck.h"
#include "game/ListChecks.h"
#include "session/GameStartUp.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace velk::cli {
namespace {

// The commands' names in the order of Command, as the JSON names them.
const char* const kCommandNames[] = {"list",    "import",  "move",    "delete",  "check",
                                     "history", "restore", "saves",   "unpack",  "install",
                                     "uninstall", "installed", "show"};

// These words go into the JSON as "outcome", so changing one changes the output that scripts read.
// The return after the switch answers for a value outside the enumerators.
const char* OutcomeKey(SaveUpdate::Outcome outcome) {
  switch (outcome) {
    case SaveUpdate::Outcome::Kept: return "kept";
    case SaveUpdate::Outcome::Rewritten: return "rewritten";
    case SaveUpdate::Outcome::OutOfStep: return "out of step";
    case SaveUpdate::Outcome::Refused: return "refused";
  }
  return "kept";
}

// PutBack is named "kept" here, after SavesMode::Kept, the mode in which a restore puts back the
// saves file its group kept.
const char* ModeKey(SavesWrite::Use use) {
  switch (use) {
    case SavesWrite::Use::Leave: return "leave";
    case SavesWrite::Use::KeepInStep: return "step";
    case SavesWrite::Use::PutBack: return "kept";
  }
  return "leave";
}

}  // namespace

// Lets a sentence follow a verb such as "updated " on the same line. The test for empty text is
// needed because text[0] must exist.
QString LowerFirst(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

QString ListName(Side side) {
  return side == Side::Installed ? QStringLiteral("\"Cars Installed\"")
                                 : QStringLiteral("\"Cars Available\"");
}

// Decodes the game's bytes first and escapes afterwards, since the escaping works on the decoded
// characters.
QString Shown(std::string_view bytes) { return host::EscapeControls(host::FromGameText(bytes)); }

QString Quoted(const std::string& name) {
  return QLatin1Char('"') + Shown(name) + QLatin1Char('"');
}

QString ListKey(Side side) {
  return side == Side::Installed ? QStringLiteral("installed") : QStringLiteral("available");
}

// The fixed name under which reports give the file, relative to the game directory. It is not for
// opening the file: paths for that go through host::ResolvePath.
QString ListFile(Side side) {
  return side == Side::Installed ? QStringLiteral("data/opponent.txt")
                                 : QStringLiteral("data/available.txt");
}

// Keeps the order of the findings; no findings give an empty array. Any level other than Error is
// written as "warning".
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

// The message is kept as well as printed, because Wrote puts it into the JSON as "historyError".
// The status of the run is not touched.
void CliListener::HistoryNotKept(const host::FileError& error) {
  historyError_ = error.message();
  errors_ << "velk-cli: warning: the lists could not be kept in the history: " << historyError_
          << "; the change went on\n";
  errors_.flush();
}

// Told on the error stream alone: historyError_ stays as it was, so this event by itself leaves
// "historyError" null in the JSON.
void CliListener::HistorySetAside(const host::FileError& error) {
  errors_ << "velk-cli: warning: the history's manifest was not understood: "
          << host::EscapeControlsInMessage(error.message()) << '\n';
  errors_.flush();
}

// With --json, out_ is bound to sink_, which writes into discarded_, so the commands can print
// their text lines unconditionally while the real output gets nothing but the document through
// jsonOut_. Warnings and errors go to err_ in both cases.
CommandRun::CommandRun(const Request& request, QTextStream& out, QTextStream& err)
    : request_(request),
      jsonOut_(out),
      sink_(&discarded_),
      out_(request.json ? sink_ : out),
      err_(err),
      listener_(err) {
  game_.SetListener(&listener_);
  if (request.noHistory) game_.SetHistoryUse(HistoryUse::Skip);
}

// The document is printed after the command returns, and only if the command set json_. A command
// that fails before that leaves the output empty under --json, and its status is passed on
// unchanged.
int CommandRun::Execute(CommandFunction command) {
  const int status = command(*this);
  if (request_.json && json_) {
    jsonOut_ << QString::fromUtf8(json_->toJson(QJsonDocument::Indented));
    jsonOut_.flush();
  }
  return status;
}

// Flushes out_ first so that lines already printed come before the error when both streams share a
// terminal. Returning kFailed lets a command end with "return Fail(...)"; the bool methods call it
// and return false themselves.
int CommandRun::Fail(const QString& message) {
  out_.flush();
  err_ << "velk-cli: " << host::EscapeControlsInMessage(message) << Qt::endl;
  return kFailed;
}

// Keeps the same order of streams as Fail, but has no effect on the status.
void CommandRun::Warn(const QString& message) {
  out_.flush();
  err_ << "velk-cli: warning: " << host::EscapeControlsInMessage(message) << Qt::endl;
}

// Names the commands that do not write, so a value newly added to Command counts as changing until
// it is listed here. A dry run is not a change: "move" gives true, "move --dry-run" gives false.
bool CommandRun::changes() const {
  return !request_.dryRun && request_.command != Command::List &&
         request_.command != Command::Check && request_.command != Command::History &&
         request_.command != Command::Saves && request_.command != Command::Installed &&
         request_.command != Command::Show;
}

// Relies on GameDir() ending in its separator, as the joins with "data\\..." do too: with "/g/" as
// the directory, "/g/data/X" becomes "data/X". A path outside the directory comes back whole.
QString CommandRun::InGame(const QString& path) const {
  const QString dir = game_.GameDir();
  return path.startsWith(dir) ? path.mid(dir.size()) : path;
}

// ---- opening the game -------------------------------------------------------------

bool CommandRun::Locate(QString& exe) {
  if (request_.game.isEmpty()) return Discover(exe);
  // The game's names in any letter case, as everywhere else.
  const QFileInfo info(host::ResolvePath(request_.game));
  if (!info.exists()) {
    Fail(QStringLiteral("%1: no such file or directory").arg(host::EscapeControls(request_.game)));
    return false;
  }
  if (info.isDir()) {
    // Whether the directory really holds a carma2.exe is not tested here; SetProgramFile or
    // OpenGame judges the path afterwards.
    exe = host::ResolvePath(QDir(info.absoluteFilePath()).filePath(QStringLiteral("carma2.exe")));
    return true;
  }
  if (info.fileName().compare(QLatin1String("carma2.exe"), Qt::CaseInsensitive) != 0) {
    Fail(QStringLiteral("%1 is neither a game directory nor its carma2.exe")
             .arg(host::EscapeControls(request_.game)));
    return false;
  }
  exe = info.absoluteFilePath();
  return true;
}

// Takes a game without asking only when exactly one is found. With two or more it fails and lists
// their directories, so that the user can repeat the command with --game.
bool CommandRun::Discover(QString& exe) {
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
  // Qualifies both messages above: after a search that stopped early, "none" or the count may be
  // too low.
  if (found.cutShort) text += QStringLiteral("\n(the search stopped early: too many folders)");
  Fail(text);
  return false;
}

// Sets the program file and the lock wait without going through OpenGame, so hadAvailable_ is not
// set on this path.
bool CommandRun::FindGame() {
  QString exe;
  if (!Locate(exe)) return false;
  if (!game_.SetProgramFile(exe)) {
    Fail(exe + QStringLiteral(" is not a valid Carmageddon 2 file"));
    return false;
  }
  game_.SetLockWait(request_.lockWait);
  return true;
}

bool CommandRun::Open() {
  QString exe;
  if (!Locate(exe)) return false;
  // The lock the window takes too: the session holds it for the run.
  if (changes()) game_.SetLockWait(request_.lockWait);
  // Passes the notices of the start-up on to Warn. It holds only a reference to this run and lives
  // no longer than the call of OpenGame.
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
  // Noted before anything is written, because a write may create or delete available.txt.
  // TellLists and Wrote decide from it whether there is a backup to name.
  hadAvailable_ = outcome.hadAvailable;
  return true;
}

// ---- the write of the lists ---------------------------------------------------------

int CommandRun::Write(ListSet which, const QStringList& changes, const char* verb, const char* what,
                      const std::optional<RestoredList>* restored, const SavesWrite* putBack) {
  // A dry run takes the same path as a real one and skips just the block that writes, so both
  // report in the same form. The result is kDone, kFailed when the lists were not changed, or
  // kPending when the change was left partly done.
  const bool dry = request_.dryRun;
  // A restore checks what it puts back itself (Restore).
  if (which.installed && !restored && !listChecked_ && !GameReadsNewList()) return kFailed;
  const SavesWrite saves = SavesFor(which, putBack);
  // What the new list does to the saves, before it is written: what a dry
  // run would write, and what the saves left as they are undergo.
  std::optional<SavesPlan> plan;
  // A real write that keeps the saves in step needs no plan here: its report brings one. For a
  // restore the plan is made from the bytes to be put back.
  if (which.installed && (dry || saves.use == SavesWrite::Use::Leave)) {
    plan = game_.PlanSaves(restored && restored[0] ? &restored[0]->bytes : nullptr);
  }
  // Final for a dry run, a forecast for a real one. A dry move that rewrites no record gives
  // false, so no write of the saves file is announced.
  bool savesWritten = saves.use == SavesWrite::Use::PutBack ||
                      (saves.use == SavesWrite::Use::KeepInStep && plan && plan->rewrites());
  // The backup of the saves file replaced: made of the file there is.
  QString savesBackup;
  if (dry && savesWritten &&
      host::Exists(host::ResolvePath(game_.GameDir() + QStringLiteral("data\\SAVEDGAMES.ARS")))) {
    savesBackup = host::ResolvePath(game_.GameDir() + QStringLiteral("data\\SAVEDGAMES.OLD"));
  }
  // An available list that ends up empty is deleted, not written: moving its last car away makes
  // the count 0 and this true. A restore that covers the available list must have restored[1] set,
  // since it is dereferenced unchecked.
  bool availableDeleted =
      which.available && (restored ? restored[1]->absent : game_.Count(Side::Available) == 0);
  if (!dry) {
    ExportReport report = restored ? game_.RestoreLists(restored[0], restored[1], saves)
                                   : game_.WriteLists(which, saves);
    // Must be tested before the other failures. Here some files are still to be replaced, so the
    // messages below, which say the lists were not changed, would be untrue, and the status is
    // kPending instead of kFailed.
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
    // Comes before the general failure so that the message can mention --no-history. It reads
    // report.failure, so a refusal by the history must come with a failure set.
    if (report.historyRefused) {
      return Fail(report.failure->error.message() +
                  QStringLiteral("; the lists were not changed (--no-history writes them without "
                                 "keeping them in the history)"));
    }
    if (report.failure) {
      return Fail(report.failure->error.message() + QStringLiteral("; the lists were not changed"));
    }
    // What really happened replaces the forecasts made above.
    availableDeleted = report.availableDeleted;
    savesWritten = report.savesWritten;
    savesBackup = report.savesBackup;
    // Replaced only when the report has a plan; otherwise the plan made before the write, as for
    // --saves=leave, is still there to be told.
    if (report.saves) plan = std::move(report.saves);
    changed_ = true;
  }
  for (const QString& change : changes) out_ << verb << change << '\n';
  TellLists(which, availableDeleted);
  // Putting back a saves file can come without a plan. TellSaves then gets an empty one and works
  // out the path itself.
  if (plan || saves.use == SavesWrite::Use::PutBack) {
    TellSaves(plan ? *plan : SavesPlan{}, saves.use, savesWritten, savesBackup);
  }
  if (dry) out_ << "dry run: nothing written\n";
  return Wrote(which, availableDeleted);
}

void CommandRun::TellLists(ListSet which, bool availableDeleted) {
  const bool dry = request_.dryRun;
  const char* wrote = dry ? "would write" : "wrote";
  if (which.installed) out_ << wrote << " data/opponent.txt (backup data/opponent.old)\n";
  if (availableDeleted) {
    out_ << (dry ? "would delete" : "deleted")
         << " data/available.txt: " << ListName(Side::Available) << " is empty\n";
  } else if (which.available) {
    // A missing available.txt has no backup to make.
    out_ << wrote << " data/available.txt"
         << (hadAvailable_ ? " (backup data/available.old)\n" : "\n");
  }
}

// What a restore puts back comes first, then --saves=leave. A change of the available list alone
// leaves the saves as they are, because their records follow places in the installed list.
SavesWrite CommandRun::SavesFor(ListSet which, const SavesWrite* putBack) const {
  if (putBack) return *putBack;
  if (!which.installed || request_.saves == SavesMode::Leave) return SavesWrite::Leave();
  return SavesWrite::KeepInStep();
}

// Prints the lines on the saves and also fills savesWritten_, savesBackup_ and saves_ for Wrote,
// so it has to run before it.
void CommandRun::TellSaves(const SavesPlan& plan, SavesWrite::Use use, bool written,
                           const QString& backup) {
  const bool dry = request_.dryRun;
  const QString path = plan.saves.path.isEmpty()
                           ? host::ResolvePath(game_.GameDir() + QStringLiteral("data\\SAVEDGAMES.ARS"))
                           : plan.saves.path;
  QJsonObject o{{QStringLiteral("file"), InGame(path)},
                {QStringLiteral("mode"), QLatin1String(ModeKey(use))},
                {QStringLiteral("written"), written}};
  QJsonArray records;
  // The findings are warned about in this mode alone; in the others they appear just in the JSON's
  // "findings".
  if (use == SavesWrite::Use::Leave) {
    // The saves as they are, with the new list.
    for (const SaveFinding& f : plan.findings) {
      Warn(f.text() + QStringLiteral("; %1 is left as it is (--saves=leave)").arg(InGame(path)));
    }
  } else if (use == SavesWrite::Use::KeepInStep) {
    if (plan.saves.exists && !plan.saves.followable()) {
      Warn(plan.saves.problem() + QStringLiteral("; VELK never writes it, so its saves do not "
                                                 "keep their cars"));
    }
    for (const SaveUpdate& u : plan.updates) {
      // A rewritten record is a normal line of output, any other with a text is a warning, and one
      // without a text prints nothing. All of them enter the JSON.
      if (u.outcome == SaveUpdate::Outcome::Rewritten) {
        out_ << (dry ? "would update " : "updated ") << LowerFirst(u.text) << '\n';
      } else if (!u.text.isEmpty()) {
        Warn(u.text);
      }
      // Records count from 0 in the plan and from 1 in the output: record 0 is told as 1.
      records.append(QJsonObject{{QStringLiteral("record"), u.record + 1},
                                 {QStringLiteral("outcome"), QLatin1String(OutcomeKey(u.outcome))},
                                 {QStringLiteral("text"), u.text}});
    }
  }
  o.insert(QStringLiteral("records"), records);
  QJsonArray findings;
  for (const SaveFinding& f : plan.findings) findings.append(f.text());
  o.insert(QStringLiteral("findings"), findings);
  // A non-empty savesWritten_ is what tells Wrote that the saves file belongs among the files
  // written.
  if (written) {
    savesWritten_ = InGame(path);
    savesBackup_ = backup.isEmpty() ? QString() : InGame(backup);
    out_ << (dry ? "would write " : "wrote ") << savesWritten_
         << (savesBackup_.isEmpty() ? QString() : QStringLiteral(" (backup %1)").arg(savesBackup_))
         << '\n';
  }
  o.insert(QStringLiteral("backup"), savesBackup_.isEmpty() ? QJsonValue() : QJsonValue(savesBackup_));
  saves_ = o;
}

// Builds the JSON for dry and real runs alike, with "dryRun" telling them apart. Entries a command
// put into result_ earlier stay, unless they use one of the keys set here.
int CommandRun::Wrote(ListSet which, bool availableDeleted) {
  QJsonArray written;
  QJsonArray deleted;
  QJsonArray backups;
  if (which.installed) {
    written.append(ListFile(Side::Installed));
    backups.append(QStringLiteral("data/opponent.old"));
  }
  // A deleted file is not also listed as written, but its backup is still named below. Deleting
  // the last available car gives "deleted": data/available.txt and "backups": data/available.old.
  if (availableDeleted) {
    deleted.append(ListFile(Side::Available));
  } else if (which.available) {
    written.append(ListFile(Side::Available));
  }
  if (which.available && hadAvailable_) backups.append(QStringLiteral("data/available.old"));
  if (!savesWritten_.isEmpty()) written.append(savesWritten_);
  if (!savesBackup_.isEmpty()) backups.append(savesBackup_);
  QJsonObject files;
  files.insert(QStringLiteral("written"), written);
  files.insert(QStringLiteral("deleted"), deleted);
  files.insert(QStringLiteral("backups"), backups);
  // Indexed by the value of the enumerator, so kCommandNames must have the order and length of
  // Command: Move is 2 and gives "move".
  result_.insert(QStringLiteral("command"), QLatin1String(kCommandNames[int(request_.command)]));
  result_.insert(QStringLiteral("dryRun"), request_.dryRun);
  result_.insert(QStringLiteral("files"), files);
  if (saves_) result_.insert(QStringLiteral("saves"), *saves_);
  result_.insert(QStringLiteral("historyError"), listener_.historyError().isEmpty()
                                                     ? QJsonValue()
                                                     : QJsonValue(listener_.historyError()));
  json_ = QJsonDocument(result_);
  return kDone;
}

QString CommandRun::ResolvedRaces() const {
  return ReadRacesAsTheGameReads(game_.GameDir()).path;
}

// Lets a command check the list before it calls Write. listChecked_ then keeps Write from
// repeating the check and its warnings, so call this once the list is final.
bool CommandRun::CheckNewList() {
  if (!GameReadsNewList()) return false;
  listChecked_ = true;
  return true;
}

// Warns about each finding kept, but refuses only under --strict and only when the tally has
// findings that stop it. Three findings of which none is stopping give three warnings and true,
// even with --strict.
bool CommandRun::GameReadsNewList() {
  // Checks the list as the session holds it in memory, before it reaches the disk.
  const KeptFindings<GameFinding> findings =
      CheckListToWrite(game_.GameDir(), game_.Store(Side::Installed), game_.Count(Side::Installed),
                       &game_.CarFiles());
  if (findings.tally().total() == 0) return true;
  const QString list = host::ResolvePath(game_.GameDir() + QStringLiteral("data\\opponent.txt"));
  Warn(QStringLiteral("the game would not read the new %1 as the list shows it, its "
                      "races would meet other cars, or it could not race a car:")
           .arg(list));
  QString races;
  for (const GameFinding& f : findings) {
    // The path of the races file is looked up at the first finding that needs it and reused after
    // that, since finding it means reading the file.
    if (f.file == GameFindingFile::Races && races.isEmpty()) races = ResolvedRaces();
    QString where = f.file == GameFindingFile::Races ? races : list;
    if (f.file == GameFindingFile::WrittenList) {
      where += QStringLiteral(" as it would be written");
      if (f.line > 0) where += QStringLiteral(", line %1").arg(f.line);
    } else if (f.line > 0) {
      where += QLatin1Char(':') + QString::number(f.line);
    }
    Warn(where + QStringLiteral(": ") + f.describe());
  }
  if (findings.leftOut() > 0) Warn(MoreFindings(findings.leftOut()));
  if (!request_.strict || findings.tally().stoppingStrict == 0) return true;
  Fail(
      QStringLiteral("--strict: the game would not read the new data/opponent.txt as the "
                     "list shows it, its races would meet other cars, or it could not race a "
                     "car; nothing written"));
  return false;
}

QString MoreFindings(int64_t n) {
  return n == 1 ? QStringLiteral("and 1 more finding, not shown")
                : QStringLiteral("and %1 more findings, not shown").arg(n);
}

}  // namespace velk::cli
