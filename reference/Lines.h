// The lines of bytes as the program must split them, written plainly: a
// line ends at CR LF, at a lone LF or at a lone CR; a final line end opens
// no further line, and empty bytes have no lines. The reference the readers
// are checked against, in the tests and in the fuzz targets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk::tests {

inline std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = i;
    while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n') ++j;
    lines.emplace_back(bytes.substr(i, j - i));
    if (j == bytes.size()) break;
    i = j + 1;
    if (bytes[j] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}

// True when line begins with prefix, ASCII letters of the line folded to
// upper case (prefix is given in upper case): the reference for the
// reader's jump to a line with a given start.
inline bool StartsWithFolded(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = char(c - ('a' - 'A'));
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace velk::tests
