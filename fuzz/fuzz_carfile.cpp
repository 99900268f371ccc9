// The car file reader on any bytes. A file of twelve lines or more gives
// its second to twelfth lines as the record, a shorter one no record, and
// one with a line over the cap among them is refused; a
// record written to a fresh car file reads back the same.
#include "FuzzSupport.h"
#include "cars/CarFile.h"
#include "files/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velk;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const QString& root = fuzz::ScratchRoot();
  const QString input = root + QStringLiteral("input.C2C");
  const QString copy = root + QStringLiteral("copy.C2C");
  fuzz::WriteBytes(input, bytes);

  const CarFileRead read = ReadCarFile(input);
  VELK_FUZZ_CHECK(!read.error);
  const std::vector<std::string> lines = fuzz::SplitLines(bytes);
  // A line over the cap among the first twelve refuses the file, before
  // its length is looked at.
  uint64_t tooLong = 0;
  for (size_t i = 0; i < lines.size() && i <= size_t(CarRecord::kFieldCount) && !tooLong; ++i) {
    if (lines[i].size() > host::kMaxLineBytes) tooLong = i + 1;
  }
  VELK_FUZZ_CHECK(read.tooLongLine == tooLong);
  const bool complete = lines.size() >= 1 + size_t(CarRecord::kFieldCount);
  VELK_FUZZ_CHECK(read.incomplete == (!complete && !tooLong));
  if (!complete || tooLong) {
    VELK_FUZZ_CHECK(read.record == CarRecord{});
    return 0;
  }
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    VELK_FUZZ_CHECK(read.record.field(f) == lines[size_t(f) + 1]);
  }

  fuzz::RemoveFile(copy);
  VELK_FUZZ_CHECK(!WriteCarFile(copy, read.record));
  // A car file is never written over.
  VELK_FUZZ_CHECK(WriteCarFile(copy, CarRecord{}).has_value());
  const CarFileRead back = ReadCarFile(copy);
  VELK_FUZZ_CHECK(!back.error && !back.incomplete);
  VELK_FUZZ_CHECK(back.record == read.record);
  return 0;
}
