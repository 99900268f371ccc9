// The line splitter: line ends, block boundaries, and the jump to the next
// line with a given start, checked against a plain whole-file splitter.
#include "files/LineReader.h"
#include "files/TextLines.h"
#include "support_core.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace {

using host::LineReader;
using tests::TempDir;

using tests::SplitLines;
using tests::StartsWithFolded;

std::vector<std::string> ReadAll(const QString& path, size_t bufferSize) {
  LineReader reader(bufferSize);
  EXPECT_FALSE(reader.Open(path));
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

const std::vector<SplitCase>& SplitCases() {
  static const std::vector<SplitCase> cases = {
      {"empty file", "", {}},
      {"one line end", "\r\n", {""}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"mixed ends", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"NUL and high bytes are text", std::string("a\0\xff", 3) + "\nb", {std::string("a\0\xff", 3), "b"}},
      {"one line, no end", "a", {"a"}},
      {"one line with its end", "a\r\n", {"a"}},
      {"an empty last line", "a\r\n\r\n", {"a", ""}},
      {"doubled lone ends", "a\r\rb\n\nc", {"a", "", "b", "", "c"}},
      {"a lone CR", "\r", {""}},
      {"a lone CR at the end", "long line here\r\nand another\r", {"long line here", "and another"}},
      {"NUL and high bytes after CR LF", std::string("x\0y\r\n\x80\xFF", 7), {std::string("x\0y", 3), "\x80\xFF"}},
  };
  return cases;
}

// The lines TextLines gives, with the line number after each.
std::vector<std::string> SplitInMemory(std::string_view bytes) {
  host::TextLines lines(bytes);
  std::vector<std::string> out;
  while (!lines.AtEnd()) {
    out.emplace_back(lines.Next());
    EXPECT_EQ(lines.lineNumber(), out.size());
  }
  EXPECT_TRUE(lines.Next().empty()) << "past the end";
  EXPECT_EQ(lines.lineNumber(), out.size()) << "past the end";
  return out;
}

TEST(LineReaderTest, SplitsAtEveryKindOfLineEnd) {
  TempDir dir;
  for (const auto& c : SplitCases()) {
    dir.write("f.bin", c.bytes);
    for (size_t size : {size_t(16), size_t(1) << 20}) {
      EXPECT_EQ(ReadAll(dir.path("f.bin"), size), c.lines) << c.name << ", block " << size;
    }
  }
}

// Lines of every length from 0 to 140 bytes, each ended by end, and the
// lines themselves; their bytes differ from CR and LF in one bit.
std::pair<std::string, std::vector<std::string>> LinesOfEveryLength(const char* end) {
  std::string bytes;
  std::vector<std::string> lines;
  for (size_t length = 0; length <= 140; ++length) {
    std::string line;
    for (size_t i = 0; i < length; ++i) line += "\x0B\x0C\x0E\x8A\x8D\x1A"[i % 6];
    bytes += line + end;
    lines.push_back(line);
  }
  return {bytes, lines};
}

// The end of a line is searched a word at a time in its first 64 bytes and
// by memchr beyond: every length around those steps, every kind of end,
// bytes that differ from CR and LF in one bit, and every block size around
// the same steps.
TEST(LineReaderTest, LineEndsAreFoundAtEveryPositionOfTheWordSearch) {
  TempDir dir;
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const auto [bytes, want] = LinesOfEveryLength(end);
    dir.write("f.bin", bytes);
    for (size_t size : {size_t(16), size_t(17), size_t(63), size_t(64), size_t(65), size_t(200),
                        size_t(1) << 20}) {
      EXPECT_EQ(ReadAll(dir.path("f.bin"), size), want) << "block " << size;
    }
  }
}

// Text held in memory splits as a file does: the same cases, every line
// length around the word search, and random bytes against the plain split.
TEST(TextLinesTest, SplitsAsTheFileReaderDoes) {
  for (const auto& c : SplitCases()) EXPECT_EQ(SplitInMemory(c.bytes), c.lines) << c.name;
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const auto [bytes, want] = LinesOfEveryLength(end);
    // Every start within the text, so each line end falls at each place of
    // a word.
    for (size_t skip = 0; skip < 9; ++skip) {
      std::vector<std::string> from = SplitLines(std::string_view(bytes).substr(skip));
      EXPECT_EQ(SplitInMemory(std::string_view(bytes).substr(skip)), from) << "from byte " << skip;
    }
    EXPECT_EQ(SplitInMemory(bytes), want);
  }
  const std::string pieces[] = {"\r", "\n", "\r\n", "x", "// OP", std::string("\0", 1), "\xff", "\x8d"};
  std::mt19937 rng(20261222);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int k = int(rng() % 200); k > 0; --k) bytes += pieces[rng() % std::size(pieces)];
    ASSERT_EQ(SplitInMemory(bytes), SplitLines(bytes)) << "round " << round;
  }
}

