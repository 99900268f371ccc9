// File services: existence, copy, delete and replacement of files on paths
// written the game's way ("data\opponent.txt"), with names compared without
// regard to case as the game's Windows file layer compares them.
//
// Their system calls go through the file system in use (files/FileSystem.h).
//
// Every service that can fail returns a FileStatus: empty on success, else a
// FileError naming the operation, the path and the system's reason (the
// strerror text of the call that failed). Nothing here throws or ends the
// process; callers decide what the user sees.
//
// Every file written is first written in full to a temporary file of ours
// beside it (IsTemporaryName), flushed to disk and then renamed into place,
// so a name only ever holds an old file or a whole new one. A symbolic link
// standing at the name is replaced, never written through; links in the
// directories above it are followed as usual.
#pragma once

#include "files/FileText.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::host {

// The longest line any reader of the game's text files holds, in bytes. A
// longer line makes the file's reader refuse it (or the import skip the
// block), so memory stays bounded whatever a file holds.
inline constexpr size_t kMaxLineBytes = 32767;

struct FileError {
  QString operation;  // "open", "read", "write", "replace", "copy", "delete", ...
  QString path;       // the path as it was resolved on disk
  QString reason;     // the system's words

  // "Could not write /games/c2/data/OPPONENT.TXT: No space left on device"
  QString message() const;
};

// Empty when the service succeeded.
using FileStatus = std::optional<FileError>;

// The system's words for an errno value (strerror), for FileError::reason.
QString SystemReason(int err);

// ---- names -------------------------------------------------------------------

// One directory's entries, read once in the order the directory returns
// them. Lookups follow the rule of ResolvePath for one component. Meant for
// a caller that looks up many names in one directory (the import writing
// thousands of car files): the directory is not read again, so changes made
// by others after the read are not seen; names the caller creates itself go
// in with Add.
class DirectoryListing {
 public:
  // Reads the directory at dirPath ('/' or '\' separators, already
  // resolved). A directory that cannot be read gives an empty listing and
  // error() says why.
  explicit DirectoryListing(const QString& dirPath);

  // The entry named exactly name when there is one, else the first entry,
  // in directory order, equal to name without regard to case; empty when
  // no entry matches.
  QString Find(const QString& name) const;

  // Enters a name the caller has created in the directory, after every
  // entry read (so it never hides an earlier case twin).
  void Add(const QString& name);

  const FileStatus& error() const { return error_; }
  // The directory, with a final '/'.
  const QString& path() const { return dir_; }

 private:
  void Enter(const QByteArray& name);

  QString dir_;
  QSet<QByteArray> exact_;
  QHash<QByteArray, QByteArray> first_;  // folded name -> first entry in order
  FileStatus error_;
};

// Every entry of the directory at dirPath equal to name without regard to
// case, in the order the directory returns them. Two or more are case twins:
// names the game (on Windows) cannot tell apart. Empty when the directory
// cannot be read.
QStringList CaseTwins(const QString& dirPath, const QString& name);
// The same for several names, the directory read once: one list a name.
std::vector<QStringList> CaseTwins(const QString& dirPath, const QStringList& names);

// Turns backslashes into '/' and resolves each component against what is on
// disk as the game's Windows layer does: the exact spelling when the
// directory has an entry of exactly that name, else the first entry, in the
// order the directory returns them, that matches without regard to case. A
// component with no match keeps its spelling (and so do all after it), so a
// file that does not exist yet is created under the name given. Every
// directory on the way may be read; the last component's directory always
// is. Never fails.
QString ResolvePath(const QString& path);

// True when a file (not a directory) of that name exists, decided by the
// directory listing (so also on file systems that take any spelling). An
// empty path never exists. A symbolic link counts when it leads to a file.
bool Exists(const QString& path);

// True when anything stands at exactly this path, its names taken as
// spelled (nothing is looked up without regard to case, no directory is
// read): for the program's own files, whose names it writes itself.
bool ExistsAsSpelled(const QString& path);

