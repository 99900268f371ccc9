// How the game's text files are cut into physical lines, for every reader
// of them (host::TextLines over bytes in memory, host::LineReader over a
// file read in blocks): a line ends at CR LF, at a lone LF or at a lone CR,
// and the line end is not part of the line. NUL and bytes 0x80-0xFF are
// ordinary bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velk::host {

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Whether the line end at p (a CR or an LF) is the pair CR LF, which ends
// one line; p[1] must be readable.
inline bool IsCrLf(const char* p) { return p[0] == '\r' && p[1] == '\n'; }

namespace line_end_detail {

// The first CR or LF in [p, p + n), or nullptr: the first LF, then a CR
// before it, both found by glibc's memchr.
inline const char* FindLineEndLong(const char* p, size_t n) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
  const size_t before = lf ? size_t(lf - p) : n;
  const char* cr = static_cast<const char*>(std::memchr(p, '\r', before));
  return cr ? cr : lf;
}

// 0x80 in each byte of x that is zero, 0 in every other byte (exactly,
// with no carry from one byte into the next).
constexpr uint64_t ZeroBytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace line_end_detail

// The first CR or LF in [p, p + n), or nullptr. The lines of the game's
// text files are short (about 20 bytes in a list), so their first 64 bytes
// are looked at here, eight at a time in a plain 64-bit word and for both
// bytes at once; the two memchr calls are left for the rest of a longer
// line.
inline const char* FindLineEnd(const char* p, size_t n) {
  constexpr size_t kWord = 8;
  constexpr size_t kInline = 64;
  constexpr uint64_t kLf = 0x0A0A0A0A0A0A0A0Aull;
  constexpr uint64_t kCr = 0x0D0D0D0D0D0D0D0Dull;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i < kInline && n - i >= kWord; i += kWord) {
      uint64_t word;
      std::memcpy(&word, p + i, kWord);
      const uint64_t ends =
          line_end_detail::ZeroBytes(word ^ kLf) | line_end_detail::ZeroBytes(word ^ kCr);
      // The lowest marked byte is the first in memory.
      if (ends) return p + i + (std::countr_zero(ends) >> 3);
    }
  }
  if (i < kInline) {
    for (; i < n && i < kInline; ++i) {
      if (IsLineEnd(p[i])) return p + i;
    }
    if (i == n) return nullptr;
  }
  return line_end_detail::FindLineEndLong(p + i, n - i);
}

}  // namespace velk::host
