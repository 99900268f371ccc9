#include "cars/OpponentListFile.h"

#include "cars/CarName.h"
#include "host/LineReader.h"

#include <string>

namespace velk {

bool IsRecordHeader(std::string_view line) {
  static constexpr char kHeader[] = "// OP";
  if (line.size() < 5) return false;
  for (int i = 0; i < 5; ++i) {
    if (UpperGameChar(line[i]) != kHeader[i]) return false;
  }
  return true;
}

namespace {

// The list reader's block: below malloc's mapping threshold (128 KiB).
constexpr size_t kListReadBlock = 64 * 1024;

}  // namespace

ListReadReport ReadOpponentList(const QString& path, CarStore& store,
                                ListVariant variant) {
  ListReadReport report;
  store.Clear();
  // A block of the heap's size, not a fresh mapping of the reader's default
  // 1 MiB: the block stays in the cache while its lines are copied out, and
  // the second list of a start-up reuses the memory of the first instead of
  // faulting in new pages.
  host::LineReader reader(kListReadBlock);
  if (auto error = reader.Open(path)) {
    report.error = error;
    return report;
  }
  if (reader.fileSize() > kMaxListFileBytes) {
    report.tooLarge = true;
    report.fileBytes = reader.fileSize();
    return report;
  }
  std::string line;
  std::string driver;
  while (!reader.AtEnd()) {
    if (!reader.ReadLine(line)) break;
    if (!IsRecordHeader(line)) continue;

    // The first field decides, for the Available list, whether this is a
    // record at all; the end of the file within a record leaves the missing
    // fields empty.
    const bool haveDriver = !reader.AtEnd();
    if (!reader.ReadLine(driver)) break;
    if (variant == ListVariant::Available && driver.empty()) continue;
    if (store.full()) {
      report.tooMany = true;
      break;
    }
    CarRecord& record = *store.AppendSlot();
    record.DriverName.swap(driver);
    bool complete = haveDriver;
    for (int f = 1; f < CarRecord::kFieldCount; ++f) {
      if (complete && reader.AtEnd()) complete = false;
      if (complete) {
        if (!reader.ReadLine(record.field(f))) break;
      } else {
        record.field(f).clear();
      }
    }
    if (reader.firstLongLine()) break;
    if (!complete) report.cutShort = true;
  }
  if (reader.firstLongLine()) {
    report.longLine = reader.firstLongLine();
    report.cutShort = false;
    report.tooMany = false;
    store.Clear();
  }
  if (reader.error()) report.error = reader.error();
  return report;
}

namespace {

// The file's lines for the first count records, into an open writer.
void WriteRecords(host::TextWriter& writer, const CarStore& store, int count) {
  writer.WriteLine(std::to_string(count));
  std::string header;
  for (int k = 0; k < count; ++k) {
    // The index carries a leading blank for its sign: "// OPPONENT  0".
    header = "// OPPONENT  ";
    header += std::to_string(k);
    writer.WriteLine(header);
    const CarRecord& record = store.slot(k);
    for (int f = 0; f < CarRecord::kFieldCount; ++f) writer.WriteLine(record.field(f));
    writer.WriteLine(" ");
    writer.WriteLine(" ");
  }
}

}  // namespace

host::FileStatus WriteOpponentList(const CarStore& store, int count,
                                   const QString& path) {
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  WriteRecords(writer, store, count);
  return writer.Commit();
}

host::FileStatus PrepareOpponentList(const CarStore& store, int count, const QString& path,
                                     host::PreparedFile& prepared) {
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  WriteRecords(writer, store, count);
  return writer.Prepare(prepared);
}

}  // namespace velk
