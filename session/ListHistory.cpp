/*
 * Keeps copies of the two car lists and the saved games just before a commit replaces them, and
 * reads them back later. KeepListsBeforeCommit picks the targets that matter and calls
 * ListHistory::Keep, which under a lock reads the manifest, stores each file under the hash of its
 * bytes, adds a group naming those files, rewrites the manifest and only then deletes files that
 * no group needs. The manifest parser takes just the shape the writer makes, so the two must
 * change together. RestoredListBytes and CompareLists work on contents already in memory and touch
 * no folder.
 */
#include "session/ListHistory.h"

#include "cars/OpponentListFile.h"
#include "files/GameLock.h"
#include "game/Saves.h"
#include "session/HistoryFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

namespace velk {
namespace {

// Written into each manifest and demanded back exactly: ParseManifest takes no other number. A
// manifest with a higher or lower one counts as not understood, so the next Keep sets it aside and
// begins a new history.
constexpr int kFormat = 1;
// A manifest is small: a few hundred bytes a group.
constexpr size_t kMaxManifestBytes = size_t(16) << 20;

// These words are stored in the manifest and compared letter for letter by ParseVersion, so
// changing one makes every manifest already on disk unreadable.
const char* ListKey(Side list) { return list == Side::Installed ? "installed" : "available"; }

QString ListFileName(Side list) {
  return list == Side::Installed ? QStringLiteral("opponent.txt") : QStringLiteral("available.txt");
}

// The SHA-256 of the bytes as 64 lower case hex digits. IsBlobName accepts exactly this form, and
// ReadVersion and ReadSaves compute it again to check what they read.
QString Hex(std::string_view bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                               QCryptographicHash::Sha256)
          .toHex());
}

// The saved games as the manifest names them.
const char kSavesFile[] = "data/SAVEDGAMES.ARS";

// The kept files' names: the hash of their bytes, and ".txt" for a list or
// ".ars" for the saved games.
bool IsBlobName(const QString& name) {
  // Both endings are four characters long, so one length check covers them. It also runs before
  // the loop below, which reads 64 characters without testing the size again.
  if (name.size() != 64 + 4 ||
      !(name.endsWith(QLatin1String(".txt")) || name.endsWith(QLatin1String(".ars")))) {
    return false;
  }
  // Only digits and lower case a to f pass, so a name taken from the manifest can hold no slash or
  // dot before its ending and cannot lead out of the history's folder.
  for (int i = 0; i < 64; ++i) {
    const QChar c = name[i];
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
      return false;
    }
  }
  return true;
}

QString ProgramName() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("VELK");
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

host::FileError Failure(const QString& operation, const QString& path, const QString& reason) {
  return host::FileError{operation, path, reason};
}

// ---- the manifest as VELK writes it ------------------------------------------------

QJsonObject ToJson(const HistoryVersion& v) {
  QJsonObject o;
  o.insert(QStringLiteral("list"), QLatin1String(ListKey(v.list)));
  o.insert(QStringLiteral("file"), QStringLiteral("data/") + ListFileName(v.list));
  o.insert(QStringLiteral("replaced"), v.replaced);
  o.insert(QStringLiteral("absent"), v.absent);
  // An absent list has no blob, cars or bytes members at all, rather than empty ones. ParseVersion
  // relies on this: with "absent" true it refuses any member beyond the first four.
  if (!v.absent) {
    o.insert(QStringLiteral("blob"), v.blob);
    o.insert(QStringLiteral("cars"), v.cars);
    o.insert(QStringLiteral("bytes"), v.bytes);
  }
  return o;
}

QJsonObject ToJson(const HistorySaves& s) {
  QJsonObject o;
  o.insert(QStringLiteral("file"), QLatin1String(kSavesFile));
  o.insert(QStringLiteral("absent"), s.absent);
  if (!s.absent) {
    o.insert(QStringLiteral("blob"), s.blob);
    o.insert(QStringLiteral("records"), s.records);
    o.insert(QStringLiteral("bytes"), s.bytes);
  }
  return o;
}

QJsonObject ToJson(const HistoryGroup& g) {
  QJsonObject o;
  o.insert(QStringLiteral("id"), g.id);
  o.insert(QStringLiteral("time"), g.time.toString(Qt::ISODateWithMs));
  o.insert(QStringLiteral("program"), g.program);
  QJsonArray versions;
  for (const HistoryVersion& v : g.versions) versions.append(ToJson(v));
  o.insert(QStringLiteral("versions"), versions);
  // The member is left out when the commit did not replace the saved games. That differs from a
  // "saves" object with "absent" true, which says they were to be replaced but had no file.
  if (g.saves) o.insert(QStringLiteral("saves"), ToJson(*g.saves));
  return o;
}

