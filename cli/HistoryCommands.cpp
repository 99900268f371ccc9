#include "cli/HistoryCommands.h"

#include "cars/OpponentListFile.h"
#include "cli/Commands.h"
#include "files/Files.h"
#include "game/GameCheck.h"
#include "game/Saves.h"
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

ListVariant VariantOf(Side side) {
  return side == Side::Installed ? ListVariant::Installed : ListVariant::Available;
}

// A kept version of a list read as VELK reads the list, from its kept file
// checked against its name (ListHistory::ReadVersion); false with why when
// that file is damaged or cannot be read.
bool ReadVersion(const ListHistory& history, const HistoryVersion& version, CarStore& store,
                 QString* why = nullptr) {
  store.Clear();
  if (version.absent) return true;
  host::FileText bytes;
  if (auto error = history.ReadVersion(version, bytes)) {
    if (why) *why = error->message();
    return false;
  }
  static_cast<void>(ReadOpponentListText(std::move(bytes), store, VariantOf(version.list)));
  return true;
}

bool ReadLog(CommandRun& run, ListHistory& history, HistoryLog& log) {
  if (auto error = history.Read(log)) {
    run.Fail(QStringLiteral("the history cannot be read: %1").arg(error->message()));
    return false;
  }
  return true;
}

// One kept version's line of history: its list's file, its cars, what
// changed against the list as it is now and whether it was replaced (or
// why its kept file cannot be read); its JSON object. version is room to
// read the kept list into.
QJsonObject ShowVersion(CommandRun& run, const ListHistory& history, const HistoryVersion& v,
                        CarStore& version) {
  QTextStream& out = run.out();
  QJsonObject o{{QStringLiteral("list"), ListKey(v.list)},
                {QStringLiteral("file"), ListFile(v.list)},
                {QStringLiteral("replaced"), v.replaced},
                {QStringLiteral("absent"), v.absent}};
  out << "    " << ListFile(v.list).leftJustified(20);
  QString why;
  if (!ReadVersion(history, v, version, &why)) {
    out << "its kept file is damaged: " << why << '\n';
    o.insert(QStringLiteral("error"), why);
    return o;
  }
  const ListDifference d = CompareLists(version, run.game().Store(v.list));
  if (v.absent) {
    out << QStringLiteral("no file").leftJustified(10);
  } else {
    // The cars its kept file holds, whatever the manifest says.
    const int cars = version.count();
    out << QStringLiteral("%1 %2").arg(cars, 4).arg(cars == 1 ? "car " : "cars").leftJustified(10);
  }
  out << "  " << Changes(d).leftJustified(10) << "  "
      << (v.replaced ? "replaced" : "left as it was") << '\n';
  if (!v.absent) o.insert(QStringLiteral("cars"), version.count());
  o.insert(QStringLiteral("added"), d.added);
  o.insert(QStringLiteral("removed"), d.removed);
  return o;
}

// The line of history for the saved games a group kept, and its JSON object.
QJsonObject ShowSaves(CommandRun& run, const HistorySaves& saves) {
  QTextStream& out = run.out();
  out << "    " << QStringLiteral("data/SAVEDGAMES.ARS").leftJustified(20);
  if (saves.absent) {
    out << QStringLiteral("no file").leftJustified(10);
  } else {
    out << QStringLiteral("%1 %2")
               .arg(saves.records, 4)
               .arg(saves.records == 1 ? "save " : "saves")
               .leftJustified(10);
  }
  out << "  " << QString().leftJustified(10) << "  replaced\n";
  QJsonObject o{{QStringLiteral("file"), QStringLiteral("data/SAVEDGAMES.ARS")},
                {QStringLiteral("absent"), saves.absent}};
  if (!saves.absent) {
    o.insert(QStringLiteral("records"), saves.records);
    o.insert(QStringLiteral("bytes"), saves.bytes);
  }
  return o;
}