TEST(LineReaderTest, CrAtTheEndOfABlockPairsWithLfInTheNext) {
  TempDir dir;
  // For every block size the CR LF pair falls across a boundary once.
  const std::string bytes = std::string(40, 'x') + "\r\n" + "after\r\n";
  dir.write("f.txt", bytes);
  for (size_t size = 16; size <= 44; ++size) {
    EXPECT_EQ(ReadAll(dir.path("f.txt"), size),
              (std::vector<std::string>{std::string(40, 'x'), "after"}))
        << "block " << size;
  }
}

TEST(LineReaderTest, PrefixKeepsTheStartAndCountsTheWholeLine) {
  TempDir dir;
  const std::string longLine(300000, 'q');
  dir.write("f.txt", "// OPPONENT 0 " + longLine + "\r\nnext\r\n");
  LineReader reader(64);
  ASSERT_FALSE(reader.Open(dir.path("f.txt")));
  std::string head;
  EXPECT_EQ(reader.ReadLinePrefix(head, 13), 14 + longLine.size());
  EXPECT_EQ(head, "// OPPONENT 0");
  reader.ReadLine(head);
  EXPECT_EQ(head, "next");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(LineReaderTest, SkipToLineStartingWithFindsOnlyLineStarts) {
  struct Case {
    const char* name;
    std::string bytes;
    bool found;
    const char* nextLine;  // the line read after the jump; "<end>" at the end
  } cases[] = {
      {"first line", "// OP x\r\nnext", true, "next"},
      {"any case", "junk\n// oPponent\nnext\n", true, "next"},
      {"after a lone CR", "junk\r// OP\rnext", true, "next"},
      {"blank before it", " // OP\r\n\t// OP\r\nnext", false, "<end>"},
      {"inside a line", "a// OP\r\nnext", false, "<end>"},
      {"cut by a line end", "// O\r\nP\r\n// OP\r\nnext", true, "next"},
      {"too short at the end", "x\r\n// O", false, "<end>"},
      {"found on the last line", "x\r\n// OP", true, "<end>"},
      {"slash runs", "///// OP\r\n/\r\n// OP\r\nnext", true, "next"},
      {"no line end at all", std::string(5000, '/'), false, "<end>"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    dir.write("f.txt", c.bytes);
    for (size_t size : {size_t(16), size_t(17), size_t(1) << 20}) {
      LineReader reader(size);
      ASSERT_FALSE(reader.Open(dir.path("f.txt")));
      EXPECT_EQ(reader.SkipToLineStartingWith("// OP"), c.found) << c.name << ", block " << size;
      std::string next = "<end>";
      if (!reader.AtEnd()) reader.ReadLine(next);
      EXPECT_EQ(next, c.nextLine) << c.name << ", block " << size;
    }
  }
}

TEST(LineReaderTest, SkipFindsAHeaderWhereverTheBlocksSplitTheFile) {
  TempDir dir;
  // The line end before the header, the header and its line end each land
  // on a block boundary for some padding.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    for (size_t pad = 0; pad < 40; ++pad) {
      dir.write("f.txt", std::string(pad, 'x') + end + "// OPPONENT 0\r\nnext\r\n");
      for (size_t size = 16; size <= 24; ++size) {
        LineReader reader(size);
        ASSERT_FALSE(reader.Open(dir.path("f.txt")));
        const bool found = reader.SkipToLineStartingWith("// OPPONENT 0");
        std::string next;
        reader.ReadLine(next);
        EXPECT_TRUE(found && next == "next") << "padding " << pad << ", block " << size;
      }
    }
  }
}

// The search for line starts looks at many positions at once; a header at
// any position of a block, in any case, is found, and lines that pass its
// sieve but differ later are not.
TEST(LineReaderTest, HeadersAreFoundAtEveryPosition) {
  TempDir dir;
  // Headers at every position of the first few sieve blocks (128 bytes).
  for (size_t at = 0; at < 3 * 300; ++at) {
    std::string bytes(at / 3, 'x');
    // In half the files decoys that share the first bytes, or the fourth
    // and fifth, with the header fill the lines before it.
    for (size_t k = 0; (at / 3) % 2 && k + 8 < at / 3; k += 9) {
      bytes.replace(k, 7, k % 2 ? "\n/ xOP\n" : "\r// OX\r");
    }
    bytes += (at % 3 == 0 ? "\r\n" : at % 3 == 1 ? "\n" : "\r");
    bytes += at % 2 ? "// oPPONENT 0 here\r\nnext" : "// OPPONENT 0\nnext";
    dir.write("f.txt", bytes);
    // With these sizes the wide search meets the end of a block at
    // different points.
    for (size_t size : {size_t(64), size_t(67), size_t(131), size_t(200), size_t(1) << 20}) {
      LineReader reader(size);
      ASSERT_FALSE(reader.Open(dir.path("f.txt")));
      const bool found = reader.SkipToLineStartingWith("// OPPONENT 0");
      std::string next;
      reader.ReadLine(next);
      EXPECT_TRUE(found && next == "next") << "header at " << at << ", block " << size;
    }
  }
}

