/*
 * Reduces car names to a tidied form and, from that, to an upper-case comparison key, using a byte
 * table built at compile time.
 */
#include "cars/CarName.h"

#include <array>

namespace velk {
namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  // Windows-1252 letters outside ASCII: š œ ž ÿ and à..þ (not ÷).
  t[0x9A] = 0x8A;
  t[0x9C] = 0x8C;
  t[0x9E] = 0x8E;
  t[0xFF] = 0x9F;
  for (int c = 0xE0; c <= 0xFE; ++c) {
    // Subtracting 32 would turn the division sign 0xF7 into 0xD7, the multiplication sign.
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 32);
  }
  return t;
}

constexpr auto kUpper = MakeUpperTable();

}  // namespace

char UpperGameChar(char c) {
  // Where char is signed, bytes above 0x7F would index below the table without the cast.
  return static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
}

std::string TidyName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Tabs go before the trimming, so blanks behind an outer tab are trimmed too: "\t A" gives
    // "A".
    if (c != '\t') out.push_back(c);
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

std::string CarKey(std::string_view name) {
  std::string key = TidyName(name);
  for (char& c : key) c = UpperGameChar(c);
  return key;
}

}  // namespace velk