// ---- the steps of restore -------------------------------------------------------

// What a restore puts back, list by list (the Installed list first).
struct RestorePlan {
  // The lists to be written; none for a list that holds its version already.
  std::optional<RestoredList> restored[2];
  QStringList putBack;         // the changes, told once they are in the files
  QString checked[2];          // the kept files put back, for the check
  std::string installedBytes;  // what the game's list is to hold
  QJsonArray lists;            // what is done to each list, for the JSON document
  // --saves=kept: the saves file the group kept, to be put back (none when
  // the saves file holds it already).
  std::optional<SavesWrite> keptSaves;
};

int IndexOf(Side side) { return side == Side::Installed ? 0 : 1; }

// The group the request names (an ID, or --first); null with the failure
// told when the history holds none.
const HistoryGroup* GroupToRestore(CommandRun& run, const HistoryLog& log) {
  const Request& request = run.request();
  const HistoryGroup* group = request.first ? log.Oldest() : log.Find(request.restoreId);
  if (group) return group;
  if (log.groups.empty()) {
    run.Fail(QStringLiteral("no versions of the lists of %1 are kept yet: nothing to restore")
                 .arg(log.game));
  } else {
    run.Fail(QStringLiteral("the history of %1 holds no group %2 (velk-cli history lists them); "
                            "nothing changed")
                 .arg(log.game)
                 .arg(request.restoreId));
  }
  return nullptr;
}

// The bytes kept of version v of the list on side in group, checked
// against their name (ListHistory::ReadVersion), into content (a version
// kept before every list ended with END gets it now); false with the group
// told as damaged when they cannot be used.
bool ReadKept(CommandRun& run, const ListHistory& history, const HistoryGroup& group, Side side,
              const HistoryVersion& v, RestoredList& content) {
  host::FileText bytes;
  if (auto error = history.ReadVersion(v, bytes)) {
    run.Fail(QStringLiteral("group %1 of the history is damaged: the kept version of %2 cannot "
                            "be put back: %3; nothing changed")
                 .arg(group.id)
                 .arg(ListFile(side), error->message()));
    return false;
  }
  content.bytes = RestoredListBytes(std::string_view(bytes.data(), bytes.size()));
  return true;
}

// Whether the list's file in the game holds content already: no file for
// an absent one, else its very bytes.
bool HoldsAlready(const QString& gameDir, Side side, const RestoredList& content) {
  const QString now = host::ResolvePath(gameDir + (side == Side::Installed
                                                       ? QStringLiteral("data\\opponent.txt")
                                                       : QStringLiteral("data\\available.txt")));
  if (!host::Exists(now)) return content.absent;
  if (content.absent) return false;
  host::InputFile file;
  host::FileText bytes;
  if (file.Open(now) || file.ReadAll(bytes, size_t(kMaxListFileBytes))) return false;
  return std::string_view(bytes.data(), bytes.size()) == content.bytes;
}

