// The game's reading of an opponent list, written plainly from what is known
// of the game's loader, for the tests and the fuzz target to judge the
// program's own model (game/GameReading) and the files the program writes.
// It shares nothing with the program.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::tests {

struct ReferenceOpponent {
  // The eleven values the game holds, in the list's field order; the two
  // numbers as decimal text, empty when the game reads no number.
  std::array<std::string, 11> values;
  bool operator==(const ReferenceOpponent&) const = default;
};

struct ReferenceGameList {
  bool starts = false;  // the list's count matches its opponents and "END" follows
  std::vector<ReferenceOpponent> opponents;
};

// The lines the game takes. Only LF ends a line. A line is read in pieces
// of at most 255 bytes; after each piece every CR and LF that follows is
// passed over; a piece loses its trailing CRs and its leading blanks and
// TABs, and it is left out when it is then empty or begins with a byte the
// game does not start a line with. A CR inside a line stays in it.
inline std::vector<std::string> ReferenceGameLines(std::string_view bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size()) {
    std::string piece;
    while (at < bytes.size() && bytes[at] != '\n' && piece.size() < 255) piece += bytes[at++];
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    while (!piece.empty() && piece.back() == '\r') piece.pop_back();
    size_t lead = 0;
    while (lead < piece.size() && (piece[lead] == ' ' || piece[lead] == '\t')) ++lead;
    piece.erase(0, lead);
    if (piece.empty()) continue;
    const unsigned char c = static_cast<unsigned char>(piece[0]);
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const bool sign = std::string_view("*-+.!&}{~('\"").find(char(c)) != std::string_view::npos;
    if (letterOrDigit || sign || c >= 0x80) out.push_back(piece);
  }
  return out;
}

// The first token: up to a TAB, blank, comma or slash.
inline std::string ReferenceToken(const std::string& line) {
  const size_t start = line.find_first_not_of("\t ,/");
  if (start == std::string::npos) return {};
  const size_t end = line.find_first_of("\t ,/", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// sscanf("%d") on a token: a sign, then digits. Beyond the range of an int
// the value is held at 2^31 (or -2^31), where the game's is undefined.
inline std::optional<long long> ReferenceNumber(const std::string& token) {
  size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
  const size_t digits = i;
  long long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (i == digits) return std::nullopt;
  return negative ? -value : value;
}

inline ReferenceGameList ReferenceReadGameList(std::string_view bytes) {
  ReferenceGameList list;
  const std::vector<std::string> lines = ReferenceGameLines(bytes);
  size_t next = 0;
  if (next >= lines.size()) return list;
  const std::optional<long long> count = ReferenceNumber(ReferenceToken(lines[next++]));
  if (!count || *count < 0) return list;
  for (long long n = 0; n < *count; ++n) {
    ReferenceOpponent opponent;
    for (int field = 0; field < 11; ++field) {
      if (next >= lines.size()) return list;
      const std::string& line = lines[next++];
      if (field == 0 && line == "END") return list;
      std::string& value = opponent.values[size_t(field)];
      switch (field) {
        case 1:  // short driver name
        case 5:  // availability
        case 6:  // file name
          value = ReferenceToken(line);
          break;
        case 3:  // strength
        case 4: {  // cost to buy
          const std::optional<long long> number = ReferenceNumber(ReferenceToken(line));
          value = number ? std::to_string(*number) : std::string();
          break;
        }
        default:
          value = line;
      }
    }
    list.opponents.push_back(opponent);
  }
  list.starts = next < lines.size() && lines[next] == "END";
  return list;
}

}  // namespace velk::tests