QByteArray ManifestBytes(const QString& game, const HistoryLog& log) {
  QJsonObject top;
  top.insert(QStringLiteral("format"), kFormat);
  top.insert(QStringLiteral("game"), game);
  top.insert(QStringLiteral("nextId"), log.nextId);
  QJsonArray groups;
  for (const HistoryGroup& g : log.groups) groups.append(ToJson(g));
  top.insert(QStringLiteral("groups"), groups);
  if (!log.foreign.isEmpty()) {
    top.insert(QStringLiteral("foreign"), QJsonArray::fromStringList(log.foreign));
  }
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// ---- the manifest's exact shape -----------------------------------------------------
//
// Each check gives why a value is not of the shape VELK writes, or nothing
// when it is: every member there, each of its type, none besides.

using Why = QString;

// Finds only members that should not be there. A missing one is reported by Member or WholeNumber,
// so a parser needs both kinds of check to pin down the whole shape.
Why OnlyMembers(const QJsonObject& o, std::initializer_list<const char*> members,
                const QString& where) {
  for (const QString& key : o.keys()) {
    bool known = false;
    for (const char* member : members) known = known || key == QLatin1String(member);
    if (!known) {
      return QStringLiteral("%1 has a member \"%2\" that VELK does not write").arg(where, key);
    }
  }
  return Why();
}

Why WholeNumber(const QJsonObject& o, const char* key, qint64 low, qint64 high,
                const QString& where, qint64& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return QStringLiteral("%1 has no \"%2\"").arg(where, QLatin1String(key));
  // JSON numbers arrive as doubles, so 3.5 is caught by comparing with its floor, and a text or a
  // bool by isDouble. On a failure out keeps its old value, which is why callers start it at 0.
  const double d = v.toDouble(-1);
  if (!v.isDouble() || std::floor(d) != d || d < double(low) || d > double(high)) {
    return QStringLiteral("%1's \"%2\" is not a whole number from %3 to %4")
        .arg(where, QLatin1String(key))
        .arg(low)
        .arg(high);
  }
  out = qint64(d);
  return Why();
}

Why Member(const QJsonObject& o, const char* key, QJsonValue::Type type, const QString& where,
           QJsonValue& out) {
  // out is filled even when the type is wrong. Callers convert it straight away and look at the
  // returned reason afterwards; toBool and toString then give false or an empty text, which is
  // dropped along with the failed parse.
  out = o.value(QLatin1String(key));
  if (out.isUndefined()) return QStringLiteral("%1 has no \"%2\"").arg(where, QLatin1String(key));
  if (out.type() == type) return Why();
  const char* what = type == QJsonValue::Array    ? "a list"
                     : type == QJsonValue::Object ? "an object"
                     : type == QJsonValue::Bool   ? "true or false"
                                                  : "a text";
  return QStringLiteral("%1's \"%2\" is not %3")
      .arg(where, QLatin1String(key), QLatin1String(what));
}

// A text member that must be exactly `wanted`.
Why Exactly(const QJsonObject& o, const char* key, const QString& wanted, const QString& where) {
  QJsonValue v;
  if (Why why = Member(o, key, QJsonValue::String, where, v); !why.isEmpty()) return why;
  if (v.toString() == wanted) return Why();
  return QStringLiteral("%1's \"%2\" is not \"%3\"").arg(where, QLatin1String(key), wanted);
}

// The version of `list` at its place in a group.
Why ParseVersion(const QJsonValue& value, Side list, const QString& group, HistoryVersion& v) {
  const QString where =
      group + QLatin1Char(' ') + QLatin1String(ListKey(list)) + QStringLiteral(" version");
  if (!value.isObject()) return where + QStringLiteral(" is not an object");
  const QJsonObject o = value.toObject();
  // From here each check runs only while why is still empty, so the first fault found is the one
  // reported. The fields of v may be set from defaults after a fault, and are meaningful only when
  // an empty reason is returned.
  v.list = list;
  QJsonValue flag;
  Why why = Exactly(o, "list", QLatin1String(ListKey(list)), where);
  if (why.isEmpty()) why = Exactly(o, "file", QStringLiteral("data/") + ListFileName(list), where);
  if (why.isEmpty()) why = Member(o, "replaced", QJsonValue::Bool, where, flag);
  v.replaced = flag.toBool();
  if (why.isEmpty()) why = Member(o, "absent", QJsonValue::Bool, where, flag);
  v.absent = flag.toBool();
  if (!why.isEmpty()) return why;
  if (v.absent) return OnlyMembers(o, {"list", "file", "replaced", "absent"}, where);
  why = OnlyMembers(o, {"list", "file", "replaced", "absent", "blob", "cars", "bytes"}, where);
  QJsonValue blob;
  if (why.isEmpty()) why = Member(o, "blob", QJsonValue::String, where, blob);
  v.blob = blob.toString();
  // A name that is not one of ours is never opened.
  if (why.isEmpty() && !IsBlobName(v.blob)) {
    why = where + QStringLiteral("'s \"blob\" is not the name of a file VELK keeps");
  }
  qint64 number = 0;
  if (why.isEmpty()) why = WholeNumber(o, "cars", 0, ListHistory::kLastId, where, number);
  v.cars = int(number);
  if (why.isEmpty()) why = WholeNumber(o, "bytes", 0, kMaxListFileBytes, where, number);
  v.bytes = number;
  return why;
}

// The saved games a group kept.
Why ParseSaves(const QJsonValue& value, const QString& group, HistorySaves& s) {
  const QString where = group + QStringLiteral(" saved games");
  if (!value.isObject()) return where + QStringLiteral(" is not an object");
  const QJsonObject o = value.toObject();
  QJsonValue flag;
  Why why = Exactly(o, "file", QLatin1String(kSavesFile), where);
  if (why.isEmpty()) why = Member(o, "absent", QJsonValue::Bool, where, flag);
  s.absent = flag.toBool();
  if (!why.isEmpty()) return why;
  if (s.absent) return OnlyMembers(o, {"file", "absent"}, where);
  why = OnlyMembers(o, {"file", "absent", "blob", "records", "bytes"}, where);
  QJsonValue blob;
  if (why.isEmpty()) why = Member(o, "blob", QJsonValue::String, where, blob);
  s.blob = blob.toString();
  if (why.isEmpty() && !(IsBlobName(s.blob) && s.blob.endsWith(QLatin1String(".ars")))) {
    why = where + QStringLiteral("'s \"blob\" is not the name of a file VELK keeps");
  }
  qint64 number = 0;
  if (why.isEmpty()) {
    // The upper bound is the number of whole records that fit into the largest file KeepSaves
    // accepts, so a count it wrote always passes here.
    why = WholeNumber(o, "records", 0, qint64(kMaxSavesFileBytes / kSaveRecordBytes), where,
                      number);
  }
  s.records = int(number);
  if (why.isEmpty()) why = WholeNumber(o, "bytes", 0, qint64(kMaxSavesFileBytes), where, number);
  s.bytes = number;
  return why;
}

// A group whose id must be above `after`.
Why ParseGroup(const QJsonValue& value, qint64 after, HistoryGroup& g) {
  if (!value.isObject()) return QStringLiteral("a group is not an object");
  const QJsonObject o = value.toObject();
  qint64 id = 0;
  // Ids must rise strictly but may have gaps, since AddGroup drops old groups. After group 7 an 8
  // or a 12 is accepted, a 7 or a 5 is not. For the first group after is 0, so ids begin at 1.
  Why why = WholeNumber(o, "id", after + 1, ListHistory::kLastId, QStringLiteral("a group"), id);
  if (!why.isEmpty()) {
    return why + QStringLiteral(" (ids are above the one before them)");
  }
  g.id = int(id);
  const QString where = QStringLiteral("group %1").arg(g.id);
  QJsonValue v;
  why = OnlyMembers(o, {"id", "time", "program", "versions", "saves"}, where);
  if (why.isEmpty()) why = Member(o, "time", QJsonValue::String, where, v);
  g.time = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  if (why.isEmpty() && !g.time.isValid()) why = where + QStringLiteral("'s \"time\" is no time");
  if (why.isEmpty()) why = Member(o, "program", QJsonValue::String, where, v);
  g.program = v.toString();
  if (why.isEmpty()) why = Member(o, "versions", QJsonValue::Array, where, v);
  if (!why.isEmpty()) return why;
  const QJsonArray versions = v.toArray();
  // KeepVersions always stores both lists, Installed first, even when only one is replaced. The
  // two calls below depend on that order, because each demands its own list key at its place.
  if (versions.size() != 2) {
    return where + QStringLiteral("'s \"versions\" does not hold the two lists");
  }
  g.versions.resize(2);
  why = ParseVersion(versions.at(0), Side::Installed, where, g.versions[0]);
  if (why.isEmpty()) why = ParseVersion(versions.at(1), Side::Available, where, g.versions[1]);
  // The one optional member of a group. An absent "saves" leaves g.saves empty, which FirstSaves
  // and KeptBefore read as saved games that this group did not keep.
  if (why.isEmpty() && o.contains(QStringLiteral("saves"))) {
    g.saves.emplace();
    why = ParseSaves(o.value(QStringLiteral("saves")), where, *g.saves);
  }
  return why;
}

// The kept files an earlier history left: a list of their names, when there
// are any.
Why ParseForeign(const QJsonObject& top, QStringList& foreign) {
  if (!top.contains(QStringLiteral("foreign"))) return Why();
  QJsonValue v;
  if (Why why = Member(top, "foreign", QJsonValue::Array, QStringLiteral("the manifest"), v);
      !why.isEmpty()) {
    return why;
  }
  for (const QJsonValue& name : v.toArray()) {
    if (!IsBlobName(name.toString())) {
      return QStringLiteral(
          "the manifest's \"foreign\" holds a name that is not one of a file "
          "VELK keeps");
    }
    foreign << name.toString();
  }
  return Why();
}

// Fills log as it goes, so after a failure log may already hold some groups or a nextId.
// ReadManifest throws such a half read log away. The "game" member is only checked to be a text;
// log.game stays what the caller set.
Why ParseManifest(const host::FileText& text, HistoryLog& log) {
  QJsonParseError parse;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &parse);
  if (parse.error != QJsonParseError::NoError) {
    return QStringLiteral("it is not JSON (%1 at byte %2)")
        .arg(parse.errorString())
        .arg(parse.offset);
  }
  if (!doc.isObject()) return QStringLiteral("it is not a JSON object");
  const QJsonObject top = doc.object();
  const QString where = QStringLiteral("the manifest");
  qint64 format = 0;
  QJsonValue v;
  Why why = OnlyMembers(top, {"format", "game", "nextId", "groups", "foreign"}, where);
  if (why.isEmpty()) why = WholeNumber(top, "format", kFormat, kFormat, where, format);
  if (why.isEmpty()) why = Member(top, "game", QJsonValue::String, where, v);
  if (why.isEmpty()) {
    why = WholeNumber(top, "nextId", 1, ListHistory::kLastId + 1, where, log.nextId);
  }
  if (why.isEmpty()) why = Member(top, "groups", QJsonValue::Array, where, v);
  if (!why.isEmpty()) return why;
  qint64 last = 0;
  for (const QJsonValue& value : v.toArray()) {
    HistoryGroup g;
    if (Why bad = ParseGroup(value, last, g); !bad.isEmpty()) return bad;
    last = g.id;
    log.groups.push_back(std::move(g));
  }
  // Guards against giving an id twice. With groups 3 and 7 the nextId must be at least 8, and a 7
  // is refused. With no groups last is 0, so any nextId in range passes.
  if (log.nextId <= last) {
    return QStringLiteral("its \"nextId\" %1 was given already (to group %2)")
        .arg(log.nextId)
        .arg(last);
  }
  return ParseForeign(top, log.foreign);
}

