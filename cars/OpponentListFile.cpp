#include "cars/OpponentListFile.h"

#include "cars/CarName.h"
#include "host/TextLines.h"

#include <array>
#include <string>
#include <utility>

namespace velk {

bool IsRecordHeader(std::string_view line) {
  static constexpr char kHeader[] = "// OP";
  if (line.size() < 5) return false;
  for (int i = 0; i < 5; ++i) {
    if (UpperGameChar(line[i]) != kHeader[i]) return false;
  }
  return true;
}

ListReadReport ReadOpponentList(const QString& path, CarStore& store,
                                ListVariant variant) {
  ListReadReport report;
  host::FileText text = store.TakeText();
  // The whole file is read in one piece and the store keeps it: the cars'
  // fields are the parts of it between the line ends.
  host::InputFile file;
  if (auto error = file.Open(path)) {
    report.error = error;
    return report;
  }
  if (file.size() > kMaxListFileBytes) {
    report.tooLarge = true;
    report.fileBytes = file.size();
    return report;
  }
  report.error = file.ReadAll(text, size_t(kMaxListFileBytes));
  file.Close();
  if (text.size() > size_t(kMaxListFileBytes)) {
    // The file grew past the limit after it was opened.
    report.error.reset();
    report.tooLarge = true;
    report.fileBytes = int64_t(text.size());
    return report;
  }
  store.AdoptText(std::move(text));

  host::TextLines lines(store.text());
  std::array<std::string_view, CarRecord::kFieldCount> fields;
  // A line too long ends the reading; the file is then refused.
  auto next = [&](std::string_view& line) {
    line = lines.Next();
    if (line.size() <= host::kMaxLineBytes) return true;
    report.longLine = lines.lineNumber();
    return false;
  };
  std::string_view line;
  while (!lines.AtEnd()) {
    if (!next(line)) break;
    if (!IsRecordHeader(line)) continue;

    // The first field decides, for the Available list, whether this is a
    // record at all; the end of the file within a record leaves the missing
    // fields empty.
    const bool haveDriver = !lines.AtEnd();
    if (!next(fields[0])) break;
    if (variant == ListVariant::Available && fields[0].empty()) continue;
    if (store.full()) {
      report.tooMany = true;
      break;
    }
    bool complete = haveDriver;
    for (int f = 1; f < CarRecord::kFieldCount; ++f) {
      if (complete && lines.AtEnd()) complete = false;
      if (complete) {
        if (!next(fields[f])) break;
      } else {
        fields[f] = {};
      }
    }
    if (report.longLine) break;
    store.AppendInText(fields);
    if (!complete) report.cutShort = true;
  }
  if (report.longLine) {
    report.cutShort = false;
    report.tooMany = false;
    store.Clear();
  }
  return report;
}

namespace {

// The file's lines for the first count records, into an open writer (a
// file's, or one that collects the bytes).
template <class Writer>
void WriteRecords(Writer& writer, const CarStore& store, int count) {
  writer.WriteLine(std::to_string(count));
  std::string header;
  for (int k = 0; k < count; ++k) {
    // The index carries a leading blank for its sign: "// OPPONENT  0".
    header = "// OPPONENT  ";
    header += std::to_string(k);
    writer.WriteLine(header);
    const CarView record = store.slot(k);
    for (int f = 0; f < CarRecord::kFieldCount; ++f) writer.WriteLine(record.field(f));
    writer.WriteLine(" ");
    writer.WriteLine(" ");
  }
  // The game wants this line after its last opponent and stops at start-up
  // without it; the readers here ignore it, as every line not in a record.
  writer.WriteLine(kListEnd);
}

struct TextCollector {
  std::string& bytes;
  void WriteLine(std::string_view text) {
    bytes += text;
    bytes += "\r\n";
  }
};

}  // namespace

std::string OpponentListText(const CarStore& store, int count) {
  std::string bytes;
  TextCollector collector{bytes};
  WriteRecords(collector, store, count);
  return bytes;
}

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
