// The record layout of the game's opponent lists and of car files, in one
// place, and how the readers of it differ.
//
// A list file (the game's "data\opponent.txt", VELK's "data\available.txt"):
//   the count line        the number of cars, "4097"
//   for each car k        the header "// OPPONENT  k" (a blank for the
//                         index's sign), the eleven field lines in the order
//                         of kListFields, two separator lines " "
//   the end line          "END": the game reads its opponents up to it
// A car file (".C2C"): the header "// OPPONENT " and the eleven field lines.
// Every line ends in CR LF.
//
// Every reader cuts the bytes into physical lines alike: a line ends at
// CR LF, at a lone LF or at a lone CR (files/LineEnd.h; host::TextLines for
// bytes held in memory, host::LineReader for a file read in blocks). A
// field is a whole physical line, its bytes exactly.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "cars/CarView.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// ---- the layout --------------------------------------------------------------------

// What starts a record to VELK's readers: a line whose first five
// characters, upper-cased, are these. The game skips such a line.
inline constexpr std::string_view kRecordHeaderStart = "// OP";
// The header a car file starts with, and the start of the header of each
// record of a list VELK writes (which adds a blank and the index).
inline constexpr std::string_view kCarFileHeader = "// OPPONENT ";
// The line after a list's last record: the game reads its opponents up to
// it. A list of no cars is the two lines "0" and "END".
inline constexpr std::string_view kListEnd = "END";
// The lines that follow each record's fields in a list.
inline constexpr std::string_view kSeparatorLine = " ";
inline constexpr int kSeparatorLines = 2;

// True for a line that starts a record: its first five characters,
// upper-cased, are "// OP".
bool IsRecordHeader(std::string_view line);

// True for the header of a list's first record, where an import starts:
// "// OPPONENT" in any letter case, one or more blanks, then "0"; anything
// may follow. So both "// OPPONENT 0" (the game's own) and "// OPPONENT  0"
// (what VELK writes) qualify. line must begin with kCarFileHeader in some
// letter case.
bool IsFirstRecordHeader(std::string_view line);

// ---- the eleven fields ---------------------------------------------------------------

// How the game takes a field line: the whole line, its first token, or the
// first token read as a decimal number ("%d").
enum class GameTake : uint8_t { Line, Token, Number };

struct ListField {
  const char* name;  // as the JSON output and the check's texts name it
  GameTake gameTakes;
  // The game's room for the text in bytes, its terminating NUL included; 0
  // where nothing is known.
  uint8_t gameRoom;
};

// The one table of the eleven field lines, in file order (CarRecord's
// fields, 0 = DriverName ... 10 = Line11).
inline constexpr ListField kListFields[CarRecord::kFieldCount] = {
    {"DriverName", GameTake::Line, 24},   {"ShortDriverName", GameTake::Token, 56},
    {"CarName", GameTake::Line, 32},      {"Strength", GameTake::Number, 0},
    {"CostToBuy", GameTake::Number, 0},   {"NetAvailability", GameTake::Token, 0},
    {"FileName", GameTake::Token, 64},    {"Line8", GameTake::Line, 32},
    {"Line9", GameTake::Line, 32},        {"Line10", GameTake::Line, 32},
    {"Line11", GameTake::Line, 120}};
inline constexpr int kDriverNameField = 0;
inline constexpr int kCarNameField = 2;
inline constexpr int kAvailabilityField = 5;

// The field names alone, in file order.
constexpr std::array<const char*, CarRecord::kFieldCount> ListFieldNames() {
  std::array<const char*, CarRecord::kFieldCount> names{};
  for (int f = 0; f < CarRecord::kFieldCount; ++f) names[size_t(f)] = kListFields[f].name;
  return names;
}

// ---- writing ---------------------------------------------------------------------------

// The lines of a list of the first count records of store, into a writer
// with WriteLine(std::string_view) (a file's, or one that collects bytes).
template <class Writer>
void WriteListLines(Writer& writer, const CarStore& store, int count) {
  writer.WriteLine(std::to_string(count));
  std::string header;
  for (int k = 0; k < count; ++k) {
    // The index carries a leading blank for its sign: "// OPPONENT  0".
    header = kCarFileHeader;
    header += ' ';
    header += std::to_string(k);
    writer.WriteLine(header);
    const CarView record = store.slot(k);
    for (int f = 0; f < CarRecord::kFieldCount; ++f) writer.WriteLine(record.field(f));
    for (int s = 0; s < kSeparatorLines; ++s) writer.WriteLine(kSeparatorLine);
  }
  // The game wants this line after its last opponent and stops at start-up
  // without it; the readers here ignore it, as every line not in a record.
  writer.WriteLine(kListEnd);
}

// The twelve lines of a car file.
template <class Writer>
void WriteCarFileLines(Writer& writer, CarView record) {
  writer.WriteLine(kCarFileHeader);
  for (int f = 0; f < CarRecord::kFieldCount; ++f) writer.WriteLine(record.field(f));
}

// A writer that collects the bytes, each line followed by CR LF.
struct LineCollector {
  std::string& bytes;
  void WriteLine(std::string_view text) {
    bytes += text;
    bytes += "\r\n";
  }
};