// Reads the manifest in folder into log (empty when there is none). A
// manifest that is not of VELK's shape clears understood; every other
// failure leaves it set.
host::FileStatus ReadManifest(const HistoryFolder& folder, HistoryLog& log, bool& understood) {
  understood = true;
  const QString name = QLatin1String(ListHistory::kManifestName);
  // A folder that was not opened and a folder without a manifest both count as an empty history,
  // not as a failure. This is what Read gives for a game whose lists were never kept.
  if (!folder.open() || folder.Look(name) == HistoryFolder::Kind::Missing) return std::nullopt;
  host::FileText text;
  bool tooLong = false;
  if (auto error = folder.Read(name, kMaxManifestBytes, text, &tooLong)) {
    // Only a manifest over the size limit counts as not understood here. On any other read failure
    // the manifest may be perfectly good, and setting it aside would lose sight of the groups it
    // names.
    understood = !tooLong;
    return error;
  }
  const Why why = ParseManifest(text, log);
  if (why.isEmpty()) return std::nullopt;
  understood = false;
  // ParseManifest may have added groups before it met the fault. They are dropped, so that a
  // caller never goes on with part of a history; only the game's path, which the caller put in, is
  // carried over.
  const QString game = log.game;
  log = HistoryLog{};
  log.game = game;
  return Failure(QStringLiteral("read"), folder.PathOf(name),
                 QStringLiteral("it is not a manifest of VELK's history: ") + why);
}

