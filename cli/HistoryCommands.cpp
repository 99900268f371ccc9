#include "cli/HistoryCommands.h"

#include "cars/OpponentListFile.h"
#include "cli/Commands.h"
#include "files/Files.h"
#include "session/ListHistory.h"

#include <memory>
#include <optional>
#include <string>

namespace velk::cli {
namespace {

// "+3 −1": the cars a list holds now that a version lacks, and those it lacks.
QString Changes(const ListDifference& d) {
  return QStringLiteral("+%1 −%2").arg(d.added).arg(d.removed);
}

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

bool ReadLog(CommandRun& run, ListHistory& history, HistoryLog& log) {
  if (auto error = history.Read(log)) {
    run.Fail(QStringLiteral("the history cannot be read: %1").arg(error->message()));
    return false;
  }
  return true;
}

}  // namespace

int RunHistory(CommandRun& run) {
  if (!run.Open()) return kFailed;
  Game& game = run.game();
  QTextStream& out = run.out();
  ListHistory history(game.GameDir());
  HistoryLog log;
  if (!ReadLog(run, history, log)) return kFailed;
  QJsonArray groups;
  if (log.groups.empty()) {
    out << "no versions of the lists of " << log.game
        << " are kept yet: VELK keeps them when it first replaces a list\n";
  } else {
    out << "kept versions of the lists of " << log.game << ", newest first (in " << history.folder()
        << ")\n";
  }
  auto version = std::make_unique<CarStore>();
  for (auto it = log.groups.rbegin(); it != log.groups.rend(); ++it) {
    const HistoryGroup& g = *it;
    const bool forGood = log.KeptForGood(g);
    out << g.id << "  " << g.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        << "  before a change by " << g.program
        << (forGood ? "  (first versions, kept for good)" : "") << '\n';
    QJsonArray versions;
    for (const HistoryVersion& v : g.versions) {
      QJsonObject o{{QStringLiteral("list"), ListKey(v.list)},
                    {QStringLiteral("file"), ListFile(v.list)},
                    {QStringLiteral("replaced"), v.replaced},
                    {QStringLiteral("absent"), v.absent}};
      out << "    " << ListFile(v.list).leftJustified(20);
      QString why;
      if (!ReadVersion(history, v, *version, &why)) {
        out << "its kept file cannot be read: " << why << '\n';
        o.insert(QStringLiteral("error"), why);
        versions.append(o);
        continue;
      }
      const ListDifference d = CompareLists(*version, game.Store(v.list));
      if (v.absent) {
        out << QStringLiteral("no file").leftJustified(10);
      } else {
        out << QStringLiteral("%1 %2")
                   .arg(v.cars, 4)
                   .arg(v.cars == 1 ? "car " : "cars")
                   .leftJustified(10);
      }
      out << "  " << Changes(d).leftJustified(10) << "  "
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
  run.SetJson(QJsonDocument(QJsonObject{{QStringLiteral("game"), log.game},
                                        {QStringLiteral("folder"), history.folder()},
                                        {QStringLiteral("groups"), groups}}));
  return kDone;
}

int RunRestore(CommandRun& run) {
  if (!run.Open()) return kFailed;
  const Request& request = run.request();
  Game& game = run.game();
  QTextStream& out = run.out();
  QJsonObject& result = run.result();
  ListHistory history(game.GameDir());
  HistoryLog log;
  if (!ReadLog(run, history, log)) return kFailed;
  const HistoryGroup* group = request.first ? log.Oldest() : log.Find(request.restoreId);
  if (!group) {
    if (log.groups.empty()) {
      return run.Fail(QStringLiteral("no versions of the lists of %1 are kept yet: nothing to "
                                     "restore")
                          .arg(log.game));
    }
    return run.Fail(QStringLiteral("the history of %1 holds no group %2 (velk-cli history lists "
                                   "them); nothing changed")
                        .arg(log.game)
                        .arg(request.restoreId));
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
        return run.Fail(QStringLiteral("the kept version of %1 cannot be read: %2; nothing "
                                       "changed")
                            .arg(ListFile(side), error->message()));
      }
      // A version kept before every list ended with END gets it now.
      content.bytes = RestoredListBytes(std::string_view(bytes.data(), bytes.size()));
      if (side == Side::Installed) installedBytes = content.bytes;
    }
    // What the list holds now.
    const QString now = host::ResolvePath(
        game.GameDir() + (side == Side::Installed ? QStringLiteral("data\\opponent.txt")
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
    const ListDifference d = CompareLists(game.Store(side), *version);
    QString action = same             ? QStringLiteral("unchanged")
                     : content.absent ? QStringLiteral("delete")
                                      : QStringLiteral("replace");
    if (same) {
      out << ListFile(side) << " holds the version of group " << group->id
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
  result.insert(QStringLiteral("group"), group->id);
  result.insert(QStringLiteral("time"), group->time.toString(Qt::ISODateWithMs));
  result.insert(QStringLiteral("lists"), lists);

  // What is put back is checked as velk-cli check checks the lists.
  if (checked[0].isEmpty())
    checked[0] = host::ResolvePath(game.GameDir() + QStringLiteral("data\\opponent.txt"));
  CheckReport report = CheckListFiles(game.GameDir(), checked[0], checked[1], installedBytes);
  for (Finding& finding : report.findings) {
    for (const Side side : {Side::Installed, Side::Available}) {
      if (finding.file == checked[side == Side::Installed ? 0 : 1]) {
        finding.file = ListFile(side) + QStringLiteral(" of group %1").arg(group->id);
      }
    }
    run.Warn(finding.text());
  }
  result.insert(QStringLiteral("findings"), FindingsToJson(report.findings));
  if (request.strict && report.errors() > 0) {
    return run.Fail(QStringLiteral("the lists of group %1 hold %2 (see above); with --strict "
                                   "nothing is restored")
                        .arg(group->id)
                        .arg(report.errors() == 1
                                 ? QStringLiteral("1 error")
                                 : QStringLiteral("%1 errors").arg(report.errors())));
  }

  const ListSet which{restored[0].has_value(), restored[1].has_value()};
  if (!which.installed && !which.available) {
    out << "the lists hold the versions of group " << group->id << " already: nothing to write\n";
    return run.Wrote(which, false);
  }
  return run.Write(which, putBack, request.dryRun ? "would put back " : "put back ",
                   "the restore of ", restored);
}

}  // namespace velk::cli