// Every operation in random order on random bytes, against the plain split:
// the same lines, the same ends, whatever the block size.
TEST(LineReaderTest, RandomFilesReadAsThePlainSplitGivesThem) {
  const std::vector<std::string> pieces = {
      "\r",   "\n",     "\r\n", "// OP", "// op", "// OPPONENT 0", "// opponent 0x", "/",
      "//",   "// O",   " ",    "\t",    "x",     "Eagle",         std::string("\0", 1),
      "\xff", "\xef\xf0", "/ xOP", "//xop", "\xaf/ OP"};
  const std::vector<std::string> prefixes = {"// OP", "// OPPONENT 0", "/"};
  std::mt19937 rng(20240611);
  TempDir dir;
  for (int round = 0; round < 600; ++round) {
    std::string bytes;
    const int count = int(rng() % 300);
    for (int k = 0; k < count; ++k) bytes += pieces[rng() % pieces.size()];
    if (rng() % 8 == 0) bytes += std::string(rng() % 100, char('a' + rng() % 26));
    dir.write("r.bin", bytes);
    const std::vector<std::string> lines = SplitLines(bytes);
    const size_t size = rng() % 2 ? 16 + rng() % 24 : 64 + rng() % 200;

    LineReader reader(size);
    ASSERT_FALSE(reader.Open(dir.path("r.bin")));
    size_t next = 0;  // the index of the line the reader must give next
    std::string got;
    std::string trail = "round " + std::to_string(round) + ", block " + std::to_string(size);
    for (int step = 0; step < 60; ++step) {
      ASSERT_EQ(reader.AtEnd(), next == lines.size()) << trail;
      const int op = int(rng() % 4);
      trail += " op" + std::to_string(op);
      if (op == 0) {
        reader.ReadLine(got);
        EXPECT_EQ(got, next < lines.size() ? lines[next] : "") << trail;
        if (next < lines.size()) ++next;
      } else if (op == 1) {
        const size_t length = reader.ReadLinePrefix(got, 5);
        const std::string want = next < lines.size() ? lines[next] : "";
        EXPECT_EQ(length, want.size()) << trail;
        EXPECT_EQ(got, want.substr(0, 5)) << trail;
        if (next < lines.size()) ++next;
      } else if (op == 2) {
        reader.SkipLine();
        if (next < lines.size()) ++next;
      } else {
        const std::string& prefix = prefixes[rng() % prefixes.size()];
        size_t j = next;
        while (j < lines.size() && !StartsWithFolded(lines[j], prefix)) ++j;
        EXPECT_EQ(reader.SkipToLineStartingWith(prefix), j < lines.size()) << trail;
        next = j < lines.size() ? j + 1 : lines.size();
      }
    }
  }
}

// A line over the cap is held only up to the cap; the reader says which
// line it was and goes on with the next line whole.
TEST(LineReaderTest, ALineOverTheCapIsCutAndNamed) {
  TempDir dir;
  const std::string longLine(40000, 'w');
  dir.write("f.txt", "one\r\n" + longLine + "\r\nthree\n" + std::string(host::kMaxLineBytes, 'k') +
                         "\r" + std::string(host::kMaxLineBytes + 1, 'z'));
  for (size_t size : {size_t(16), size_t(4096), size_t(1) << 20}) {
    LineReader reader(size);
    ASSERT_FALSE(reader.Open(dir.path("f.txt")));
    std::string line;
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(reader.lineNumber(), 1u);
    EXPECT_FALSE(reader.ReadLine(line)) << size;
    EXPECT_EQ(line, longLine.substr(0, host::kMaxLineBytes));
    EXPECT_EQ(reader.lineNumber(), 2u);
    EXPECT_EQ(reader.firstLongLine(), 2u);
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "three");
    EXPECT_TRUE(reader.ReadLine(line));  // exactly the cap is whole
    EXPECT_EQ(line.size(), host::kMaxLineBytes);
    // The prefix read holds no more than the cap either, but tells the
    // whole length.
    EXPECT_EQ(reader.ReadLinePrefix(line, 1u << 20), host::kMaxLineBytes + 1);
    EXPECT_EQ(line.size(), host::kMaxLineBytes);
    EXPECT_EQ(reader.lineNumber(), 5u);
    EXPECT_EQ(reader.firstLongLine(), 2u);  // the first one stays
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(LineReaderTest, LineNumbersCountEveryKindOfLineEndAndStopAtASkip) {
  TempDir dir;
  dir.write("f.txt", "a\r\nb\nc\rd\r\r\n// OP\r\nx\r\n");
  LineReader reader(16);
  ASSERT_FALSE(reader.Open(dir.path("f.txt")));
  std::string line;
  EXPECT_EQ(reader.lineNumber(), 0u);
  for (int n = 1; n <= 5; ++n) {
    if (n % 2) {
      reader.ReadLine(line);
    } else {
      reader.SkipLine();
    }
    EXPECT_EQ(reader.lineNumber(), uint64_t(n));
  }
  EXPECT_TRUE(reader.SkipToLineStartingWith("// OP"));
  EXPECT_EQ(reader.lineNumber(), 0u);  // unknown after a jump
  reader.ReadLine(line);
  EXPECT_EQ(line, "x");
  EXPECT_EQ(reader.lineNumber(), 0u);
}

}  // namespace
}  // namespace velk