// ---- keeping a group, step by step ----------------------------------------------------

// A new history begins: the kept files in the folder are an earlier
// history's, and it never deletes them.
void Began(const HistoryFolder& folder, HistoryLog& log) {
  // The names recorded here go into the new manifest as "foreign" and from there into the stay set
  // of RemoveUnneeded. Files of any other shape in the folder are left out, since nothing here
  // would delete them anyway. Sorting makes the list independent of the order in which the folder
  // gives its names.
  log.foreign.clear();
  for (const QString& name : folder.Names()) {
    if (IsBlobName(name)) log.foreign << name;
  }
  log.foreign.sort();
}

// Reads the manifest; one not understood is set aside under the first free
// name, said in setAside, and the log starts empty. A history that begins
// so, or where no manifest is, never deletes the kept files it finds.
host::FileStatus ReadOrSetAside(const HistoryFolder& folder, HistoryLog& log,
                                host::FileStatus& setAside) {
  // Looked up before reading, because afterwards an absent manifest and one with no groups both
  // leave an empty log, and only the first of them begins a new history.
  const bool none =
      folder.Look(QLatin1String(ListHistory::kManifestName)) == HistoryFolder::Kind::Missing;
  bool understood = true;
  host::FileStatus error = ReadManifest(folder, log, understood);
  if (!error && none) Began(folder, log);
  if (!error || understood) return error;
  Began(folder, log);
  // The first try has no number, the next ones end in -2, -3 and so on up to -1000, so manifests
  // set aside earlier are kept. A failed rename ends the search at once and is returned as the
  // failure.
  for (int n = 1; n <= 1000; ++n) {
    const QString name = QLatin1String(ListHistory::kRefusedName) +
                         (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    if (folder.Look(name) != HistoryFolder::Kind::Missing) continue;
    if (auto failed = folder.RenameToFree(QLatin1String(ListHistory::kManifestName), name)) {
      return failed;
    }
    error->reason += QStringLiteral(
                         "; it was set aside as %1, every kept file stays, and a "
                         "new history begins beside it")
                         .arg(name);
    // From here the fault is a notice and no longer a failure: it goes to the caller through
    // setAside, and the empty return lets Keep go on with the fresh log.
    setAside = error;
    return std::nullopt;
  }
  error->reason += QStringLiteral("; no free name was left to set it aside under");
  return error;
}

// Keeps the bytes of a version under their hash, once: a regular file
// that holds them already stays; one that does not (cut short, changed)
// is replaced. A link or another kind of file at the name is a failure.
// created gets the name when the file is new.
host::FileStatus KeepBytes(const HistoryFolder& folder, const QString& name,
                           const host::FileText& bytes, QStringList& created) {
  const HistoryFolder::Kind kind = folder.Look(name);
  if (kind != HistoryFolder::Kind::Missing) {
    host::FileText kept;
    bool tooLong = false;
    // The read is limited to the size of the new bytes, so a longer kept file shows up as tooLong
    // instead of being read in full. That case and differing bytes lead to a rewrite for a regular
    // file; any other read failure is returned, and the file is left alone.
    host::FileStatus error = folder.Read(name, bytes.size(), kept, &tooLong);
    if (!error && kept == bytes) return std::nullopt;
    if (error && (kind != HistoryFolder::Kind::File || !tooLong)) return error;
  }
  if (auto error = folder.Write(name, std::string_view(bytes.data(), bytes.size()))) return error;
  // A file that was there before may be named by older groups, so a repaired one is not listed.
  // Keep deletes everything in created when it fails later on.
  if (kind == HistoryFolder::Kind::Missing) created << name;
  return std::nullopt;
}

// Both lists as they stand now, each kept (KeepBytes) unless it has no file.
host::FileStatus KeepVersions(const HistoryFolder& folder, const QString (&paths)[2],
                              HistoryLists replacing, HistoryGroup& group, QStringList& created) {
  auto store = std::make_unique<CarStore>();
  for (const Side list : {Side::Installed, Side::Available}) {
    const QString& path = paths[list == Side::Installed ? 0 : 1];
    HistoryVersion v;
    v.list = list;
    // The list that is not being replaced is kept as well, so a group shows both lists as they
    // stood together. The replaced flag tells them apart, and First, KeptBefore and needsFirst
    // look only at lists that have it set.
    v.replaced = list == Side::Installed ? replacing.installed : replacing.available;
    v.absent = !host::Exists(path);
    if (!v.absent) {
      host::InputFile file;
      host::FileText bytes;
      host::FileStatus error = file.Open(path);
      if (!error) error = file.ReadAll(bytes, size_t(kMaxListFileBytes));
      // A longer file must not get into a group: its size would go into the manifest, where
      // ParseVersion refuses any "bytes" above this limit, and the whole history would then count
      // as not understood.
      if (!error && bytes.size() > size_t(kMaxListFileBytes)) {
        error = Failure(QStringLiteral("read"), path,
                        QStringLiteral("the file is longer than %1 bytes").arg(kMaxListFileBytes));
      }
      if (error) return error;
      // Name, size and kept copy are all taken before the parse below, which is given the bytes by
      // std::move. That parse only supplies the number of cars; its result is ignored, so a list
      // it finds fault with is still kept byte for byte.
      v.blob = Hex(std::string_view(bytes.data(), bytes.size())) + QStringLiteral(".txt");
      v.bytes = qint64(bytes.size());
      if (auto failed = KeepBytes(folder, v.blob, bytes, created)) return failed;
      static_cast<void>(ReadOpponentListText(
          std::move(bytes), *store,
          list == Side::Installed ? ListVariant::Installed : ListVariant::Available));
      v.cars = store->count();
    }
    group.versions.push_back(v);
  }
  return std::nullopt;
}

// The saved games at path as they stand now, kept (KeepBytes) unless there
// is no file.
host::FileStatus KeepSaves(const HistoryFolder& folder, const QString& path, HistoryGroup& group,
                           QStringList& created) {
  HistorySaves saves;
  // An empty path counts as no file. The group then still gets a saves entry with absent set,
  // which records that there were no saved games before this write.
  saves.absent = path.isEmpty() || !host::Exists(path);
  if (!saves.absent) {
    host::InputFile file;
    host::FileText bytes;
    host::FileStatus error = file.Open(path);
    if (!error) error = file.ReadAll(bytes, kMaxSavesFileBytes);
    if (!error && bytes.size() > kMaxSavesFileBytes) {
      error = Failure(QStringLiteral("read"), path,
                      QStringLiteral("the file is longer than %1 bytes").arg(kMaxSavesFileBytes));
    }
    if (error) return error;
    saves.blob = Hex(std::string_view(bytes.data(), bytes.size())) + QStringLiteral(".ars");
    saves.bytes = qint64(bytes.size());
    // A file of three whole records counts as 3. A size that is no multiple of a record counts as
    // 0 records, but its bytes are kept all the same and its true size is recorded.
    saves.records = bytes.size() % kSaveRecordBytes == 0 ? int(bytes.size() / kSaveRecordBytes) : 0;
    if (auto failed = KeepBytes(folder, saves.blob, bytes, created)) return failed;
  }
  group.saves = saves;
  return std::nullopt;
}

// The stopped run kept these versions before it stopped: the newest group
// holds what each list the write replaces holds now, and the saved games
// when it replaces them.
bool KeptBefore(const HistoryLog& log, const HistoryGroup& group) {
  if (log.groups.empty()) return false;
  const HistoryGroup& newest = log.groups.back();
  // Equal blob names mean equal bytes, so no file is read again. Suppose the killed run had
  // already renamed opponent.txt: then only available.txt still waits, the installed version is
  // not marked replaced and is skipped, and a match on available.txt alone is enough to add no
  // second group.
  for (const HistoryVersion& v : group.versions) {
    const HistoryVersion* was = newest.Version(v.list);
    if (!v.replaced) continue;
    if (!was || was->absent != v.absent || was->blob != v.blob) return false;
  }
  if (group.saves) {
    const std::optional<HistorySaves>& was = newest.saves;
    if (!was || was->absent != group.saves->absent || was->blob != group.saves->blob) return false;
  }
  return true;
}

// Adds the group; then the groups kept for good, and of the others the
// newest kKeptGroups, stay. Returns the groups dropped.
std::vector<HistoryGroup> AddGroup(HistoryLog& log, HistoryGroup group) {
  // Added in 64 bits, so that the step past the largest id cannot overflow an int. It must come
  // before the move below, which hands the group over to the log.
  log.nextId = group.id + qint64(1);
  log.groups.push_back(std::move(group));
  int others = 0;
  for (const HistoryGroup& g : log.groups) others += !log.KeptForGood(g);
  std::vector<HistoryGroup> kept;
  std::vector<HistoryGroup> dropped;
  // Groups run from oldest to newest, so the first ones not kept for good are dropped until
  // kKeptGroups of them remain; with one too many, just the oldest goes. KeptForGood compares
  // addresses, so it must be asked about elements of log.groups itself, and that vector must not
  // change during the loop. That is why survivors are gathered in kept and swapped in at the end.
  for (const HistoryGroup& g : log.groups) {
    if (!log.KeptForGood(g) && others > ListHistory::kKeptGroups) {
      --others;
      dropped.push_back(g);
      continue;
    }
    kept.push_back(g);
  }
  log.groups.swap(kept);
  return dropped;
}

// The kept files that only the dropped groups named go, unless an earlier
// history left them.
void RemoveUnneeded(const HistoryFolder& folder, const HistoryLog& log,
                    const std::vector<HistoryGroup>& dropped) {
  // The kept files a group names: its lists', and its saved games'.
  const auto blobs = [](const HistoryGroup& g) {
    QStringList names;
    for (const HistoryVersion& v : g.versions) {
      if (!v.absent) names << v.blob;
    }
    if (g.saves && !g.saves->absent) names << g.saves->blob;
    return names;
  };
  // Starts with the files of an earlier history and then adds all that the remaining groups name.
  // If a dropped group names files A and B and a remaining one names B, only A is deleted.
  QSet<QString> stay(log.foreign.begin(), log.foreign.end());
  for (const HistoryGroup& g : log.groups) {
    for (const QString& blob : blobs(g)) stay.insert(blob);
  }
  for (const HistoryGroup& g : dropped) {
    for (const QString& blob : blobs(g)) {
      if (!stay.contains(blob)) {
        static_cast<void>(folder.Remove(blob));
        // Two dropped groups may name the same file, as equal bytes share one name. Marking it
        // here stops a second attempt to delete it. A failed delete is ignored, as it only leaves
        // a file that no group names.
        stay.insert(blob);
      }
    }
  }
}

// Adds the group (AddGroup), writes the manifest, and only then removes the
// files no group needs any more.
host::FileStatus AddGroupAndWrite(const HistoryFolder& folder, HistoryLog& log,
                                  HistoryGroup group) {
  // The order matters if the run is killed on the way. Before the write the old manifest still
  // finds all its files; after it some unneeded files may be left over. Deleting first could leave
  // a manifest on disk that names missing files.
  const std::vector<HistoryGroup> dropped = AddGroup(log, std::move(group));
  const QByteArray json = ManifestBytes(log.game, log);
  if (auto error = folder.Write(QLatin1String(ListHistory::kManifestName),
                                std::string_view(json.constData(), size_t(json.size())))) {
    return error;
  }
  RemoveUnneeded(folder, log, dropped);
  return std::nullopt;
}

// The failure of a history that has given every id.
host::FileError NoIdLeft(const HistoryFolder& folder) {
  return Failure(QStringLiteral("keep the lists in"),
                 folder.PathOf(QLatin1String(ListHistory::kManifestName)),
                 QStringLiteral("every group id up to %1 has been given, so no group can be "
                                "added; move the folder %2 aside to begin a new history")
                     .arg(ListHistory::kLastId)
                     .arg(folder.path()));
}

}  // namespace

