// The pack reader on any bytes. A table it accepts has each file's bytes
// within the pack, one after another from the end of the table, each
// padded to a multiple of 4, and names a pack can hold; the reader of pack
// files gives the same table, or the same reason for refusing it, and each
// file's bytes read from the file are those in the input; and the files
// written again as a pack read back as the same table and bytes.
#include "FuzzSupport.h"
#include "game/Pack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool SameTable(const velk::PackTable& a, const velk::PackTable& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const velk::PackEntry& x = a.entries[i];
    const velk::PackEntry& y = b.entries[i];
    if (x.name != y.name || x.offset != y.offset || x.size != y.size) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velk;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const QString path = fuzz::ScratchRoot() + QStringLiteral("input.twt");
  fuzz::WriteBytes(path, bytes);

  QString reason;
  const std::optional<PackTable> table = ReadPackTable(bytes, &reason);
  QString fileReason;
  const std::optional<PackTable> fromFile = ReadPackTableFile(path, &fileReason);
  VELK_FUZZ_CHECK(table.has_value() == fromFile.has_value());
  if (!table) {
    VELK_FUZZ_CHECK(!reason.isEmpty());
    VELK_FUZZ_CHECK(reason == fileReason);
    return 0;
  }
  VELK_FUZZ_CHECK(SameTable(*table, *fromFile));
  VELK_FUZZ_CHECK(table->packSize == size && fromFile->packSize == size);

  uint64_t offset = kPackHeaderBytes + table->entries.size() * kPackEntryBytes;
  std::vector<PackMember> members;
  for (const PackEntry& entry : table->entries) {
    VELK_FUZZ_CHECK(entry.offset == offset);
    VELK_FUZZ_CHECK(entry.offset + entry.size <= size);
    VELK_FUZZ_CHECK(!PackNameProblem(entry.name));
    // The first entry of a name answers to it in any letter case.
    const PackEntry* found = table->Find(QByteArray::fromStdString(entry.name).toLower().toStdString());
    VELK_FUZZ_CHECK(found && found <= &entry && PackNameProblem(found->name) == std::nullopt);
    const std::string_view inside = PackEntryBytes(bytes, entry);
    std::string read;
    VELK_FUZZ_CHECK(!ReadPackEntry(path, entry, read));
    VELK_FUZZ_CHECK(read == inside);
    members.push_back(PackMember{entry.name, std::string(inside)});
    offset += (uint64_t(entry.size) + 3) & ~uint64_t(3);
  }

  const std::string again = PackBytes(members);
  const std::optional<PackTable> back = ReadPackTable(again);
  VELK_FUZZ_CHECK(back.has_value());
  VELK_FUZZ_CHECK(SameTable(*table, *back));
  VELK_FUZZ_CHECK(back->totalSize == again.size());
  for (size_t i = 0; i < members.size(); ++i) {
    VELK_FUZZ_CHECK(PackEntryBytes(again, back->entries[i]) == members[i].bytes);
  }
  return 0;
}
