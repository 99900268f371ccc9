#include "cars/CarFile.h"

#include "cars/CarName.h"
#include "cars/ListFormat.h"
#include "files/LineReader.h"
#include "files/TextLines.h"
#include "files/Text.h"

namespace velk {

QString CarFileName(CarView record) {
  return host::FromGameText(TidyName(record.CarName)) + QStringLiteral(".C2C");
}

QString CarFilePath(const QString& gameDir, CarView record) {
  return gameDir + QStringLiteral("data\\") + CarFileName(record);
}

std::string CarFileText(CarView record) {
  std::string text;
  LineCollector collector{text};
  WriteCarFileLines(collector, record);
  return text;
}

host::FileStatus WriteCarFile(const QString& path, CarView record) {
  host::TextWriter writer;
  if (auto error = writer.Open(path, host::WriteMode::CreateNew)) return error;
  WriteCarFileLines(writer, record);
  return writer.Commit();
}

namespace {

// The bytes of a car file held in memory, offered as LineReader offers a
// file's lines, with its stop at a line too long.
class TextLineSource {
 public:
  explicit TextLineSource(std::string_view text) : lines_(text) {}
  bool AtEnd() const { return stopped_ || lines_.AtEnd(); }
  bool ReadLine(std::string& out) {
    const std::string_view line = lines_.Next();
    if (line.size() <= host::kMaxLineBytes) {
      out.assign(line);
      return true;
    }
    out.assign(line.substr(0, host::kMaxLineBytes));
    if (firstLongLine_ == 0) firstLongLine_ = lines_.lineNumber();
    stopped_ = true;
    return false;
  }
  uint64_t firstLongLine() const { return firstLongLine_; }
  const host::FileStatus& error() const { return error_; }

 private:
  host::TextLines lines_;
  bool stopped_ = false;
  uint64_t firstLongLine_ = 0;
  host::FileStatus error_;
};

// The header line and the eleven fields from a source of lines (a
// LineReader that stops at a long line, or TextLineSource).
template <class Lines>
CarFileRead ReadCarLines(Lines& reader) {
  CarFileRead result;
  // No line of a car file is longer than a field can be: a longer one is
  // refused at once, however long the file.
  static_assert(kCarFileRules.start == BlockStart::FirstLine &&
                kCarFileRules.cutShort == CutShort::NoRecord &&
                kCarFileRules.overLongLine == OverLongLine::RefusesTheFile);
  std::string header;
  const bool haveHeader = !reader.AtEnd();
  const bool headerFits = haveHeader && reader.ReadLine(header);
  FieldsTaken taken;
  if (headerFits) {
    taken = TakeFields<kCarFileRules>(
        [&] { return reader.AtEnd(); },
        [&](int f) { return reader.ReadLine(result.record.field(f)); });
  }
  if (reader.error()) {
    result.error = reader.error();
  } else if (haveHeader && (!headerFits || taken.overLong)) {
    result.tooLongLine = reader.firstLongLine();
  } else if (!haveHeader || taken.cutShort) {
    result.incomplete = true;
  }
  if (!result.ok()) result.record = CarRecord{};
  return result;
}

}  // namespace

CarFileRead ReadCarFile(const QString& path) {
  host::LineReader reader(64 * 1024);
  if (auto error = reader.Open(path)) {
    CarFileRead result;
    result.error = error;
    return result;
  }
  reader.StopAtLongLine();
  return ReadCarLines(reader);
}

CarFileRead ReadCarFileText(std::string_view text) {
  TextLineSource lines(text);
  return ReadCarLines(lines);
}

}  // namespace velk
