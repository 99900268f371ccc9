// The line reader on any bytes, driven by a short program. Input: byte 0
// picks the block size (16 to 270 bytes, or the default for 255), byte 1
// is unused, bytes 2 and 3 seed the sequence of calls and the
// caps; the rest is the file. Every call's result matches a plain split of
// the file's bytes, and no capped read ever holds more than its cap. The
// same bytes split in memory (TextLines) give the same lines.
#include "FuzzSupport.h"
#include "files/LineReader.h"
#include "files/TextLines.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velk {
namespace {

// The longest line ReadLine hands over whole: a longer one is cut to it.
constexpr size_t kReadLineCap = host::kMaxLineBytes;

// The read with a caller's cap. Returns the line's full length.
size_t ReadCapped(host::LineReader& reader, std::string& out, size_t cap) {
  return reader.ReadLinePrefix(out, cap);
}

constexpr size_t kCaps[] = {0, 1, 4, 5, 13, 15, 16, 17, 64, 255, 4096, 32767};

// Prefixes SkipToLineStartingWith takes: ASCII, upper case, up to 16 bytes,
// not starting with a letter.
constexpr std::string_view kPrefixes[] = {"// OP", "// OPPONENT 0", "/", "1", " ",
                                          "// OPPONENT 0ABC", "//", "\t"};

using tests::StartsWithFolded;

}  // namespace
}  // namespace velk

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velk;
  if (size < 4) return 0;
  const size_t blockSize = data[0] == 255 ? size_t(1) << 20 : size_t(16) + data[0];
  std::minstd_rand rng(1u + data[2] + 256u * data[3]);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::vector<std::string> lines = fuzz::SplitLines(bytes);

  host::TextLines inMemory(bytes);
  for (const std::string& line : lines) {
    VELK_FUZZ_CHECK(!inMemory.AtEnd());
    VELK_FUZZ_CHECK(inMemory.Next() == line);
  }
  VELK_FUZZ_CHECK(inMemory.AtEnd());
  VELK_FUZZ_CHECK(inMemory.lineNumber() == lines.size());

  const QString path = fuzz::ScratchRoot() + QStringLiteral("lines.bin");
  fuzz::WriteBytes(path, bytes);
  host::LineReader reader(blockSize);
  VELK_FUZZ_CHECK(!reader.Open(path));

  size_t next = 0;  // the reference's next line
  std::string out;
  // Every call once more at the end of the file.
  for (int afterEnd = 0; afterEnd < 4;) {
    VELK_FUZZ_CHECK(reader.AtEnd() == (next >= lines.size()));
    if (next >= lines.size()) ++afterEnd;
    const std::string none;
    const std::string& line = next < lines.size() ? lines[next] : none;
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
        VELK_FUZZ_CHECK(reader.ReadLine(out) == (line.size() <= kReadLineCap));
        VELK_FUZZ_CHECK(out == line.substr(0, kReadLineCap));
        ++next;
        break;
      case 3:
      case 4: {
        const size_t cap = kCaps[rng() % std::size(kCaps)];
        const size_t length = ReadCapped(reader, out, cap);
        VELK_FUZZ_CHECK(out.size() <= cap);
        VELK_FUZZ_CHECK(length == line.size());
        VELK_FUZZ_CHECK(out == line.substr(0, cap));
        ++next;
        break;
      }
      case 5:
        reader.SkipLine();
        ++next;
        break;
      default: {
        const std::string_view prefix = kPrefixes[rng() % std::size(kPrefixes)];
        bool found = false;
        while (!found && next < lines.size()) found = StartsWithFolded(lines[next++], prefix);
        VELK_FUZZ_CHECK(reader.SkipToLineStartingWith(prefix) == found);
        break;
      }
    }
  }
  VELK_FUZZ_CHECK(!reader.error());
  return 0;
}
