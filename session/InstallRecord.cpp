/*
 * Keeps one game's install records as JSON files and, beside them, the bytes that installs
 * replaced, filed under their SHA-256. The constructor derives the folder from the game; with no
 * data directory that name stays empty and CheckFolder turns operations away. Reading goes through
 * CheckFolder, ReadWhole and FromJson; writing goes through MakeFolder, ToJson and a writer that
 * has to be committed. Records and kept bytes are tied together only by hash: Keep files the
 * bytes, a record's replaced list names them, and Remove drops those that no remaining record
 * names. State lives on disk, so each call looks at the folder afresh.
 */
#include "session/InstallRecord.h"

#include "session/ListHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <nettle/sha2.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace velk {
namespace {

// Written into each record and compared on reading; a record with another number, or with none
// (which reads as 0), is refused whole.
constexpr int kFormat = 1;
// A record names at most some tens of thousands of files.
constexpr size_t kMaxRecordBytes = size_t(64) << 20;

host::FileError Failure(const QString& operation, const QString& path, const QString& reason) {
  return host::FileError{operation, path, reason};
}

// Shared wording for the cases where Kind does not answer 1, so it has to cover a link, a wrong
// type and a path that could not be examined.
QString NotALink(const QString& path) {
  return QStringLiteral("%1 is a link, or not what VELK keeps there").arg(path);
}

// What stands at exactly path: 0 nothing, 1 what is wanted, -1 anything
// else (a link among them).
int Kind(const QString& path, bool folder) {
  // lstat looks at the link itself where stat would look at its target, so a link is neither
  // S_ISDIR nor S_ISREG and gives -1. Only ENOENT counts as nothing there: a failure such as
  // EACCES also gives -1, so that a path that can't be examined isn't taken for a free one.
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT ? 0 : -1;
  return (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) ? 1 : -1;
}

QString ProgramName() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("VELK");
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

// Upper-case digits do not pass, which matches what ContentHash::Hex produces; the kept files'
// names are built from these strings, so one spelling per hash is needed.
bool IsHash(const QString& s) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return hex.match(s).hasMatch();
}

// A car's fields are the file's bytes; each byte is kept as the character
// of that number, so that any byte goes through JSON unchanged.
QJsonArray CarToJson(const CarRecord& car) {
  QJsonArray fields;
  // Latin-1 maps byte n to character n: byte 0xE9 becomes U+00E9 here, and CarFromJson turns it
  // back into 0xE9. Decoding as UTF-8 would lose bytes that aren't valid UTF-8.
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    fields.append(QString::fromLatin1(car.field(f).data(), qsizetype(car.field(f).size())));
  }
  return fields;
}

bool CarFromJson(const QJsonArray& fields, CarRecord& car) {
  // The field count must match exactly, since the fields have no names and are told apart by
  // position alone.
  if (fields.size() != CarRecord::kFieldCount) return false;
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    const QString text = fields[f].toString();
    for (const QChar c : text) {
      // toLatin1 can't represent a character above 0xff and would put another in its place, so
      // such a record is refused instead of yielding altered bytes.
      if (c.unicode() > 0xff) return false;
    }
    car.field(f) = text.toLatin1().toStdString();
  }
  return true;
}

QJsonObject FileToJson(const RecordedFile& f, bool replaced) {
  QJsonObject o;
  o.insert(QStringLiteral("path"), f.path);
  o.insert(QStringLiteral("sha256"), f.sha256);
  // JSON numbers are doubles, which hold integers exactly up to 2^53, far above a real file's
  // length.
  o.insert(QStringLiteral("bytes"), double(f.bytes));
  if (replaced) {
    o.insert(QStringLiteral("oldSha256"), f.oldSha256);
    o.insert(QStringLiteral("oldBytes"), double(f.oldBytes));
  }
  return o;
}

