/*
 * Converts a car record to its own small text file and back. The in-memory text and the file on
 * disk come from the same line writer, so the two cannot drift apart. Reading fills the record
 * field by field, then sorts any failure into one of three results.
 */
#include "cars/CarFile.h"

#include "cars/CarName.h"
#include "cars/ListFormat.h"
#include "files/LineReader.h"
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

CarFileRead ReadCarFile(const QString& path) {
  CarFileRead result;
  host::LineReader reader(64 * 1024);
  if (auto error = reader.Open(path)) {
    result.error = error;
    return result;
  }
  // No line of a car file is longer than a field can be: a longer one is
  // refused at once, however long the file.
  static_assert(kCarFileRules.start == BlockStart::FirstLine &&
                kCarFileRules.cutShort == CutShort::NoRecord &&
                kCarFileRules.overLongLine == OverLongLine::RefusesTheFile);
  reader.StopAtLongLine();
  std::string header;
  // An empty file has no header, so the fields are skipped and the result is incomplete.
  const bool haveHeader = !reader.AtEnd();
  const bool headerFits = haveHeader && reader.ReadLine(header);
  FieldsTaken taken;
  if (headerFits) {
    taken = TakeFields<kCarFileRules>(
        [&] { return reader.AtEnd(); },
        [&](int f) { return reader.ReadLine(result.record.field(f)); });
  }
  // A read error takes precedence over a long line, and that over a short file, so at most one of
  // them is reported.
  if (reader.error()) {
    result.error = reader.error();
  } else if (haveHeader && (!headerFits || taken.overLong)) {
    result.tooLongLine = reader.firstLongLine();
  } else if (!haveHeader || taken.cutShort) {
    result.incomplete = true;
  }
  // Fields filled before a failure are dropped, so the caller never gets half a car.
  if (!result.ok()) result.record = CarRecord{};
  return result;
}

}  // namespace velk
