// The game's line reader, shared by its reading of the opponent list and of
// the race list: the lines it reads, the ones it skips, and how it takes a
// token or a number from a line. How it differs from VELK's readers is
// named in cars/ListFormat.h.
#pragma once

#include "files/FileText.h"
#include "files/TextLines.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velk {

// The game reads a line in pieces of this many bytes.
inline constexpr size_t kGameLineBytes = 255;

// Whether the game reads a line that begins (after its leading blanks and
// TABs) with c; it skips every other line.
bool IsGameLineStart(unsigned char c);

std::string_view DropLeadingBlanks(std::string_view s);

// The first token: tokens are split at TAB, blank, comma and '/'.
std::string_view FirstToken(std::string_view s);

// What "%d" reads from the start of a token: a sign and digits; nothing
// when it finds no digit. Beyond the range of an int the value is held at
// 2^31 (or -2^31), where the game's is undefined.
std::optional<int64_t> GameNumber(std::string_view token);

// What the game did with a line of the file.
struct LineUse {
  enum What : uint8_t { Unseen, Skipped, Count, Field, End };
  What what = Unseen;
  int8_t field = -1;
  int32_t opponent = -1;  // a list has far fewer lines than 2^31
};

struct GamePiece {
  std::string_view text;  // without its leading blanks and TABs
  uint64_t line = 0;
};

// The lines the game reads, one after another, with the skipped ones noted
// in uses (by line number) when it is given.
class GameLines {
 public:
  GameLines(std::string_view bytes, std::vector<LineUse>* uses) : lines_(bytes), uses_(uses) {}

  // The next line the game reads; nothing at the end of the file.
  std::optional<GamePiece> Next();
  // The last line looked at: the file's last line at its end.
  uint64_t line() const { return line_; }

 private:
  host::TextLines lines_;
  std::vector<LineUse>* uses_;
  std::string_view rest_;
  uint64_t line_ = 0;
  bool pending_ = false;
};

// A file of the game read whole, at most kMaxListFileBytes of it; nothing,
// with the reason in problem, when it cannot be read or is longer.
std::optional<host::FileText> ReadGameText(const QString& path, QString& problem);

}  // namespace velk