// A missing key reads as an empty string or 0. The path and the hashes are therefore tested, and
// an entry without them fails the whole record; the lengths are taken as they come.
bool FileFromJson(const QJsonObject& o, bool replaced, RecordedFile& f) {
  f.path = o.value(QStringLiteral("path")).toString();
  f.sha256 = o.value(QStringLiteral("sha256")).toString();
  f.bytes = int64_t(o.value(QStringLiteral("bytes")).toDouble());
  if (replaced) {
    f.oldSha256 = o.value(QStringLiteral("oldSha256")).toString();
    f.oldBytes = int64_t(o.value(QStringLiteral("oldBytes")).toDouble());
    if (!IsHash(f.oldSha256)) return false;
  }
  return !f.path.isEmpty() && IsHash(f.sha256);
}

// The order is shared with ListOf, and index 2 is the list whose entries carry the old hash and
// length. ToJson and FromJson both test i == 2 for that, so a change here has to be made in all of
// them.
const char* const kLists[] = {"written", "found", "replaced"};

std::vector<RecordedFile>& ListOf(InstallRecord& r, int i) {
  return i == 0 ? r.written : i == 1 ? r.found : r.replaced;
}

// Takes its own copy because ListOf hands out a non-const reference, which a const record could
// not give.
QByteArray ToJson(InstallRecord record) {
  QJsonObject top;
  top.insert(QStringLiteral("format"), kFormat);
  top.insert(QStringLiteral("id"), record.id);
  top.insert(QStringLiteral("token"), record.token);
  top.insert(QStringLiteral("time"), record.time.toString(Qt::ISODateWithMs));
  top.insert(QStringLiteral("program"), record.program);
  top.insert(QStringLiteral("archive"), record.archive);
  if (record.unpacked) top.insert(QStringLiteral("unpacked"), true);
  QJsonArray cars;
  for (const CarRecord& car : record.cars) cars.append(CarToJson(car));
  top.insert(QStringLiteral("cars"), cars);
  for (int i = 0; i < 3; ++i) {
    QJsonArray files;
    for (const RecordedFile& f : ListOf(record, i)) files.append(FileToJson(f, i == 2));
    top.insert(QLatin1String(kLists[i]), files);
  }
  top.insert(QStringLiteral("madeFolders"), QJsonArray::fromStringList(record.madeFolders));
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The record is reset once the format is accepted and then filled step by step, so after a false
// result its contents must not be used. Absent lists read as empty and an absent "unpacked" as
// false; the id must be positive and the token non-empty.
bool FromJson(const QByteArray& json, InstallRecord& record) {
  QJsonParseError parse;
  const QJsonObject top = QJsonDocument::fromJson(json, &parse).object();
  if (parse.error != QJsonParseError::NoError ||
      top.value(QStringLiteral("format")).toInt() != kFormat) {
    return false;
  }
  record = InstallRecord{};
  record.id = top.value(QStringLiteral("id")).toInt();
  record.token = top.value(QStringLiteral("token")).toString();
  record.time = QDateTime::fromString(top.value(QStringLiteral("time")).toString(),
                                      Qt::ISODateWithMs);
  record.program = top.value(QStringLiteral("program")).toString();
  record.archive = top.value(QStringLiteral("archive")).toString();
  record.unpacked = top.value(QStringLiteral("unpacked")).toBool();
  for (const QJsonValue& v : top.value(QStringLiteral("cars")).toArray()) {
    CarRecord car;
    if (!CarFromJson(v.toArray(), car)) return false;
    record.cars.push_back(car);
  }
  for (int i = 0; i < 3; ++i) {
    for (const QJsonValue& v : top.value(QLatin1String(kLists[i])).toArray()) {
      RecordedFile f;
      if (!FileFromJson(v.toObject(), i == 2, f)) return false;
      ListOf(record, i).push_back(f);
    }
  }
  for (const QJsonValue& v : top.value(QStringLiteral("madeFolders")).toArray()) {
    record.madeFolders << v.toString();
  }
  return record.id > 0 && !record.token.isEmpty();
}

host::FileStatus ReadWhole(const QString& path, size_t limit, host::FileText& out) {
  // Looked at before opening, so that a link or a folder standing at the path is turned down with
  // a clear reason.
  if (Kind(path, false) != 1) return Failure(QStringLiteral("read"), path, NotALink(path));
  host::InputFile file;
  if (auto error = file.Open(path)) return error;
  if (auto error = file.ReadAll(out, limit)) return error;
  if (out.size() > limit) {
    return Failure(QStringLiteral("read"), path,
                   QStringLiteral("the file is longer than %1 bytes").arg(limit));
  }
  return std::nullopt;
}

// The id in a record's file name, or 0 for any other name. A leading zero is not accepted, so
// RecordPath(id) gives back the very name that was parsed: "install-12.json" is 12,
// "install-012.json" is 0. Nine digits at most keep the number within an int.
int IdOfName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^install-([1-9][0-9]{0,8})\\.json$"));
  const QRegularExpressionMatch m = pattern.match(name);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

// ---- hashes ----------------------------------------------------------------------

struct ContentHash::Impl {
  sha256_ctx context;
};

ContentHash::ContentHash() : impl_(std::make_unique<Impl>()) { sha256_init(&impl_->context); }

// Defined here, where Impl is complete: unique_ptr needs the full type to delete it, and the
// header only declares it.
ContentHash::~ContentHash() = default;

void ContentHash::Add(std::string_view bytes) {
  sha256_update(&impl_->context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
}

QString ContentHash::Hex() {
  uint8_t digest[SHA256_DIGEST_SIZE];
  // nettle resets the context while writing the digest, so a second Hex with no Add between would
  // give the hash of no bytes at all.
  sha256_digest(&impl_->context, SHA256_DIGEST_SIZE, digest);
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(digest), SHA256_DIGEST_SIZE).toHex());
}

