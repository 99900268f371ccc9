// Splits text held in memory into lines, as LineReader splits a file: a
// line ends at CR LF, at a lone LF or at a lone CR, and the line end is not
// part of the line. NUL and bytes 0x80-0xFF are ordinary bytes. The lines
// are views of the text, which must outlive them.
#pragma once

#include "host/LineEnd.h"

#include <cstdint>
#include <string_view>

namespace velk::host {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  // True when no line is left; true at once for empty text.
  bool AtEnd() const { return pos_ >= text_.size(); }

  // The next line; at the end, an empty line (and the count stays).
  std::string_view Next() {
    if (AtEnd()) return {};
    const char* start = text_.data() + pos_;
    const size_t rest = text_.size() - pos_;
    const char* stop = FindLineEnd(start, rest);
    ++line_;
    if (!stop) {
      pos_ = text_.size();
      return std::string_view(start, rest);
    }
    const size_t length = size_t(stop - start);
    pos_ += length + 1;
    if (*stop == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return std::string_view(start, length);
  }

  // The 1-based number of the line Next last gave; 0 before the first.
  uint64_t lineNumber() const { return line_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  uint64_t line_ = 0;
};

}  // namespace velk::host
