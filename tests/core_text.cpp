// Game text is shown decoded from the Windows-1252 code page.
#include "files/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

// Feeds byte strings to host::FromGameText and compares the resulting QString with the expected
// UTF-16, first for chosen samples and then for all 256 byte values.
TEST(GameTextTest, DecodesTheCodePage) {
  struct Case {
    // A std::string carries its length, so the last case keeps its NUL and all 4 bytes.
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"", u""},
      {"Plain ASCII 123", u"Plain ASCII 123"},
      {"\x80", u"\u20AC"},              // euro sign
      {"\x8A\x9A\x8E\x9E", u"\u0160\u0161\u017D\u017E"},
      {"\x9F\xFF", u"\u0178\u00FF"},
      {"\x93quoted\x94", u"\u201Cquoted\u201D"},
      {"Ren\xE9" "e S\xF8nderby", u"Ren\u00E9e S\u00F8nderby"},
      {std::string("a\0b\t", 4), std::u16string(u"a\0b\t", 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::FromGameText(c.bytes), QString::fromStdU16String(c.text)) << c.bytes;
  }
}

TEST(GameTextTest, EveryByteGivesOneCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = host::FromGameText(all);
  ASSERT_EQ(text.size(), 256);
  // 0x80 to 0x9F is left out of both loops: there the code page departs from Latin-1, as 0x80
  // gives U+20AC.
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(text.at(b).unicode(), b);
  for (int b = 0xA0; b < 0x100; ++b) EXPECT_EQ(text.at(b).unicode(), b);  // as Latin-1
}

}  // namespace
}  // namespace velk