// The length is counted from the blocks actually hashed, not asked of the file system, so hash and
// length describe the same bytes. An empty file gives 0 and the hash of no bytes. After a failure
// digest may hold a partial count and must not be used.
host::FileStatus HashFile(const QString& path, FileDigest& digest) {
  if (Kind(path, false) != 1) return Failure(QStringLiteral("read"), path, NotALink(path));
  host::InputFile file;
  if (auto error = file.Open(path)) return error;
  ContentHash hash;
  std::vector<char> block(size_t(1) << 16);
  digest.bytes = 0;
  for (;;) {
    size_t got = 0;
    if (auto error = file.Read(block.data(), block.size(), got)) return error;
    if (got == 0) break;
    hash.Add(std::string_view(block.data(), got));
    digest.bytes += int64_t(got);
  }
  digest.sha256 = hash.Hex();
  return std::nullopt;
}

// ---- the records ------------------------------------------------------------------

bool InstallRecord::Holds(const QString& path) const {
  for (const auto* list : {&written, &found, &replaced}) {
    for (const RecordedFile& f : *list) {
      // Letter case is ignored, so "DATA/CARS/eagle9/EAGLE9.TXT" finds the entry
      // "data/cars/EAGLE9/EAGLE9.TXT".
      if (f.path.compare(path, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

InstallRecords::InstallRecords(const QString& gameDir) {
  // The history's folder of the game is named by the game's hash.
  const ListHistory history(gameDir);
  game_ = history.game();
  const QString root = Root();
  // Without both parts folder_ stays empty. RecordPath would then give a name directly under "/",
  // which is why CheckFolder has to refuse an empty folder first.
  if (!root.isEmpty() && !history.folder().isEmpty()) {
    folder_ = root + QLatin1Char('/') + QFileInfo(history.folder()).fileName();
  }
}

QString InstallRecords::Root() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return data.isEmpty() ? QString() : data + QStringLiteral("/velk/installs");
}

QString InstallRecords::RecordPath(int id) const {
  return folder_ + QStringLiteral("/install-%1.json").arg(id);
}

QString InstallRecords::KeptPath(const QString& sha256) const {
  return folder_ + QLatin1Char('/') + sha256 + QStringLiteral(".bin");
}

host::FileStatus InstallRecords::CheckFolder() const {
  if (folder_.isEmpty()) {
    return Failure(QStringLiteral("keep the installs of"), game_,
                   QStringLiteral("the system names no data directory (HOME is not set)"));
  }
  // Kind gives 0 for a missing folder, which passes; only -1 is refused. Root is looked at as
  // well, since a link there would lead every game's folder elsewhere.
  for (const QString& dir : {Root(), folder_}) {
    if (Kind(dir, true) < 0) return Failure(QStringLiteral("open"), dir, NotALink(dir));
  }
  return std::nullopt;
}

host::FileStatus InstallRecords::MakeFolder() {
  if (auto error = CheckFolder()) return error;
  const QString velk = QFileInfo(Root()).path();
  if (!QDir().mkpath(velk)) {
    return Failure(QStringLiteral("create"), velk, host::SystemReason(errno ? errno : EIO));
  }
  for (const QString& dir : {Root(), folder_}) {
    // One level at a time with mode 0700, so that other users can't look into the records. EEXIST
    // is no failure, but it is also what mkdir reports when a link or a file stands there; the
    // CheckFolder that follows tells those apart.
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
      return Failure(QStringLiteral("create"), dir, host::SystemReason(errno));
    }
  }
  return CheckFolder();
}

host::FileStatus InstallRecords::List(std::vector<InstallRecord>& records) const {
  records.clear();
  if (auto error = CheckFolder()) return error;
  if (Kind(folder_, true) == 0) return std::nullopt;
  std::vector<int> ids;
  // QDir::System also lists dangling links, so one named like a record is not passed over: Read
  // then refuses it and the listing fails.
  for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::System)) {
    if (const int id = IdOfName(name)) ids.push_back(id);
  }
  // Sorted as numbers, since by name "install-10.json" would come before "install-2.json".
  std::sort(ids.begin(), ids.end());
  for (int id : ids) {
    InstallRecord record;
    // One unreadable record fails the whole listing. Remove relies on this: it must not judge
    // which kept bytes are unused from an incomplete list.
    if (auto error = Read(id, record)) return error;
    records.push_back(record);
  }
  return std::nullopt;
}

host::FileStatus InstallRecords::Read(int id, InstallRecord& record) const {
  if (auto error = CheckFolder()) return error;
  const QString path = RecordPath(id);
  host::FileText text;
  if (auto error = ReadWhole(path, kMaxRecordBytes, text)) return error;
  // The id inside must agree with the file's name, so a record copied or renamed to another number
  // is refused.
  if (!FromJson(QByteArray(text.data(), qsizetype(text.size())), record) || record.id != id) {
    return Failure(QStringLiteral("read"), path,
                   QStringLiteral("it is not a record of an install by VELK"));
  }
  return std::nullopt;
}

host::FileStatus InstallRecords::NewId(int& id) {
  if (auto error = MakeFolder()) return error;
  id = 1;
  for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::System)) {
    // One above the highest id, leaving gaps unfilled: with records 1, 2 and 5 the answer is 6.
    // Nothing is reserved, so the number counts as taken only once Write has made the file.
    id = std::max(id, IdOfName(name) + 1);
  }
  return std::nullopt;
}