// ---- reading: where the readers differ ------------------------------------------------
//
// Five readers take the layout. Four take records, each by the rules below:
// VELK's reader of both lists (ReadOpponentList), the check (CheckGame), the
// import scan (ImportFromDataFile) and the car file reader (ReadCarFile).
// The fifth, the game's reading of a list (ReadListAsGame), takes no
// records; the pieces and the skipping below belong to it alone. It differs
// from ReadOpponentList so:
// - only LF ends a line: a lone CR is a byte of its line, and every CR and
//   LF after a line is stepped over (VELK ends a line at a lone CR too, and
//   writes none);
// - it reads at most 255 bytes of a line; the rest of a longer line is the
//   next line to it (VELK refuses a list with a line over 32767);
// - it drops a line's leading blanks and TABs;
// - it skips, as if it were not there, a line that is then empty or begins
//   with a byte other than a letter, a digit, one of * - + . ! & } { ~ ( ' "
//   or a byte of 0x80 or more; VELK takes the eleven lines after a header
//   as they come and ignores every other line, headers being lines that
//   begin with "// OP" (which the game skips);
// - it finds its opponents by the count on its first line and then eleven
//   lines each, not by headers, and wants "END" after the last;
// - of the fields it takes as a token or a number (kListFields) it keeps
//   the first token, and reads the numbers as "%d" does.

// Where a record starts.
enum class BlockStart : uint8_t {
  // At every header (IsRecordHeader); every other line is ignored. A list
  // may carry anything between its records, and the game's own lists carry
  // comments.
  AnyHeader,
  // From the first record's header (IsFirstRecordHeader) on, at every
  // header that is not the file's last line. The game's archive holds the
  // list among other files; what comes before its first record is not a
  // list, and a header with no line after it starts no car.
  AfterFirstHeader,
  // At the file's first line, unexamined: a car file holds one car.
  FirstLine,
};

// What a record cut short by the end of the file becomes.
enum class CutShort : uint8_t {
  // Kept with its missing fields empty: the list is the player's, no car of
  // it is lost, and the list written next is well-formed.
  KeptWithEmptyFields,
  // Reported as an error: the check tells what the readers would make of it.
  Reported,
  // Left out, and the scan ends: an archive cut short holds no whole car
  // there, and nothing of a half car is imported.
  LeftOut,
  // No car: a car file holds one car or none.
  NoRecord,
};

// What a line longer than host::kMaxLineBytes does (only that much of a
// line is ever held).
enum class OverLongLine : uint8_t {
  // The file is refused and no car taken from it: no field of a list or car
  // file VELK writes is so long, so the file is not one of the game's lists,
  // and a list half read must never be written back.
  RefusesTheFile,
  // Reported, with the line's length, and the reading goes on: the check
  // tells of every such line.
  Reported,
  // The block is left out and the scan goes on: an archive is large and
  // mostly other files; one bad block costs one car, not the import.
  LeavesTheBlockOut,
};

struct RecordRules {
  BlockStart start;
  // A record whose DriverName line is empty (zero bytes; blanks are not
  // empty) is none: the lines after its header are looked at for headers
  // again. Only the Available list, VELK's own file, is read so; it always
  // has been, and its files rely on it.
  bool emptyDriverIsNoRecord;
  CutShort cutShort;
  OverLongLine overLongLine;
};

// ReadOpponentList: the game's list and the Available list.
inline constexpr RecordRules kInstalledListRules{BlockStart::AnyHeader, false,
                                                 CutShort::KeptWithEmptyFields,
                                                 OverLongLine::RefusesTheFile};
inline constexpr RecordRules kAvailableListRules{BlockStart::AnyHeader, true,
                                                 CutShort::KeptWithEmptyFields,
                                                 OverLongLine::RefusesTheFile};
// The check's reading of both lists: records as ReadOpponentList finds them,
// what that reader would do reported instead.
inline constexpr RecordRules kCheckedInstalledListRules{BlockStart::AnyHeader, false,
                                                        CutShort::Reported,
                                                        OverLongLine::Reported};
inline constexpr RecordRules kCheckedAvailableListRules{BlockStart::AnyHeader, true,
                                                        CutShort::Reported,
                                                        OverLongLine::Reported};
// The import scan of an archive or a list (ImportFromDataFile).
inline constexpr RecordRules kImportRules{BlockStart::AfterFirstHeader, false, CutShort::LeftOut,
                                          OverLongLine::LeavesTheBlockOut};
// A car file (ReadCarFile), and the check's reading of one.
inline constexpr RecordRules kCarFileRules{BlockStart::FirstLine, false, CutShort::NoRecord,
                                           OverLongLine::RefusesTheFile};
inline constexpr RecordRules kCheckedCarFileRules{BlockStart::FirstLine, false,
                                                  CutShort::Reported, OverLongLine::Reported};

// What TakeFields took.
struct FieldsTaken {
  int next = 0;           // the first field not taken
  bool cutShort = false;  // the file ended before the last field asked for
  bool overLong = false;  // a line taken was longer than the reader holds
};

// The record cursor: takes the field lines from..to-1 of a record, one
// physical line each, from a line source given as two callables:
// atEnd() is true when no line is left, take(f) reads the next line as
// field f and returns false when it was over-long. Stops at the end of the
// file, and at an over-long line when the rules refuse the file there.
template <RecordRules Rules, class AtEnd, class Take>
inline FieldsTaken TakeFields(AtEnd&& atEnd, Take&& take, int from = 0,
                              int to = CarRecord::kFieldCount) {
  FieldsTaken taken;
  taken.next = from;
  for (; taken.next < to; ++taken.next) {
    if (atEnd()) {
      taken.cutShort = true;
      return taken;
    }
    if (!take(taken.next)) {
      taken.overLong = true;
      if constexpr (Rules.overLongLine == OverLongLine::RefusesTheFile) {
        ++taken.next;
        return taken;
      }
    }
  }
  return taken;
}

}  // namespace velk