// ---- the log -------------------------------------------------------------------

const HistoryVersion* HistoryGroup::Version(Side list) const {
  for (const HistoryVersion& v : versions) {
    if (v.list == list) return &v;
  }
  return nullptr;
}

bool HistoryGroup::Replaced(Side list) const {
  const HistoryVersion* v = Version(list);
  return v && v->replaced;
}

// Groups are in rising id order, so this is the oldest group still held that replaced the list,
// and it holds the list as it was before that write. The pointer goes into groups and is good only
// until that vector changes.
const HistoryGroup* HistoryLog::First(Side list) const {
  for (const HistoryGroup& g : groups) {
    if (g.Replaced(list)) return &g;
  }
  return nullptr;
}

const HistoryGroup* HistoryLog::Oldest() const {
  return groups.empty() ? nullptr : &groups.front();
}

const HistoryGroup* HistoryLog::Find(int id) const {
  for (const HistoryGroup& g : groups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

const HistoryGroup* HistoryLog::FirstSaves() const {
  for (const HistoryGroup& g : groups) {
    if (g.saves) return &g;
  }
  return nullptr;
}

// Compares addresses, not ids, so group must be an element of this log's groups; a copy would
// never match. One group can be the first for both lists and the saved games at once, so at most
// three are held this way.
bool HistoryLog::KeptForGood(const HistoryGroup& group) const {
  return First(Side::Installed) == &group || First(Side::Available) == &group ||
         FirstSaves() == &group;
}

// ---- the game's history ----------------------------------------------------------

ListHistory::ListHistory(const QString& gameDir) {
  QString dir = gameDir;
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  const QFileInfo info(dir);
  // The canonical path resolves links and dots, so different spellings of one directory share one
  // history. It is empty for a directory that does not exist, and then the absolute path is used
  // instead.
  game_ = info.canonicalFilePath();
  if (game_.isEmpty()) game_ = info.absoluteFilePath();
  // The folder's name is the first 32 of the 64 hex digits of the path's hash. It depends on the
  // path alone, so a game moved to another directory gets a new history. Without a root folder_
  // stays empty, and Read then reports an empty log.
  key_ = Hex(game_.toUtf8().toStdString()).left(32);
  const QString root = Root();
  if (!root.isEmpty()) folder_ = root + QLatin1Char('/') + key_;
}

QString ListHistory::Root() { return HistoryRoot(); }

QString ListHistory::VersionPath(const HistoryVersion& version) const {
  return folder_ + QLatin1Char('/') + version.blob;
}

// Only looks: it creates no folder, takes no lock and sets nothing aside. A manifest that is not
// understood comes back as an error with an empty log, and stays in place until the next Keep
// deals with it.
host::FileStatus ListHistory::Read(HistoryLog& log) const {
  log = HistoryLog{};
  log.game = game_;
  if (folder_.isEmpty()) return std::nullopt;
  HistoryFolder folder(Root(), key_);
  if (auto error = folder.Open(/*create=*/false)) return error;
  bool understood = true;
  return ReadManifest(folder, log, understood);
}

host::FileStatus ListHistory::ReadVersion(const HistoryVersion& version,
                                          host::FileText& bytes) const {
  bytes.clear();
  HistoryFolder folder(Root(), key_);
  if (auto error = folder.Open(/*create=*/false)) return error;
  if (!folder.open()) {
    return Failure(QStringLiteral("read"), VersionPath(version),
                   QStringLiteral("the history's folder is gone"));
  }
  if (auto error = folder.Read(version.blob, size_t(kMaxListFileBytes), bytes)) return error;
  // The name is the hash of the bytes that were kept, so any later change to the file shows up
  // here. On this failure bytes still holds what was read, so callers must look at the status
  // before using it.
  if (Hex(std::string_view(bytes.data(), bytes.size())) + QStringLiteral(".txt") != version.blob) {
    return Failure(QStringLiteral("read"), VersionPath(version),
                   QStringLiteral("its bytes do not hash to its name: it was changed or cut "
                                  "short since it was kept"));
  }
  return std::nullopt;
}

QString ListHistory::SavesPath(const HistorySaves& saves) const {
  return folder_ + QLatin1Char('/') + saves.blob;
}

host::FileStatus ListHistory::ReadSaves(const HistorySaves& saves, host::FileText& bytes) const {
  bytes.clear();
  HistoryFolder folder(Root(), key_);
  if (auto error = folder.Open(/*create=*/false)) return error;
  if (!folder.open()) {
    return Failure(QStringLiteral("read"), SavesPath(saves),
                   QStringLiteral("the history's folder is gone"));
  }
  if (auto error = folder.Read(saves.blob, kMaxSavesFileBytes, bytes)) return error;
  if (Hex(std::string_view(bytes.data(), bytes.size())) + QStringLiteral(".ars") != saves.blob) {
    return Failure(QStringLiteral("read"), SavesPath(saves),
                   QStringLiteral("its bytes do not hash to its name: it was changed or cut "
                                  "short since it was kept"));
  }
  return std::nullopt;
}

HistoryKeep ListHistory::Keep(const QString& installedPath, const QString& availablePath,
                              HistoryLists replacing, bool rolledForward,
                              const QString& savesPath) const {
  HistoryKeep result;
  if (!replacing.installed && !replacing.available && !replacing.saves) return result;
  // A write a killed run began is finished whatever happens here.
  const auto fail = [&](const host::FileError& error, bool refuse) {
    result.error = error;
    // A refusal stops the commit before it writes anything. When a killed run's commit is being
    // finished some files may be in place already, so the failure is reported but never refuses.
    result.refused = refuse && !rolledForward;
    return result;
  };
  // Until the manifest is read, nothing shows that the first versions are
  // kept.
  HistoryFolder folder(Root(), key_);
  if (auto error = folder.Open(/*create=*/true)) return fail(*error, true);
  // The window and velk-cli may keep one game's lists at the same moment:
  // one at a time reads and rewrites the manifest.
  host::GameLock lock;
  if (auto error = folder.Lock(lock)) return fail(*error, true);
  // Done only once the lock is held, so that the temporaries of another run that is writing under
  // the same lock are not taken for leftovers.
  folder.RemoveStaleTemporaries();
  HistoryLog log;
  log.game = game_;
  if (auto error = ReadOrSetAside(folder, log, result.setAside)) return fail(*error, true);
  // A nextId of kLastId + 1 is a valid manifest value, so a full history can still be read; it is
  // refused only here, where a new id is needed.
  if (log.nextId > kLastId) return fail(NoIdLeft(folder), true);
  // Worked out before the new group joins the log, since First would find that group afterwards.
  // If a list being replaced has no kept version yet, a failure below refuses the commit, as its
  // first version would be lost. Otherwise the failure is only reported and the commit goes on.
  const bool needsFirst = (replacing.installed && !log.First(Side::Installed)) ||
                          (replacing.available && !log.First(Side::Available));

  HistoryGroup group;
  group.id = int(log.nextId);
  group.time = QDateTime::currentDateTimeUtc();
  group.program = ProgramName();
  QStringList created;
  const QString paths[2] = {installedPath, availablePath};
  host::FileStatus error = KeepVersions(folder, paths, replacing, group, created);
  if (!error && replacing.saves) error = KeepSaves(folder, savesPath, group, created);
  // Asked only when finishing a killed run's commit, which may have been stopped after its own
  // Keep had succeeded. In a normal commit a group is added even if its contents equal the newest
  // one's.
  if (!error && rolledForward && KeptBefore(log, group)) return result;
  if (!error) error = AddGroupAndWrite(folder, log, std::move(group));
  if (error) {
    // No kept file is left that no manifest names.
    for (const QString& name : created) static_cast<void>(folder.Remove(name));
    return fail(*error, needsFirst);
  }
  return result;
}

// ---- the commit's call -----------------------------------------------------------

HistoryKeep KeepListsBeforeCommit(const QString& dataDir, const QStringList& targets,
                                  bool rolledForward, HistoryUse use) {
  if (use == HistoryUse::Skip) return HistoryKeep{};
  // Without the final slashes the last part of the path is the directory's own name. For
  // "/g/data/" this leaves "/g/data", from which "/g/" is cut below as the game's directory.
  QString dir = dataDir;
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  HistoryLists replacing;
  QString installedPath;
  QString availablePath;
  QString savesPath;
  // Backups such as opponent.old match none of the names and are passed over, so a commit that
  // touches only backups adds no group. Letter case is ignored, and the path is kept as the target
  // spells it.
  for (const QString& target : targets) {
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.compare(ListFileName(Side::Installed), Qt::CaseInsensitive) == 0) {
      replacing.installed = true;
      installedPath = target;
    } else if (name.compare(ListFileName(Side::Available), Qt::CaseInsensitive) == 0) {
      replacing.available = true;
      availablePath = target;
    } else if (name.compare(QLatin1String("savedgames.ars"), Qt::CaseInsensitive) == 0) {
      replacing.saves = true;
      savesPath = target;
    }
  }
  if (!replacing.installed && !replacing.available && !replacing.saves) return HistoryKeep{};
  // A list that is not a target still needs a path, because Keep stores both lists in every group.
  // The saved games need none: Keep looks at them only when they are being replaced.
  if (installedPath.isEmpty()) {
    installedPath = host::ResolvePath(dir + QLatin1Char('/') + ListFileName(Side::Installed));
  }
  if (availablePath.isEmpty()) {
    availablePath = host::ResolvePath(dir + QLatin1Char('/') + ListFileName(Side::Available));
  }
  // The data directory's name is the game directory's followed by "data".
  ListHistory history(dir.left(dir.lastIndexOf(QLatin1Char('/')) + 1));
  return history.Keep(installedPath, availablePath, replacing, rolledForward, savesPath);
}

// ---- putting a version back ------------------------------------------------------

std::string RestoredListBytes(std::string_view kept) {
  // An empty list stays empty and gets no end line. Otherwise the kept bytes are returned
  // untouched when their last line is already the end line, and are only ever added to, never
  // altered.
  std::string bytes(kept);
  if (bytes.empty()) return bytes;
  // The last line that holds anything, without its line end and the blanks
  // the game drops before it.
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n')) --end;
  size_t start = end;
  while (start > 0 && bytes[start - 1] != '\r' && bytes[start - 1] != '\n') --start;
  // Only blanks in front are skipped, so an end line with blanks after it does not match and
  // another is added. A last line of nothing but blanks becomes empty here and gets an end line
  // too.
  std::string_view last(bytes.data() + start, end - start);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  if (last == kListEnd) return bytes;
  // A kept file cut off in mid line is closed first, so that the end line does not run on from its
  // last car. "x" becomes "x", a line end, the end line and a line end; "x" with its line end gets
  // only the last two.
  if (bytes.back() != '\n' && bytes.back() != '\r') bytes += "\r\n";
  bytes += kListEnd;
  bytes += "\r\n";
  return bytes;
}

// ---- comparing versions ------------------------------------------------------------

ListDifference CompareLists(const CarStore& from, const CarStore& to) {
  // Each car as its eleven fields; a list may hold a car twice.
  const auto key = [](CarView car) {
    std::string k;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) {
      k.append(car.field(f));
      // The separator keeps fields apart: "ab" and "c" give another key than "a" and "bc", which
      // would be equal if simply joined.
      k.push_back('\n');
    }
    return k;
  };
  std::unordered_map<std::string, int> count;
  // Counts how often each car occurs, so order plays no part. Going from A, A, B to A, C, one A is
  // matched, C counts as added, and the A and the B left over make removed 2. A car with one
  // changed field therefore counts once as added and once as removed.
  for (int i = 0; i < from.count(); ++i) ++count[key(from.slot(i))];
  ListDifference d;
  for (int i = 0; i < to.count(); ++i) {
    auto it = count.find(key(to.slot(i)));
    // The count falls to zero once every copy in from is matched, so a further copy in to counts
    // as added although its key is in the map.
    if (it != count.end() && it->second > 0) {
      --it->second;
    } else {
      ++d.added;
    }
  }
  for (const auto& [k, n] : count) d.removed += n;
  return d;
}

}  // namespace velk
