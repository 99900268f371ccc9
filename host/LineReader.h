// Splits a file into lines. A line ends at CR LF, at a lone LF or at a lone
// CR; the line end is not part of the line. NUL and bytes 0x80-0xFF are
// ordinary bytes. The file is read in large blocks, so a line of any length
// costs only its own bytes, and a line that is passed over is never held.
#pragma once

#include "host/Files.h"

#include <QString>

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

  FileStatus Open(const QString& path);

  // True when nothing is left to read; true at once for an empty file.
  // After a read error it is true too, and error() tells why.
  bool AtEnd();

  // Reads the next line whole into out (replacing its content). At the end
  // of the file out becomes empty.
  void ReadLine(std::string& out);

  // Reads the next line but keeps only its first `limit` bytes in out; the
  // rest of the line is passed over without being held. Returns the line's
  // full length in bytes.
  size_t ReadLinePrefix(std::string& out, size_t limit);

  // Passes over the next line and its line end without holding it.
  void SkipLine();

  // Passes over lines until one whose first prefix.size() bytes equal
  // prefix, ASCII letters compared without regard to case; that line is
  // passed over too, and true is returned. At the end of the file every line
  // has been passed over and false is returned. The result is the same as
  // reading line by line and testing each, but the reader jumps from one
  // possible line start to the next, many bytes at a time.
  // prefix: ASCII, 1 to kMaxPrefix bytes, letters in upper case, no CR or
  // LF, its first byte not a letter.
  bool SkipToLineStartingWith(std::string_view prefix);

  // The first read failure, if one came.
  const FileStatus& error() const { return error_; }

 private:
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

  InputFile file_;
  const size_t blockSize_;
  std::unique_ptr<char[]> storage_;
  // The bytes read are base_[pos_, end_); reads go to base_ + kHeadroom,
  // an aligned address.
  char* base_ = nullptr;
  size_t pos_ = kHeadroom;
  size_t end_ = kHeadroom;
  bool eof_ = false;
  FileStatus error_;
};

namespace seam {

// Which search LineReader uses to find line starts: 0 the portable one,
// 1 SSE2, 2 AVX2, -1 the fastest the processor has (the default). Levels
// the processor or build lacks fall back to the next lower one.
void SetLineStartSearch(int level);

}  // namespace seam

}  // namespace velk::host