host::FileStatus InstallRecords::Write(const InstallRecord& record) {
  // CreateNew is what protects a record that got the same id from another run in the meantime.
  return Save(record, host::WriteMode::CreateNew);
}

host::FileStatus InstallRecords::Update(const InstallRecord& record) {
  if (Kind(RecordPath(record.id), false) != 1) {
    return Failure(QStringLiteral("write"), RecordPath(record.id), NotALink(RecordPath(record.id)));
  }
  return Save(record, host::WriteMode::Replace);
}

host::FileStatus InstallRecords::Save(const InstallRecord& record, host::WriteMode mode) {
  if (auto error = MakeFolder()) return error;
  host::RemoveStaleTemporaries(folder_);
  InstallRecord stamped = record;
  // Filled in only where missing, so that an Update of a record read from disk keeps the time and
  // program of its install.
  if (!stamped.time.isValid()) stamped.time = QDateTime::currentDateTimeUtc();
  if (stamped.program.isEmpty()) stamped.program = ProgramName();
  const QByteArray json = ToJson(stamped);
  host::TextWriter writer;
  if (auto error = writer.Open(RecordPath(record.id), mode)) return error;
  writer.Write(std::string_view(json.constData(), size_t(json.size())));
  // The write above reports nothing here; Commit is the step whose failure ends the save. The
  // folder is synced after it, once the record's name is in place.
  if (auto error = writer.Commit()) return error;
  return host::SyncDirectory(folder_);
}

