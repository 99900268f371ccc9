/*
 * Turns the game's saves file into records and judges whether they can be relied on. ReadSavesFile
 * loads the whole file and hands its bytes to ReadSaves, which cuts them into fixed-size records,
 * has RecordProblem check each one and only then decodes it with ReadSaveRecord. A failure is
 * carried in the returned SavesReading, as a file error or as a reason the bytes cannot be
 * followed, and problem() puts either into words.
 */
#include "game/Saves.h"

#include "files/Text.h"

#include <algorithm>

namespace velk {
namespace {

namespace off = save_offset;

// The four bytes from offset on must exist, as nothing here checks. Each goes through uint8_t
// first, or a char of 0x80 and up could spread its sign over the higher bytes. The bytes 78 56 34
// 12 give 0x12345678.
int32_t Int32At(std::string_view bytes, size_t offset) {
  const auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[offset + i])); };
  return int32_t(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

// The text in a room: its bytes up to the first NUL, or all of them.
std::string TextAt(std::string_view bytes, size_t offset, size_t room) {
  const std::string_view all = bytes.substr(offset, room);
  return std::string(all.substr(0, all.find('\0')));
}

QString Unfollowable(size_t index, const QString& why) {
  return QStringLiteral("record %1 %2").arg(index + 1).arg(why);
}

// Why the record at index is one VELK cannot follow; empty when it can.
std::optional<QString> RecordProblem(std::string_view record, size_t index) {
  const uint32_t mark = uint32_t(Int32At(record, off::kMark));
  if (mark != kSaveRecordMark) {
    return Unfollowable(index, QStringLiteral("begins with 0x%1, not with 0x12345678")
                                   .arg(mark, 8, 16, QLatin1Char('0')));
  }
  // Read as signed, so a count of FF FF FF FF is refused as -1.
  const int32_t owned = Int32At(record, off::kOwnedCount);
  if (owned < 0 || owned > kMostOwnedCars) {
    return Unfollowable(index, QStringLiteral("owns %1 cars; the game has room for 0 to %2")
                                   .arg(owned)
                                   .arg(kMostOwnedCars));
  }
  return std::nullopt;
}

}  // namespace

QString SaveRecord::describe(int index) const {
  QString when = host::FromGameText(date);
  // The space is added only after a date, so a record with just a time gets no leading blank.
  if (!time.empty()) when += (when.isEmpty() ? QString() : QStringLiteral(" ")) +
                             host::FromGameText(time);
  QString about = QStringLiteral("record %1").arg(index + 1);
  if (!when.isEmpty()) about += QStringLiteral(", ") + when;
  return QStringLiteral("the save of \"%1\" (%2)").arg(host::FromGameText(player), about);
}

QString SavesReading::problem() const {
  if (error) return error->message();
  if (unfollowable) {
    return QStringLiteral("%1 is not one VELK can follow: %2").arg(path, *unfollowable);
  }
  return QString();
}

SaveRecord ReadSaveRecord(std::string_view bytes) {
  SaveRecord r;
  r.bytes.assign(bytes.substr(0, kSaveRecordBytes));
  r.player = TextAt(bytes, off::kPlayer, off::kPlayerRoom);
  r.carFileName = TextAt(bytes, off::kCarFileName, off::kCarFileNameRoom);
  r.date = TextAt(bytes, off::kDate, off::kDateRoom);
  r.time = TextAt(bytes, off::kTime, off::kTimeRoom);
  r.credits = Int32At(bytes, off::kCredits);
  r.skill = Int32At(bytes, off::kSkill);
  r.completed = Int32At(bytes, off::kCompleted);
  // The clamp holds even for a caller that skipped RecordProblem: 60 places of 4 bytes from 0x214
  // end at 0x304, just where the driven car's place begins.
  const int32_t owned = std::min(std::max(Int32At(bytes, off::kOwnedCount), 0), kMostOwnedCars);
  for (int32_t i = 0; i < owned; ++i) r.owned.push_back(Int32At(bytes, off::kOwned + 4 * size_t(i)));
  r.driven = Int32At(bytes, off::kDriven);
  return r;
}

SavesReading ReadSaves(std::string_view bytes) {
  SavesReading saves;
  saves.exists = true;
  saves.bytes.assign(bytes);
  // An empty file passes and gives no records, while 1000 bytes are refused, being one record of
  // 808 and 192 left over.
  if (bytes.size() % kSaveRecordBytes != 0) {
    saves.unfollowable = QStringLiteral("its %1 bytes are no whole number of records of %2 bytes")
                             .arg(bytes.size())
                             .arg(kSaveRecordBytes);
    return saves;
  }
  const size_t count = bytes.size() / kSaveRecordBytes;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view record = bytes.substr(i * kSaveRecordBytes, kSaveRecordBytes);
    if (std::optional<QString> problem = RecordProblem(record, i)) {
      saves.unfollowable = problem;
      // One bad record drops those already decoded, so records is never a partial list; the raw
      // bytes stay.
      saves.records.clear();
      return saves;
    }
    saves.records.push_back(ReadSaveRecord(record));
  }
  return saves;
}

SavesReading ReadSavesFile(const QString& gameDir) {
  const QString path = host::ResolvePath(gameDir + QStringLiteral("data\\SAVEDGAMES.ARS"));
  // Having no saves is no error: problem() stays empty, yet followable() is false.
  if (!host::Exists(path)) {
    SavesReading none;
    none.path = path;
    return none;
  }
  host::InputFile file;
  host::FileText text;
  host::FileStatus error = file.Open(path);
  if (!error) error = file.ReadAll(text, kMaxSavesFileBytes);
  // The game may be saving as VELK reads: a file that changed under the
  // reading is not taken for what it holds.
  if (!error && file.ChangedSinceOpen()) {
    error = host::FileError{QStringLiteral("read"), path,
                            QStringLiteral("the file changed while it was read")};
  }
  SavesReading saves;
  if (error) {
    saves.exists = true;
    saves.error = error;
  } else if (text.size() > kMaxSavesFileBytes) {
    saves.exists = true;
    saves.unfollowable = QStringLiteral("it is longer than %1 bytes").arg(kMaxSavesFileBytes);
  } else {
    saves = ReadSaves(text);
  }
  // Set last, since the assignment from ReadSaves replaces the whole reading, path included.
  saves.path = path;
  return saves;
}

}  // namespace velk
