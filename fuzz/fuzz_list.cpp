// The list reader on any bytes, built once for each list variant
// (VELK_FUZZ_AVAILABLE picks the Available list). What is read matches a
// plain line-by-line reading (a line over the cap refuses the file); a list written from it reads back the same,
// and writing that again gives the same bytes.
#include "FuzzSupport.h"
#include "cars/CarName.h"
#include "cars/CarStore.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {
namespace {

#ifdef VELK_FUZZ_AVAILABLE
constexpr ListVariant kVariant = ListVariant::Available;
#else
constexpr ListVariant kVariant = ListVariant::Installed;
#endif

bool IsHeader(const std::string& line) {
  if (line.size() < 5) return false;
  std::string head = line.substr(0, 5);
  for (char& c : head) c = UpperGameChar(c);
  return head == "// OP";
}

struct Reference {
  std::vector<CarRecord> records;
  bool cutShort = false;
  bool tooMany = false;
  uint64_t longLine = 0;  // the first line read that is over the cap
};

// The list read one line at a time: a header takes the next eleven lines,
// missing ones empty; the Available list drops a record with no driver. A
// line read that is longer than the cap refuses the whole file.
Reference ReadReference(const std::vector<std::string>& lines) {
  Reference ref;
  size_t next = 0;
  bool refused = false;
  const auto take = [&]() -> const std::string& {
    const std::string& line = lines[next++];
    if (line.size() > host::kMaxLineBytes && !refused) {
      refused = true;
      ref.longLine = next;
    }
    return line;
  };
  while (next < lines.size() && !refused) {
    if (!IsHeader(take()) || refused) continue;
    CarRecord record;
    const bool haveDriver = next < lines.size();
    if (haveDriver) record.DriverName = take();
    if (refused) break;
    if (kVariant == ListVariant::Available && record.DriverName.empty()) continue;
    if (int(ref.records.size()) == CarStore::kCapacity) {
      ref.tooMany = true;
      break;
    }
    bool complete = haveDriver;
    for (int f = 1; f < CarRecord::kFieldCount && complete && !refused; ++f) {
      if (next >= lines.size()) {
        complete = false;
        break;
      }
      record.field(f) = take();
    }
    if (refused) break;
    if (!complete) ref.cutShort = true;
    ref.records.push_back(record);
  }
  if (refused) {
    // A refused file gives no cars and no other finding.
    ref.records.clear();
    ref.cutShort = ref.tooMany = false;
  }
  return ref;
}

void SameRecords(const CarStore& store, const std::vector<CarRecord>& records) {
  VELK_FUZZ_CHECK(store.count() == int(records.size()));
  for (size_t i = 0; i < records.size(); ++i) VELK_FUZZ_CHECK(store.slot(int(i)) == records[i]);
}

}  // namespace
}  // namespace velk

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velk;
  static CarStore first, second;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const QString& root = fuzz::ScratchRoot();
  const QString input = root + QStringLiteral("input.txt");
  const QString written = root + QStringLiteral("written.txt");
  const QString rewritten = root + QStringLiteral("rewritten.txt");
  fuzz::WriteBytes(input, bytes);

  const ListReadReport read = ReadOpponentList(input, first, kVariant);
  VELK_FUZZ_CHECK(!read.error);
  const Reference ref = ReadReference(fuzz::SplitLines(bytes));
  SameRecords(first, ref.records);
  VELK_FUZZ_CHECK(read.cutShort == ref.cutShort);
  VELK_FUZZ_CHECK(read.tooMany == ref.tooMany);
  VELK_FUZZ_CHECK(read.longLine == ref.longLine);
  VELK_FUZZ_CHECK(!read.tooLarge);
  // No field the reader keeps is longer than the cap.
  for (int i = 0; i < first.count(); ++i) {
    for (int f = 0; f < CarRecord::kFieldCount; ++f) {
      VELK_FUZZ_CHECK(first.slot(i).field(f).size() <= host::kMaxLineBytes);
    }
  }

  VELK_FUZZ_CHECK(!WriteOpponentList(first, first.count(), written));
  const ListReadReport again = ReadOpponentList(written, second, kVariant);
  VELK_FUZZ_CHECK(!again.error && !again.cutShort && !again.tooMany);
  SameRecords(second, ref.records);

  VELK_FUZZ_CHECK(!WriteOpponentList(second, second.count(), rewritten));
  VELK_FUZZ_CHECK(fuzz::ReadBytes(written) == fuzz::ReadBytes(rewritten));
  return 0;
}
