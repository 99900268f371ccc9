#include "session/ListHistory.h"

#include "cars/OpponentListFile.h"
#include "files/GameLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <memory>
#include <string>
#include <unordered_map>

namespace velk {
namespace {

constexpr int kFormat = 1;
// A manifest is small: a few hundred bytes a group.
constexpr size_t kMaxManifestBytes = size_t(16) << 20;

const char* ListKey(Side list) { return list == Side::Installed ? "installed" : "available"; }

QString ListFileName(Side list) {
  return list == Side::Installed ? QStringLiteral("opponent.txt") : QStringLiteral("available.txt");
}

QString Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The kept files' names: the hash of their bytes, and ".txt".
bool IsBlobName(const QString& name) {
  if (name.size() != 64 + 4 || !name.endsWith(QLatin1String(".txt"))) return false;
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

QJsonObject ToJson(const HistoryVersion& v) {
  QJsonObject o;
  o.insert(QStringLiteral("list"), QLatin1String(ListKey(v.list)));
  o.insert(QStringLiteral("file"), QStringLiteral("data/") + ListFileName(v.list));
  o.insert(QStringLiteral("replaced"), v.replaced);
  o.insert(QStringLiteral("absent"), v.absent);
  if (!v.absent) {
    o.insert(QStringLiteral("blob"), v.blob);
    o.insert(QStringLiteral("cars"), v.cars);
    o.insert(QStringLiteral("bytes"), double(v.bytes));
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
  return o;
}

bool FromJson(const QJsonObject& o, HistoryVersion& v) {
  const QString list = o.value(QStringLiteral("list")).toString();
  if (list == QLatin1String("installed")) {
    v.list = Side::Installed;
  } else if (list == QLatin1String("available")) {
    v.list = Side::Available;
  } else {
    return false;
  }
  v.replaced = o.value(QStringLiteral("replaced")).toBool();
  v.absent = o.value(QStringLiteral("absent")).toBool();
  if (v.absent) return true;
  v.blob = o.value(QStringLiteral("blob")).toString();
  v.cars = o.value(QStringLiteral("cars")).toInt();
  v.bytes = qint64(o.value(QStringLiteral("bytes")).toDouble());
  // A name that is not one of ours is never opened.
  return IsBlobName(v.blob);
}

bool FromJson(const QJsonObject& o, HistoryGroup& g) {
  g.id = o.value(QStringLiteral("id")).toInt();
  g.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
  g.program = o.value(QStringLiteral("program")).toString();
  if (g.id <= 0) return false;
  for (const QJsonValue& value : o.value(QStringLiteral("versions")).toArray()) {
    HistoryVersion v;
    if (!FromJson(value.toObject(), v)) return false;
    g.versions.push_back(v);
  }
  return true;
}

// Reads a whole file of at most limit bytes.
host::FileStatus ReadWhole(const QString& path, size_t limit, host::FileText& out) {
  host::InputFile file;
  if (auto error = file.Open(path)) return error;
  if (auto error = file.ReadAll(out, limit)) return error;
  if (out.size() > limit) {
    return Failure(QStringLiteral("read"), path,
                   QStringLiteral("the file is longer than %1 bytes").arg(limit));
  }
  return std::nullopt;
}

// Writes bytes to a file that is replaced whole: temporary file, flush,
// rename.
host::FileStatus WriteWhole(const QString& path, std::string_view bytes,
                            host::WriteMode mode = host::WriteMode::Replace) {
  host::TextWriter writer;
  if (auto error = writer.Open(path, mode)) return error;
  writer.Write(bytes);
  return writer.Commit();
}

QString WithoutSlash(QString dir) {
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  return dir;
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

bool HistoryLog::KeptForGood(const HistoryGroup& group) const {
  return First(Side::Installed) == &group || First(Side::Available) == &group;
}

// ---- the game's history ----------------------------------------------------------

ListHistory::ListHistory(const QString& gameDir) {
  const QFileInfo info(WithoutSlash(gameDir));
  game_ = info.canonicalFilePath();
  if (game_.isEmpty()) game_ = info.absoluteFilePath();
  const QString root = Root();
  if (!root.isEmpty()) folder_ = root + QLatin1Char('/') + Hex(game_.toUtf8()).left(32);
}

QString ListHistory::Root() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return data.isEmpty() ? QString() : data + QStringLiteral("/velk/history");
}

QString ListHistory::VersionPath(const HistoryVersion& version) const {
  return folder_ + QLatin1Char('/') + version.blob;
}

host::FileStatus ListHistory::Read(HistoryLog& log) const {
  log = HistoryLog{};
  log.game = game_;
  if (folder_.isEmpty()) return std::nullopt;
  const QString path = folder_ + QLatin1Char('/') + QLatin1String(kManifestName);
  if (!host::ExistsAsSpelled(path)) return std::nullopt;
  host::FileText text;
  if (auto error = ReadWhole(path, kMaxManifestBytes, text)) return error;
  QJsonParseError parse;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &parse);
  const QJsonObject top = doc.object();
  const QString notOurs = QStringLiteral("it is not a manifest of VELK's history");
  if (parse.error != QJsonParseError::NoError) {
    return Failure(
        QStringLiteral("read"), path,
        notOurs + QStringLiteral(" (%1 at byte %2)").arg(parse.errorString()).arg(parse.offset));
  }
  if (top.value(QStringLiteral("format")).toInt() != kFormat) {
    return Failure(QStringLiteral("read"), path, notOurs);
  }
  log.nextId = top.value(QStringLiteral("nextId")).toInt(1);
  for (const QJsonValue& value : top.value(QStringLiteral("groups")).toArray()) {
    HistoryGroup g;
    if (!FromJson(value.toObject(), g)) return Failure(QStringLiteral("read"), path, notOurs);
    if (g.id >= log.nextId) log.nextId = g.id + 1;
    log.groups.push_back(g);
  }
  return std::nullopt;
}

host::FileStatus ListHistory::Keep(const QString& installedPath, const QString& availablePath,
                                   HistoryLists replacing, bool rolledForward) {
  if (!replacing.installed && !replacing.available) return std::nullopt;
  if (folder_.isEmpty()) {
    return Failure(QStringLiteral("keep the lists of"), game_,
                   QStringLiteral("the system names no data directory (HOME is not set)"));
  }
  if (!QDir().mkpath(folder_)) {
    const int err = errno;
    return Failure(QStringLiteral("create"), folder_,
                   err ? host::SystemReason(err) : QStringLiteral("the folder cannot be made"));
  }
  // The window and velk-cli may keep one game's lists at the same moment:
  // one at a time reads and rewrites the manifest.
  host::GameLock lock;
  if (auto error = lock.Acquire(folder_)) return error;
  // What a killed run was writing here goes.
  host::RemoveStaleTemporaries(folder_);
  HistoryLog log;
  if (auto error = Read(log)) return error;

  HistoryGroup group;
  group.id = log.nextId;
  group.time = QDateTime::currentDateTimeUtc();
  group.program = ProgramName();
  auto store = std::make_unique<CarStore>();
  for (const Side list : {Side::Installed, Side::Available}) {
    const QString& path = list == Side::Installed ? installedPath : availablePath;
    HistoryVersion v;
    v.list = list;
    v.replaced = list == Side::Installed ? replacing.installed : replacing.available;
    v.absent = !host::Exists(path);
    if (!v.absent) {
      host::FileText bytes;
      if (auto error = ReadWhole(path, size_t(kMaxListFileBytes), bytes)) return error;
      const QByteArray view = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
      v.blob = Hex(view) + QStringLiteral(".txt");
      v.bytes = qint64(bytes.size());
      const QString blobPath = VersionPath(v);
      // Equal bytes are kept once.
      if (!host::ExistsAsSpelled(blobPath)) {
        if (auto error = WriteWhole(blobPath, std::string_view(bytes.data(), bytes.size()),
                                    host::WriteMode::CreateNew)) {
          if (!host::ExistsAsSpelled(blobPath)) return error;
        }
      }
      const ListReadReport read = ReadOpponentList(
          blobPath, *store,
          list == Side::Installed ? ListVariant::Installed : ListVariant::Available);
      if (read.error) return read.error;
      v.cars = store->count();
    }
    group.versions.push_back(v);
  }

  if (rolledForward && !log.groups.empty()) {
    // The stopped run kept these versions before it stopped.
    const HistoryGroup& newest = log.groups.back();
    bool kept = true;
    for (const HistoryVersion& v : group.versions) {
      const HistoryVersion* was = newest.Version(v.list);
      if (!v.replaced) continue;
      if (!was || was->absent != v.absent || was->blob != v.blob) kept = false;
    }
    if (kept) return std::nullopt;
  }

  log.groups.push_back(group);
  log.nextId = group.id + 1;

  // The groups kept for good, and of the others the newest kKeptGroups.
  int others = 0;
  for (const HistoryGroup& g : log.groups) others += !log.KeptForGood(g);
  std::vector<HistoryGroup> kept;
  for (const HistoryGroup& g : log.groups) {
    if (!log.KeptForGood(g) && others > kKeptGroups) {
      --others;
      continue;
    }
    kept.push_back(g);
  }
  log.groups.swap(kept);

  QJsonObject top;
  top.insert(QStringLiteral("format"), kFormat);
  top.insert(QStringLiteral("game"), game_);
  top.insert(QStringLiteral("nextId"), log.nextId);
  QJsonArray groups;
  for (const HistoryGroup& g : log.groups) groups.append(ToJson(g));
  top.insert(QStringLiteral("groups"), groups);
  const QByteArray json = QJsonDocument(top).toJson(QJsonDocument::Indented);
  if (auto error = WriteWhole(folder_ + QLatin1Char('/') + QLatin1String(kManifestName),
                              std::string_view(json.constData(), size_t(json.size())))) {
    return error;
  }

  // The kept files that no group names any more go.
  QSet<QString> used;
  for (const HistoryGroup& g : log.groups) {
    for (const HistoryVersion& v : g.versions) {
      if (!v.absent) used.insert(v.blob);
    }
  }
  for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden)) {
    if (IsBlobName(name) && !used.contains(name)) {
      static_cast<void>(host::DeleteFile(folder_ + QLatin1Char('/') + name));
    }
  }
  return std::nullopt;
}

// ---- the commit's call -----------------------------------------------------------

host::FileStatus KeepListsBeforeCommit(const QString& dataDir, const QStringList& targets,
                                       bool rolledForward) {
  const QString dir = WithoutSlash(dataDir);
  HistoryLists replacing;
  QString installedPath;
  QString availablePath;
  for (const QString& target : targets) {
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.compare(ListFileName(Side::Installed), Qt::CaseInsensitive) == 0) {
      replacing.installed = true;
      installedPath = target;
    } else if (name.compare(ListFileName(Side::Available), Qt::CaseInsensitive) == 0) {
      replacing.available = true;
      availablePath = target;
    }
  }
  if (!replacing.installed && !replacing.available) return std::nullopt;
  if (installedPath.isEmpty()) {
    installedPath = host::ResolvePath(dir + QLatin1Char('/') + ListFileName(Side::Installed));
  }
  if (availablePath.isEmpty()) {
    availablePath = host::ResolvePath(dir + QLatin1Char('/') + ListFileName(Side::Available));
  }
  // The data directory's name is the game directory's followed by "data".
  ListHistory history(dir.left(dir.lastIndexOf(QLatin1Char('/')) + 1));
  return history.Keep(installedPath, availablePath, replacing, rolledForward);
}

// ---- putting a version back ------------------------------------------------------

std::string RestoredListBytes(std::string_view kept) {
  std::string bytes(kept);
  if (bytes.empty()) return bytes;
  // The last line that holds anything, without its line end and the blanks
  // the game drops before it.
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n')) --end;
  size_t start = end;
  while (start > 0 && bytes[start - 1] != '\r' && bytes[start - 1] != '\n') --start;
  std::string_view last(bytes.data() + start, end - start);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  if (last == kListEnd) return bytes;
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
      k.push_back('\n');
    }
    return k;
  };
  std::unordered_map<std::string, int> count;
  for (int i = 0; i < from.count(); ++i) ++count[key(from.slot(i))];
  ListDifference d;
  for (int i = 0; i < to.count(); ++i) {
    auto it = count.find(key(to.slot(i)));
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
