#include "cars/OpponentListFile.h"

#include "files/TextLines.h"

#include <array>
#include <string>
#include <utility>

namespace velk {
namespace {

// The records of the text the store holds, by the rules of its list.
template <RecordRules Rules>
void TakeRecords(CarStore& store, ListReadReport& report) {
  static_assert(Rules.start == BlockStart::AnyHeader &&
                Rules.overLongLine == OverLongLine::RefusesTheFile);
  host::TextLines lines(store.text());
  std::array<std::string_view, CarRecord::kFieldCount> fields;
  // A line too long ends the reading; the file is then refused.
  auto next = [&](std::string_view& line) {
    line = lines.Next();
    if (line.size() <= host::kMaxLineBytes) return true;
    report.longLine = lines.lineNumber();
    return false;
  };
  const auto atEnd = [&] { return lines.AtEnd(); };
  const auto take = [&](int f) { return next(fields[size_t(f)]); };
  std::string_view line;
  while (!lines.AtEnd()) {
    if (!next(line)) break;
    if (!IsRecordHeader(line)) continue;

    // The first field decides, for the Available list, whether this is a
    // record at all.
    FieldsTaken taken = TakeFields<Rules>(atEnd, take, 0, 1);
    if (taken.overLong) break;
    if (taken.cutShort) fields[0] = {};
    if constexpr (Rules.emptyDriverIsNoRecord) {
      if (fields[0].empty()) continue;
    }
    if (store.full()) {
      report.tooMany = true;
      break;
    }
    if (!taken.cutShort) taken = TakeFields<Rules>(atEnd, take, 1);
    if (taken.overLong) break;
    static_assert(Rules.cutShort == CutShort::KeptWithEmptyFields);
    for (int f = taken.next; f < CarRecord::kFieldCount; ++f) fields[size_t(f)] = {};
    store.AppendInText(fields);
    if (taken.cutShort) report.cutShort = true;
  }
}

}  // namespace

ListReadReport ReadOpponentList(const QString& path, CarStore& store,
                                ListVariant variant) {
  host::FileText text = store.TakeText();
  // The whole file is read in one piece and the store keeps it: the cars'
  // fields are the parts of it between the line ends.
  host::InputFile file;
  host::FileStatus error = file.Open(path);
  if (error) {
    ListReadReport report;
    report.error = std::move(error);
    return report;
  }
  if (file.size() > kMaxListFileBytes) {
    ListReadReport report;
    report.tooLarge = true;
    report.fileBytes = file.size();
    return report;
  }
  error = file.ReadAll(text, size_t(kMaxListFileBytes));
  file.Close();
  // A file that grew past the limit after it was opened is too large.
  ListReadReport report = ReadOpponentListText(std::move(text), store, variant);
  if (!report.tooLarge) report.error = std::move(error);
  return report;
}

ListReadReport ReadOpponentListText(host::FileText text, CarStore& store, ListVariant variant) {
  ListReadReport report;
  if (text.size() > size_t(kMaxListFileBytes)) {
    store.Clear();
    report.tooLarge = true;
    report.fileBytes = int64_t(text.size());
    return report;
  }
  store.AdoptText(std::move(text));
  if (variant == ListVariant::Available) {
    TakeRecords<kAvailableListRules>(store, report);
  } else {
    TakeRecords<kInstalledListRules>(store, report);
  }
  if (report.longLine) {
    report.cutShort = false;
    report.tooMany = false;
    store.Clear();
  }
  return report;
}

std::string OpponentListText(const CarStore& store, int count) {
  std::string bytes;
  LineCollector collector{bytes};
  WriteListLines(collector, store, count);
  return bytes;
}

host::FileStatus WriteOpponentList(const CarStore& store, int count,
                                   const QString& path) {
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  WriteListLines(writer, store, count);
  return writer.Commit();
}

host::FileStatus PrepareOpponentList(const CarStore& store, int count, const QString& path,
                                     host::PreparedFile& prepared) {
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  WriteListLines(writer, store, count);
  return writer.Prepare(prepared);
}

}  // namespace velk