// The list on side put back to its version v of group, in plan: a list
// that holds it already is told so and left alone; the change of any other
// is told once it is in the files. version is room to read the kept list
// into. False with the failure told when the kept file cannot be read.
bool PlanList(CommandRun& run, const ListHistory& history, const HistoryGroup& group, Side side,
              const HistoryVersion& v, CarStore& version, RestorePlan& plan) {
  const int i = IndexOf(side);
  RestoredList content;
  content.absent = v.absent;
  version.Clear();
  if (!v.absent) {
    plan.checked[i] = history.VersionPath(v);
    if (!ReadKept(run, history, group, side, v, content)) return false;
    if (side == Side::Installed) plan.installedBytes = content.bytes;
    // What is told comes from the bytes written, not from the manifest.
    static_cast<void>(ReadOpponentListText(
        host::FileText(content.bytes.begin(), content.bytes.end()), version, VariantOf(side)));
  }
  const bool same = HoldsAlready(run.game().GameDir(), side, content);
  const ListDifference d = CompareLists(run.game().Store(side), version);
  const QString action = same             ? QStringLiteral("unchanged")
                         : content.absent ? QStringLiteral("delete")
                                          : QStringLiteral("replace");
  if (same) {
    run.out() << ListFile(side) << " holds the version of group " << group.id
              << " already: left as it is\n";
  } else {
    // Told once it is in the files (Write).
    plan.putBack << QStringLiteral("%1 as of group %2: %3, %4 from now")
                        .arg(ListFile(side))
                        .arg(group.id)
                        .arg(content.absent ? QStringLiteral("no file")
                                            : QStringLiteral("%1 cars").arg(version.count()))
                        .arg(Changes(d));
    plan.restored[i] = content;
  }
  QJsonObject o{{QStringLiteral("list"), ListKey(side)}, {QStringLiteral("file"), ListFile(side)},
                {QStringLiteral("action"), action},      {QStringLiteral("absent"), content.absent},
                {QStringLiteral("added"), d.added},      {QStringLiteral("removed"), d.removed}};
  if (!content.absent) o.insert(QStringLiteral("cars"), version.count());
  plan.lists.append(o);
  return true;
}

// What is put back, checked as velk-cli check checks the lists: each
// finding a warning, naming the list's file of the group, and in the JSON
// document; with --strict a finding that stops it (game/Findings) stops
// the restore. False when it
// stopped, the failure told.
bool CheckPutBack(CommandRun& run, const HistoryGroup& group, RestorePlan& plan) {
  const QString gameDir = run.game().GameDir();
  if (plan.checked[0].isEmpty()) {
    plan.checked[0] = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
  }
  CheckReport report =
      CheckListFiles(gameDir, plan.checked[0], plan.checked[1], plan.installedBytes);
  for (Finding& finding : report.findings) {
    for (const Side side : {Side::Installed, Side::Available}) {
      if (finding.file == plan.checked[IndexOf(side)]) {
        finding.file = ListFile(side) + QStringLiteral(" of group %1").arg(group.id);
      }
    }
    run.Warn(finding.text());
  }
  if (report.leftOut() > 0) run.Warn(MoreFindings(report.leftOut()));
  run.result().insert(QStringLiteral("findings"), FindingsToJson(report.findings));
  const int stopping = report.stoppingStrict();
  if (!run.request().strict || stopping == 0) return true;
  run.Fail(QStringLiteral("the lists of group %1 hold %2 (see above); with --strict nothing is "
                          "restored")
               .arg(group.id)
               .arg(stopping == report.errors()
                        ? (stopping == 1 ? QStringLiteral("1 error")
                                         : QStringLiteral("%1 errors").arg(stopping))
                        : (stopping == 1 ? QStringLiteral("1 finding that stops --strict")
                                         : QStringLiteral("%1 findings that stop --strict")
                                               .arg(stopping))));
  return false;
}

