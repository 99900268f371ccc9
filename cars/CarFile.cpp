#include "cars/CarFile.h"

#include "cars/CarName.h"
#include "host/LineReader.h"
#include "host/Text.h"

namespace velk {

QString CarFileName(CarView record) {
  return host::FromGameText(TidyName(record.CarName)) + QStringLiteral(".C2C");
}

QString CarFilePath(const QString& gameDir, CarView record) {
  return gameDir + QStringLiteral("data\\") + CarFileName(record);
}

std::string CarFileText(CarView record) {
  std::string text = "// OPPONENT \r\n";
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    text.append(record.field(f));
    text.append("\r\n", 2);
  }
  return text;
}

namespace {

host::FileStatus WriteLines(host::TextWriter& writer, CarView record) {
  writer.WriteLine("// OPPONENT ");
  for (int f = 0; f < CarRecord::kFieldCount; ++f) writer.WriteLine(record.field(f));
  return writer.Commit();
}

}  // namespace

host::FileStatus WriteCarFile(const QString& path, CarView record) {
  host::TextWriter writer;
  if (auto error = writer.Open(path, host::WriteMode::CreateNew)) return error;
  return WriteLines(writer, record);
}

CarFileRead ReadCarFile(const QString& path) {
  CarFileRead result;
  host::LineReader reader(64 * 1024);
  if (auto error = reader.Open(path)) {
    result.error = error;
    return result;
  }
  // No line of a car file is longer than a field can be: a longer one is
  // refused at once, however long the file.
  reader.StopAtLongLine();
  std::string header;
  bool complete = !reader.AtEnd();
  bool whole = complete && reader.ReadLine(header);
  for (int f = 0; whole && complete && f < CarRecord::kFieldCount; ++f) {
    if (reader.AtEnd()) {
      complete = false;
      break;
    }
    whole = reader.ReadLine(result.record.field(f));
  }
  if (reader.error()) {
    result.error = reader.error();
  } else if (!whole && complete) {
    result.tooLongLine = reader.firstLongLine();
  } else if (!complete) {
    result.incomplete = true;
  }
  if (!result.ok()) result.record = CarRecord{};
  return result;
}

}  // namespace velk