// True for the names of our temporary files: ".velk-<pid>-<hex>.tmp". No
// game file has such a name (they never end in ".C2C" or ".txt"). When pid
// is given it receives the number of the process that made the file.
bool IsTemporaryName(const QString& name, int64_t* pid = nullptr);

// Removes the files in dir whose name IsTemporaryName and whose process is
// gone (no process of that number; this process counts as alive), left by
// a program that was killed while writing. Nothing else is touched. Returns
// how many were removed.
int RemoveStaleTemporaries(const QString& dir);

// ---- copy, delete, rename ----------------------------------------------------------

// Makes destination a copy of source (a regular file). The destination's
// name holds its old content or the new content in full at every moment,
// and a link standing at it is replaced by the copy.
[[nodiscard]] FileStatus CopyFile(const QString& source, const QString& destination);

// Removes the file (a link at the name is removed, not what it leads to). A
// file that is already absent is no failure: it is gone, which is what the
// caller wants.
[[nodiscard]] FileStatus DeleteFile(const QString& path);

// Renames from over to with rename(2) (a file at `to` is replaced in one
// step) and flushes the directory of each.
[[nodiscard]] FileStatus RenameFile(const QString& from, const QString& to);

// Flushes the directory's entries to disk (fsync), so that renames and new
// names in it survive a crash. File systems that cannot flush a directory
// (EINVAL, ENOTSUP) count as done.
[[nodiscard]] FileStatus SyncDirectory(const QString& dir);

// ---- staged replacement --------------------------------------------------------------

// A replacement written in full and flushed to disk in `temp`, beside
// `target`, not yet in place. RenameFile(temp, target) puts it there (the
// lists' commit, session/ListCommit.h, does so for several at once), Discard
// drops it; one of the two must follow.
struct PreparedFile {
  QString temp;
  QString target;
};

// Removes the temporary file; the target is untouched.
void Discard(const PreparedFile& prepared);

// Writes a copy of source in full to a temporary file beside destination,
// flushed to disk, and describes it in prepared. On failure nothing is left.
[[nodiscard]] FileStatus PrepareCopy(const QString& source, const QString& destination,
                                     PreparedFile& prepared);

// ---- text files ------------------------------------------------------------------

enum class WriteMode {
  // The target is replaced: the new content goes to a temporary file that
  // Commit renames over it. Until then the target keeps its old content.
  Replace,
  // The file must not exist yet. The content goes to a temporary file that
  // Commit puts at the name without replacing anything (link(2), or
  // renameat2 with RENAME_NOREPLACE, or where neither works a rename after
  // checking the name is free): a file, a case twin or a link (dangling or
  // not) already there is left alone and reported as "File exists". The
  // file's content is flushed to disk before it takes the name; the
  // directory is not (a caller that makes many files calls SyncDirectory
  // once after them), so a crash may lose the name but never shows a part
  // of the file under it.
  CreateNew,
};

struct ResolvedName;  // a resolved path (Files.cpp)

// Writes a text file line by line, each line followed by CR LF. Until Commit
// succeeds nothing of the new content counts; a writer dropped without
// Commit, or a failure on the way, leaves no trace (the old file in full, or
// no new file, and no temporary file).
class TextWriter {
 public:
  TextWriter();
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates the temporary file beside path. For CreateNew a name already
  // taken is reported here.
  [[nodiscard]] FileStatus Open(const QString& path, WriteMode mode = WriteMode::Replace);
  // CreateNew for a name in a directory read once for many files: the
  // listing decides whether the name (in any letter case) is taken, so the
  // directory is not read again. The file still never replaces one that
  // another program made since the listing was read.
  [[nodiscard]] FileStatus OpenNew(const DirectoryListing& listing, const QString& name);
  // Buffers the bytes and CR LF; a failure is kept and reported by Commit.
  void WriteLine(std::string_view text);
  // Buffers the bytes as they are, with no line end added (a file copied
  // byte for byte).
  void Write(std::string_view bytes);
  // Writes out what is buffered and starts the disk on it without waiting
  // (a caller writing many files starts each, then flushes each with
  // Prepare or Commit, which then wait for writes already under way). The
  // buffer's memory is given back. A failure is kept and reported by
  // Commit or Prepare.
  void StartWriteback();
  // Writes out and flushes the content, then puts the file in place.
  [[nodiscard]] FileStatus Commit();
  // Replace mode only: writes out and flushes the content without putting
  // it in place, and hands the temporary file to the caller (RenameFile or
  // Discard it). The writer is finished either way.
  [[nodiscard]] FileStatus Prepare(PreparedFile& prepared);

