#include "game/GameLines.h"

#include "cars/OpponentListFile.h"
#include "files/Files.h"

#include <algorithm>
#include <limits>

namespace velk {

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

std::string_view FirstToken(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsTokenSeparator(s[i])) ++i;
  size_t j = i;
  while (j < s.size() && !IsTokenSeparator(s[j])) ++j;
  return s.substr(i, j - i);
}

std::optional<int64_t> GameNumber(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i >= token.size() || token[i] < '0' || token[i] > '9') return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kMost = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = std::min(kMost, value * 10 + (token[i] - '0'));
  }
  return negative ? -value : value;
}

std::optional<GamePiece> GameLines::Next() {
  for (;;) {
    if (!pending_) {
      if (lines_.AtEnd()) return std::nullopt;
      rest_ = lines_.Next();
      line_ = lines_.lineNumber();
      pending_ = true;
      if (uses_ && uses_->size() <= line_) uses_->resize(line_ + 1);
    }
    const std::string_view piece = rest_.substr(0, kGameLineBytes);
    rest_.remove_prefix(piece.size());
    if (rest_.empty()) pending_ = false;
    const std::string_view text = DropLeadingBlanks(piece);
    if (text.empty() || !IsGameLineStart(static_cast<unsigned char>(text[0]))) {
      if (uses_ && (*uses_)[line_].what == LineUse::Unseen) (*uses_)[line_].what = LineUse::Skipped;
      continue;
    }
    return GamePiece{text, line_};
  }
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
