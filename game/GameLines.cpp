/*
 * Splits the bytes of a list into the pieces the game would read and takes tokens and numbers from
 * them. NextPiece does the work and moves the position, while Next drops the pieces marked as
 * skipped. Two countings run side by side: the game's lines, which end at LF only, and VELK's line
 * numbers, where a lone CR counts too. The pieces are views into the caller's bytes, which must
 * outlive them.
 */
#include "game/GameLines.h"

#include "cars/OpponentListFile.h"
#include "files/Files.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velk {

// Takes an unsigned char because a plain char may be signed, and bytes from 0x80 up would then be
// negative. A line starting with ';' or '#' is skipped.
bool IsGameLineStart(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '*': case '-': case '+': case '.': case '!': case '&':
    case '}': case '{': case '~': case '(': case '\'': case '"':
      return true;
    default:
      return false;
  }
}

std::string_view DropLeadingBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

namespace {
bool IsTokenSeparator(char c) { return c == '\t' || c == ' ' || c == ',' || c == '/'; }
}  // namespace

// Leading separators are passed over, so "/ 25,30" gives "25"; a text of separators alone gives an
// empty token.
std::string_view FirstToken(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsTokenSeparator(s[i])) ++i;
  size_t j = i;
  while (j < s.size() && !IsTokenSeparator(s[j])) ++j;
  return s.substr(i, j - i);
}

// Reading stops at the first byte that is no digit: "12abc" is 12, while "+" and "abc" are
// nothing.
std::optional<int64_t> GameNumber(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i >= token.size() || token[i] < '0' || token[i] > '9') return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kMost = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    // Held at 2^31 after each digit, so the next multiplication by ten cannot overflow 64 bits
    // however long the token is.
    value = std::min(kMost, value * 10 + (token[i] - '0'));
  }
  return negative ? -value : value;
}

std::optional<GamePiece> GameLines::Next() {
  for (;;) {
    std::optional<GamePiece> piece = NextPiece();
    if (!piece || !piece->skipped) return piece;
  }
}

uint64_t GameLines::LineEndsIn(size_t from, size_t to) const {
  uint64_t ends = 0;
  for (size_t i = from; i < to; ++i) {
    const char c = bytes_[i];
    if (c == '\n') {
      ++ends;
    } else if (c == '\r') {
      // The byte after the CR is looked up in the whole text, even past `to`, so a CR LF split by
      // the range's end is not counted twice.
      ends += i + 1 >= bytes_.size() || bytes_[i + 1] != '\n';
    }
  }
  return ends;
}

std::optional<GamePiece> GameLines::NextPiece() {
  const size_t size = bytes_.size();
  if (pos_ >= size) {
    // The last line: the one the last line end closed, or the one the file
    // ends in.
    line_ = size == 0 ? 0 : atLine_ - (bytes_[size - 1] == '\n' || bytes_[size - 1] == '\r');
    return std::nullopt;
  }
  const char* data = bytes_.data();
  const size_t start = pos_;
  const size_t most = std::min(kGameLineBytes, size - start);
  const void* lf = std::memchr(data + start, '\n', most);
  const size_t end = lf ? size_t(static_cast<const char*>(lf) - data) : start + most;
  size_t textEnd = end;
  while (textEnd > start && data[textEnd - 1] == '\r') --textEnd;

  GamePiece piece;
  piece.first = lineStart_;
  piece.beginsLine = start == 0 || data[start - 1] == '\n' || data[start - 1] == '\r';
  piece.line = atLine_;
  // Every CR left in the piece is a lone one, and ends a line of VELK's.
  piece.lastLine = atLine_ + uint64_t(std::count(data + start, data + textEnd, '\r'));
  piece.lineLength = textEnd - start;
  // Only the first piece of a cut line measures the whole: 600 bytes give pieces of 255, 255 and
  // 90, the first with lineLength 600. Doing so for later pieces would scan the rest of a long
  // line again and again.
  if (!lf && piece.first && end < size) {
    const void* lineEnd = std::memchr(data + end, '\n', size - end);
    size_t whole = lineEnd ? size_t(static_cast<const char*>(lineEnd) - data) : size;
    while (whole > end && data[whole - 1] == '\r') --whole;
    piece.lineLength = whole - start;
  }
  size_t next = lf ? end + 1 : end;
  bool lineEnded = lf != nullptr;
  // Blank lines vanish here without a piece. A line of exactly 255 bytes is cut before its LF was
  // seen; the LF is met here and sets lineEnded, so the next piece counts as a first one. A lone
  // CR does not.
  for (; next < size && (data[next] == '\r' || data[next] == '\n'); ++next) {
    lineEnded |= data[next] == '\n';
  }
  atLine_ = piece.lastLine + LineEndsIn(textEnd, next);
  lineStart_ = lineEnded;
  pos_ = next;

  piece.raw = bytes_.substr(start, textEnd - start);
  piece.text = DropLeadingBlanks(piece.raw);
  piece.skipped =
      piece.text.empty() || !IsGameLineStart(static_cast<unsigned char>(piece.text[0]));
  line_ = piece.line;
  return piece;
}

std::optional<host::FileText> ReadGameText(const QString& path, QString& problem) {
  host::InputFile file;
  if (auto error = file.Open(path)) {
    problem = error->message();
    return std::nullopt;
  }
  host::FileText text;
  if (auto error = file.ReadAll(text, size_t(kMaxListFileBytes))) {
    problem = error->message();
    return std::nullopt;
  }
  if (text.size() > size_t(kMaxListFileBytes)) {
    problem = QStringLiteral("%1 is longer than %2 bytes").arg(path).arg(kMaxListFileBytes);
    return std::nullopt;
  }
  return text;
}

}  // namespace velk
