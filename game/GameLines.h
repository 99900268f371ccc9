// The game's line reader, shared by its reading of the opponent list and of
// the race list: the lines it reads, the ones it skips, and how it takes a
// token or a number from a line. How it differs from VELK's readers is
// named in cars/ListFormat.h.
#pragma once

#include "files/FileText.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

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

struct GamePiece {
  // Without its leading blanks and TABs and its trailing CRs.
  std::string_view text;
  std::string_view raw;  // ... with its leading blanks and TABs
  uint64_t line = 0;      // the line it begins on
  uint64_t lastLine = 0;  // the line its last byte is on: a later one when lone CRs are in it
  // The length of the whole line it is a piece of (up to its LF, without
  // its trailing CRs), and whether it is the line's first piece.
  size_t lineLength = 0;
  bool first = true;
  // It begins where VELK begins a line: the first piece of a line, or one
  // that follows a cut and a step over a lone CR.
  bool beginsLine = true;
  bool skipped = false;  // the game skips it
};

// The lines the game reads, one after another: a line ends at LF only; it
// is read in pieces of at most kGameLineBytes; after each piece every CR
// and LF that follows is stepped over; a piece loses its trailing CRs and
// its leading blanks and TABs, and is skipped when it is then empty or
// begins with a byte that is no IsGameLineStart. Lines are numbered as
// VELK numbers them (a lone CR ends one too), so that a finding of either
// reader points at the same line.
class GameLines {
 public:
  explicit GameLines(std::string_view bytes) : bytes_(bytes) {}

  // The next line the game reads; nothing at the end of the file.
  std::optional<GamePiece> Next();
  // The next piece, the skipped ones too.
  std::optional<GamePiece> NextPiece();
  // The line of the last piece looked at; at the end of the file, its last
  // line.
  uint64_t line() const { return line_; }

 private:
  // The line ends of VELK's counting in bytes [from, to): each LF, and each
  // CR not followed by LF.
  uint64_t LineEndsIn(size_t from, size_t to) const;

  std::string_view bytes_;
  size_t pos_ = 0;
  uint64_t atLine_ = 1;  // the line of the byte at pos_
  bool lineStart_ = true;  // pos_ begins a line of the game's
  uint64_t line_ = 0;
};

// A file of the game read whole, at most kMaxListFileBytes of it; nothing,
// with the reason in problem, when it cannot be read or is longer.
std::optional<host::FileText> ReadGameText(const QString& path, QString& problem);

}  // namespace velk