// --saves=kept: the saves file the group kept, put back in plan; the
// records of the file now that it lacks (the saves made since, which the
// game appended) are named. False with the failure told when the group
// kept none, or kept that there was none, or its file cannot be read.
bool PlanKeptSaves(CommandRun& run, const ListHistory& history, const HistoryGroup& group,
                   RestorePlan& plan) {
  const QString name = run.InGame(
      host::ResolvePath(run.game().GameDir() + QStringLiteral("data\\SAVEDGAMES.ARS")));
  if (!group.saves || group.saves->absent) {
    run.Fail(group.saves ? QStringLiteral("there were no saved games when group %1 was kept, and "
                                          "velk-cli never deletes them; nothing changed")
                               .arg(group.id)
                         : QStringLiteral("group %1 kept no saved games: the write after it did "
                                          "not change them (velk-cli history shows the groups "
                                          "that kept them); nothing changed")
                               .arg(group.id));
    return false;
  }
  host::FileText kept;
  if (auto error = history.ReadSaves(*group.saves, kept)) {
    run.Fail(QStringLiteral("the kept saved games of group %1 cannot be read: %2; nothing changed")
                 .arg(group.id)
                 .arg(error->message()));
    return false;
  }
  const std::string bytes(kept.data(), kept.size());
  const SavesReading now = ReadSavesFile(run.game().GameDir());
  if (now.exists && now.bytes == bytes) {
    run.out() << name << " holds the saved games of group " << group.id
              << " already: left as it is\n";
    return true;
  }
  QStringList dropped;
  QJsonArray droppedJson;
  const size_t keptRecords = bytes.size() / kSaveRecordBytes;
  for (size_t i = keptRecords; i < now.records.size(); ++i) {
    dropped << now.records[i].describe(int(i));
    droppedJson.append(dropped.back());
  }
  QString change = QStringLiteral("%1 as of group %2: %3 saves").arg(name).arg(group.id).arg(keptRecords);
  if (!dropped.isEmpty()) {
    change += QStringLiteral("; the saves made since are dropped: ") + dropped.join(QStringLiteral(", "));
  }
  plan.putBack << change;
  plan.keptSaves = SavesWrite::PutBack(bytes);
  run.result().insert(QStringLiteral("savesDropped"), droppedJson);
  return true;
}

}  // namespace

int RunHistory(CommandRun& run) {
  if (!run.Open()) return kFailed;
  QTextStream& out = run.out();
  ListHistory history(run.game().GameDir());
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
      versions.append(ShowVersion(run, history, v, *version));
    }
    QJsonObject group{{QStringLiteral("id"), g.id},
                      {QStringLiteral("time"), g.time.toString(Qt::ISODateWithMs)},
                      {QStringLiteral("program"), g.program},
                      {QStringLiteral("keptForGood"), forGood},
                      {QStringLiteral("versions"), versions}};
    if (g.saves) group.insert(QStringLiteral("saves"), ShowSaves(run, *g.saves));
    groups.append(group);
  }
  run.SetJson(QJsonDocument(QJsonObject{{QStringLiteral("game"), log.game},
                                        {QStringLiteral("folder"), history.folder()},
                                        {QStringLiteral("groups"), groups}}));
  return kDone;
}

int RunRestore(CommandRun& run) {
  if (!run.Open()) return kFailed;
  ListHistory history(run.game().GameDir());
  HistoryLog log;
  if (!ReadLog(run, history, log)) return kFailed;
  const HistoryGroup* group = GroupToRestore(run, log);
  if (!group) return kFailed;

  // Each list's kept version, and whether the list holds it already.
  RestorePlan plan;
  auto version = std::make_unique<CarStore>();
  for (const Side side : {Side::Installed, Side::Available}) {
    const HistoryVersion* v = group->Version(side);
    if (v && !PlanList(run, history, *group, side, *v, *version, plan)) return kFailed;
  }
  QJsonObject& result = run.result();
  result.insert(QStringLiteral("group"), group->id);
  result.insert(QStringLiteral("time"), group->time.toString(Qt::ISODateWithMs));
  result.insert(QStringLiteral("lists"), plan.lists);
  if (!CheckPutBack(run, *group, plan)) return kFailed;
  if (run.request().saves == SavesMode::Kept && !PlanKeptSaves(run, history, *group, plan)) {
    return kFailed;
  }

  const ListSet which{plan.restored[0].has_value(), plan.restored[1].has_value()};
  if (!which.installed && !which.available && !plan.keptSaves) {
    run.out() << "the lists hold the versions of group " << group->id
              << " already: nothing to write\n";
    return run.Wrote(which, false);
  }
  return run.Write(which, plan.putBack, run.request().dryRun ? "would put back " : "put back ",
                   "the restore of ", plan.restored, plan.keptSaves ? &*plan.keptSaves : nullptr);
}

}  // namespace velk::cli
