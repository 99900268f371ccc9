// Splits a file into lines by the rule of files/LineEnd.h, as TextLines
// splits text in memory: a line ends at CR LF, at a lone LF or at a lone
// CR, and the line end is not part of the line. The file is read in large blocks and no more than
// kMaxLineBytes of a line is ever held: the rest of a longer line is passed
// over, and the reader tells which line that was.
#pragma once

#include "files/Files.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velk::host {

class LineReader {
 public:
  // The smallest block the reader works with; smaller sizes are raised to it.
  static constexpr size_t kMinBufferSize = 16;
  // The longest prefix SkipToLineStartingWith can test.
  static constexpr size_t kMaxPrefix = kMinBufferSize;

  explicit LineReader(size_t bufferSize = 1 << 20);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens a regular file (InputFile::Open) and starts at its first line.
  [[nodiscard]] FileStatus Open(const QString& path);

  // The file's length when it was opened.
  int64_t fileSize() const { return file_.size(); }

  // True when nothing is left to read; true at once for an empty file.
  // After a read error it is true too, and error() tells why.
  bool AtEnd();

  // Reads the next line into out (replacing its content). Returns false
  // when the line is longer than kMaxLineBytes: out then holds its first
  // kMaxLineBytes bytes and the rest was passed over. At the end of the
  // file out becomes empty (and true is returned).
  bool ReadLine(std::string& out);

  // Reads the next line but keeps only its first min(limit, kMaxLineBytes)
  // bytes in out; the rest of the line is passed over without being held.
  // Returns the line's full length in bytes.
  size_t ReadLinePrefix(std::string& out, size_t limit);

  // Passes over the next line and its line end without holding it.
  void SkipLine();

  // Passes over lines until one whose first prefix.size() bytes equal
  // prefix, ASCII letters compared without regard to case; that line is
  // passed over too, and true is returned. At the end of the file every line
  // has been passed over and false is returned. The result is the same as
  // reading line by line and testing each, but the reader jumps from one
  // possible line start to the next, many bytes at a time. Lines passed over
  // here are not counted: lineNumber() is 0 (unknown) afterwards.
  // prefix: ASCII, 1 to kMaxPrefix bytes, letters in upper case, no CR or
  // LF, its first byte not a letter.
  bool SkipToLineStartingWith(std::string_view prefix);
  // The same, but the line found is read into line (at most limit bytes of
  // it, as ReadLinePrefix keeps them) instead of being passed over.
  bool SkipToLineStartingWith(std::string_view prefix, std::string& line, size_t limit);

  // The 1-based number of the line last read or passed over with ReadLine,
  // ReadLinePrefix or SkipLine; 0 before the first line, and after
  // SkipToLineStartingWith.
  uint64_t lineNumber() const { return counting_ ? line_ : 0; }

  // The number of the first line read so far that was longer than
  // kMaxLineBytes, 0 when none was. Only counted lines are recorded (none
  // after SkipToLineStartingWith; ReadLinePrefix's length tells there).
  uint64_t firstLongLine() const { return firstLongLine_; }

  // The first read failure, if one came.
  const FileStatus& error() const { return error_; }

  // From now on a line longer than kMaxLineBytes ends the reading: the
  // reader stops as soon as it has seen one byte too many (the rest of the
  // file is never read), AtEnd() is true and firstLongLine() tells which
  // line it was. For files whose every line must fit (a car file).
  void StopAtLongLine() { stopAtLongLine_ = true; }

  // Whether the file, read to its end, had changed by then (its length or
  // time of change not those of the open, or another number of bytes read):
  // another program wrote it while it was read.
  bool changedWhileRead() const { return changed_; }

 private:
  bool SkipTo(std::string_view prefix, std::string* line, size_t limit);
  // Room before the read area for the unread end of the previous block.
  static constexpr size_t kHeadroom = 64;
  static constexpr size_t kAlign = 64;

  // Makes at least one unread byte available; false at the end or on error.
  bool Fill();
  // Makes at least n (<= kMaxPrefix) unread bytes available side by side;
  // false when the file holds fewer (what it holds stays available).
  bool Ensure(size_t n);
  // Reads more of the file behind end_; false at the end or on error.
  bool ReadMore();
  // Consumes the line end that starts at pos_ (CR LF, LF or CR).
  void EatLineEnd();
  // Takes the next line, keeping up to limit bytes in out (when given);
  // returns its full length.
  size_t TakeLine(std::string* out, size_t limit);

  InputFile file_;
  const size_t blockSize_;
  std::unique_ptr<char[]> storage_;
  // The bytes read are base_[pos_, end_); reads go to base_ + kHeadroom,
  // an aligned address.
  char* base_ = nullptr;
  size_t pos_ = kHeadroom;
  size_t end_ = kHeadroom;
  bool eof_ = false;
  bool counting_ = true;
  bool stopAtLongLine_ = false;
  bool changed_ = false;
  uint64_t line_ = 0;
  uint64_t firstLongLine_ = 0;
  FileStatus error_;
};

}  // namespace velk::host
