// Splits text held in memory into lines by the rule of files/LineEnd.h, as
// LineReader splits a file: a line ends at CR LF, at a lone LF or at a lone
// CR, and the line end is not part of the line. The lines are views of the
// text, which must outlive them.
#pragma once

#include "files/LineEnd.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velk::host {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {
    if (!text_.empty()) ends_ = EndsAt(0);
  }

  // True when no line is left; true at once for empty text.
  bool AtEnd() const { return pos_ >= text_.size(); }

  // The next line; at the end, an empty line (and the count stays).
  std::string_view Next() {
    if (AtEnd()) return {};
    const size_t start = pos_;
    const size_t end = NextEnd();
    ++line_;
    if (end == text_.size()) {
      pos_ = end;
    } else {
      pos_ = end + 1;
      if (pos_ < text_.size() && IsCrLf(text_.data() + end)) ++pos_;
    }
    return std::string_view(text_.data() + start, end - start);
  }

  // The 1-based number of the line Next last gave; 0 before the first.
  uint64_t lineNumber() const { return line_; }

 private:
  static constexpr size_t kBlock = 64;

  // One bit for each CR or LF among the kBlock bytes from at (fewer at the
  // end of the text): bit i stands for byte at + i.
  uint64_t EndsAt(size_t at) const {
    const char* p = text_.data() + at;
    const size_t n = std::min(kBlock, text_.size() - at);
    uint64_t bits = 0;
    if (std::endian::native == std::endian::little && n == kBlock) {
      // A plain loop the compiler turns into vector compares: 1 in each
      // byte of flags that is a CR or an LF. Each eight of those bytes are
      // then gathered into eight bits by one multiplication.
      unsigned char flags[kBlock];
      for (size_t i = 0; i < kBlock; ++i) flags[i] = (p[i] == '\n') | (p[i] == '\r');
      for (size_t w = 0; w < kBlock / 8; ++w) {
        uint64_t word;
        std::memcpy(&word, flags + 8 * w, 8);
        bits |= ((word * 0x0102040810204080ull) >> 56) << (8 * w);
      }
    } else {
      for (size_t i = 0; i < n; ++i) bits |= uint64_t(IsLineEnd(p[i])) << i;
    }
    return bits;
  }

  // The place of the first CR or LF at or after pos_, or the text's length.
  size_t NextEnd() {
    for (;;) {
      if (pos_ > block_) {
        const size_t passed = pos_ - block_;
        ends_ = passed >= kBlock ? 0 : ends_ & (~uint64_t(0) << passed);
      }
      if (ends_) return block_ + size_t(std::countr_zero(ends_));
      if (block_ + kBlock >= text_.size()) return text_.size();
      block_ += kBlock;
      ends_ = EndsAt(block_);
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint64_t line_ = 0;
  // The line ends of the block of text that starts at block_.
  size_t block_ = 0;
  uint64_t ends_ = 0;
};

}  // namespace velk::host