host::FileStatus InstallRecords::Remove(int id) {
  if (auto error = CheckFolder()) return error;
  // The record goes first, so that List below no longer counts its hashes as used. If List then
  // fails, no kept bytes are deleted.
  if (auto error = host::DeleteFile(RecordPath(id))) return error;
  // The kept bytes that no record names go.
  std::vector<InstallRecord> records;
  if (auto error = List(records)) return error;
  QSet<QString> used;
  for (const InstallRecord& r : records) {
    // Equal bytes are kept once and may serve several records: if installs 3 and 4 both replaced a
    // file with the same contents, removing 3 leaves the kept file for 4.
    for (const RecordedFile& f : r.replaced) used.insert(f.oldSha256 + QStringLiteral(".bin"));
  }
  for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::System)) {
    // Only names of the form hash plus ".bin" are candidates (chopped(4) takes off the ".bin"), so
    // anything else in the folder stays.
    if (name.endsWith(QLatin1String(".bin")) && IsHash(name.chopped(4)) && !used.contains(name)) {
      // A failure here is ignored on purpose: the record is already gone, and a leftover file is
      // tried again at the next Remove.
      static_cast<void>(host::DeleteFile(folder_ + QLatin1Char('/') + name));
    }
  }
  return host::SyncDirectory(folder_);
}

host::FileStatus InstallRecords::Keep(const QString& path, FileDigest& digest) {
  if (auto error = MakeFolder()) return error;
  if (auto error = HashFile(path, digest)) return error;
  const QString kept = KeptPath(digest.sha256);
  const int there = Kind(kept, false);
  if (there < 0) return Failure(QStringLiteral("create"), kept, NotALink(kept));
  if (there == 1) {
    FileDigest keptDigest;
    // A kept file is trusted for its contents, not its name. If it can't be read or its hash
    // differs, the code goes on and puts a fresh copy in its place.
    if (!HashFile(kept, keptDigest) && keptDigest.sha256 == digest.sha256) return std::nullopt;
  }
  host::PreparedFile prepared;
  if (auto error = host::PrepareCopy(path, kept, prepared)) return error;
  FileDigest copied;
  // The copy is hashed again because the source may change between the first hash and the copying;
  // otherwise bytes could be filed under a hash that isn't theirs. Both ways out discard the
  // temporary file, and the final name appears only after the check.
  if (auto error = HashFile(prepared.temp, copied)) {
    host::Discard(prepared);
    return error;
  }
  if (copied.sha256 != digest.sha256) {
    host::Discard(prepared);
    return Failure(QStringLiteral("keep"), path,
                   QStringLiteral("another program changed the file while it was copied"));
  }
  return host::RenameFile(prepared.temp, prepared.target);
}

}  // namespace velk