 private:
  struct Impl;
  [[nodiscard]] FileStatus OpenResolved(const ResolvedName& resolved, WriteMode mode);
  std::unique_ptr<Impl> impl_;
};

// Many new files in one directory (the import's car files), made in
// batches: each file's content is written to a temporary file of ours beside
// its name; then the whole batch is flushed to disk (the writeback of every
// file started first, then each waited for) and closed; only then is each
// file put at its name as WriteMode::CreateNew puts one, never replacing
// anything. A kill at any moment leaves whole files under names and
// temporary files (RemoveStaleTemporaries), never an empty or partial file
// under a name. The directory is flushed once, by Finish.
class NewFileBatch {
 public:
  // The most files a batch holds open.
  static constexpr size_t kMaxOpen = 256;

  // Told of each file that was written but could not be flushed or put at
  // its name (its temporary file is gone); tag is the one Add was given.
  using FailureHandler = std::function<void(uint64_t tag, const FileError& error)>;

  NewFileBatch(DirectoryListing& listing, FailureHandler onFailure, size_t maxOpen = kMaxOpen);
  // Drops the files that were not put in place.
  ~NewFileBatch();
  NewFileBatch(const NewFileBatch&) = delete;
  NewFileBatch& operator=(const NewFileBatch&) = delete;

  // Writes content to a temporary file for the new file `name` of the
  // listing's directory and enters the name in the listing. A name already
  // taken (in any letter case) and a failure to create or write are
  // reported here, and nothing is left. The caller places the batch when
  // full() says so.
  [[nodiscard]] FileStatus Add(const QString& name, std::string_view content, uint64_t tag);
  bool full() const;
  // Flushes every file added since the last Place, then puts each at its
  // name; the failures go to the handler.
  void Place();
  // Places what is left, then flushes the directory once when any file of
  // the batch took its name; the directory's failure is returned.
  [[nodiscard]] FileStatus Finish();
  // The files put at their names so far.
  int placed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Creates the file at path with length 0, or replaces the one that is there
// by an empty one.
[[nodiscard]] FileStatus WriteEmptyFile(const QString& path);

// ---- reading ---------------------------------------------------------------------

// Reads from an open file in large blocks; the low-level reader under the
// line splitter.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens a regular file for reading. The open never blocks: a FIFO, a
  // device, a socket or a directory is refused at once ("not a regular
  // file", a directory "not a regular file (a directory)").
  [[nodiscard]] FileStatus Open(const QString& path);
  // Reads up to size bytes; sets got to the number read, 0 at the end.
  [[nodiscard]] FileStatus Read(char* buffer, size_t size, size_t& got);
  // Reads the rest of the file into out (replacing its content), but no
  // more than limit + 1 bytes: out.size() > limit tells that the file holds
  // more than limit. On a read error out holds what was read before it.
  [[nodiscard]] FileStatus ReadAll(FileText& out, size_t limit);
  void Close();
  const QString& path() const { return path_; }
  // The file's length when it was opened.
  int64_t size() const { return size_; }
  // Whether the open file's length or modification time is no longer what
  // it was at the open, or the reads gave another number of bytes than it
  // held then: another program changed it while it was read.
  bool ChangedSinceOpen() const;

 private:
  // A copy reads the source's descriptor in blocks of its own.
  friend FileStatus PrepareCopy(const QString& source, const QString& destination,
                                PreparedFile& prepared);
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t read_ = 0;
  int64_t mtimeSec_ = 0;
  int64_t mtimeNsec_ = 0;
  QString path_;
};

}  // namespace velk::host
