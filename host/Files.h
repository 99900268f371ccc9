// File services: existence, copy, delete and atomic replacement of files on
// paths written the game's way ("data\opponent.txt"), with names compared
// without regard to case.
//
// Every service that can fail returns a FileStatus: empty on success, else a
// FileError naming the operation, the path and the system's reason. Nothing
// here throws or ends the process; callers decide what the user sees.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace velk::host {

struct FileError {
  QString operation;  // "open", "read", "write", "replace", "copy", "delete", ...
  QString path;       // the path as it was resolved on disk
  QString reason;     // the system's words

  // "Could not write /games/c2/data/OPPONENT.TXT: No space left on device"
  QString message() const;
};

// Empty when the service succeeded.
using FileStatus = std::optional<FileError>;

// Turns backslashes into '/' and resolves each component against what is on
// disk: the exact name first, else the first case-insensitive match in name
// order. A component with no match keeps its spelling, so a file that does
// not exist yet is created under the name given. Never fails.
QString ResolvePath(const QString& path);

// True when a file (not a directory) of that name exists. An empty path
// never exists.
bool Exists(const QString& path);

// Makes destination a copy of source. An existing destination is replaced
// atomically: at every moment it holds its old or its new content in full.
FileStatus CopyFile(const QString& source, const QString& destination);

// Removes the file. A file that is already absent is no failure: it is gone,
// which is what the caller wants.
FileStatus DeleteFile(const QString& path);

enum class WriteMode {
  // The file is written into a temporary file beside the target, which
  // Commit renames over the target: until then the target keeps its old
  // content in full.
  Replace,
  // The file must not exist yet: it is created exclusively and written in
  // place; a file already there is left alone and reported.
  CreateNew,
};

// Writes a text file line by line, each line followed by CR LF. Until Commit
// succeeds nothing of the new content counts; a writer dropped without
// Commit, or a failure on the way, leaves no trace (the old file in full, or
// no new file).
class TextWriter {
 public:
  TextWriter();
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  FileStatus Open(const QString& path, WriteMode mode = WriteMode::Replace);
  // Buffers the bytes and CR LF; a failure is kept and reported by Commit.
  void WriteLine(std::string_view text);
  FileStatus Commit();

 private:
  struct Impl;
  Impl* impl_;
};

// Creates the file at path with length 0, or empties the one that is there.
FileStatus WriteEmptyFile(const QString& path);

// Reads from an open file in large blocks; the low-level reader under the
// line splitter.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  FileStatus Open(const QString& path);
  // Reads up to size bytes; sets got to the number read, 0 at the end.
  FileStatus Read(char* buffer, size_t size, size_t& got);
  void Close();
  const QString& path() const { return path_; }

 private:
  int fd_ = -1;
  QString path_;
};

namespace seam {

// The file operations a test can make fail.
enum class FileOp { Open, Read, Write, Commit, Copy, Delete };

// Makes the next `op` on a path ending (case-insensitively, after
// resolution) with pathSuffix fail with reason, after `skip` such operations
// have succeeded. Faults are used once. For Write the failure strikes after
// part of the content has been written, so a half-written file is tried.
void InjectFault(FileOp op, const QString& pathSuffix, const QString& reason,
                 int skip = 0);
void ClearFaults();
// How many injected faults have not struck yet.
int PendingFaults();

}  // namespace seam

}  // namespace velk::host
