// The system calls under the file services (Files.h): every call that opens,
// reads, writes, flushes, copies, renames, links or removes a file goes
// through this one interface. The program uses the real file system; a test
// puts a file system of its own in its place to make chosen calls fail.
//
// Every call names `file`: the file it serves, as a failure report names it
// (for our temporary file beside a target, the target). A call returns 0 on
// success, else the system's error number, and then sets *reason to the
// words for it. Calls interrupted by a signal are retried; nothing throws.
//
// Looking at names and metadata (stat, lstat, readdir) is not part of it.
#pragma once

#include <QString>

#include <sys/types.h>

#include <cstddef>

namespace velk::host {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2) of path with flags and mode; *fd receives the descriptor.
  virtual int Open(const QString& file, const char* path, int flags, mode_t mode, int* fd,
                   QString* reason) = 0;

  // One read(2) of up to size bytes; *got receives the number read, 0 at
  // the end of the file.
  virtual int Read(const QString& file, int fd, char* buffer, size_t size, size_t* got,
                   QString* reason) = 0;

  // Writes all of [data, data + size), in as many write(2) calls as it
  // takes; a write that makes no progress is EIO.
  virtual int Write(const QString& file, int fd, const char* data, size_t size,
                    QString* reason) = 0;

  // fsync(2) of an open file.
  virtual int Sync(const QString& file, int fd, QString* reason) = 0;

  // Opens the directory dir ("" for the current one) and fsyncs it.
  virtual int SyncDirectory(const QString& file, const char* dir, QString* reason) = 0;

  // Copies the rest of the open file `from` (the file source) to the end of
  // the open file `to`, block by block, until `from` is at its end.
  virtual int Copy(const QString& source, int from, const QString& file, int to,
                   QString* reason) = 0;

  // rename(2) of a finished temporary file over its target: the step that
  // puts a written file in place.
  virtual int Replace(const QString& file, const char* temp, const char* target,
                      QString* reason) = 0;

  // rename(2): to is replaced in one step when it exists.
  virtual int Rename(const QString& file, const char* from, const char* to, QString* reason) = 0;

  // renameat2(2) with RENAME_NOREPLACE: fails with EEXIST when to exists.
  virtual int RenameNoReplace(const QString& file, const char* from, const char* to,
                              QString* reason) = 0;

  // link(2): a second name `to` for the file at from.
  virtual int Link(const QString& file, const char* from, const char* to, QString* reason) = 0;

  // unlink(2).
  virtual int Unlink(const QString& file, const char* path, QString* reason) = 0;
};

// The file system of the machine.
FileSystem& RealFileSystem();

// The file system the file services use: the real one unless another was
// put in its place.
FileSystem& CurrentFileSystem();

// Puts fs in place of the current file system for every later call;
// nullptr puts the real one back. fs must outlive its use. Calls already
// running on other threads may still go to the one before.
void UseFileSystem(FileSystem* fs);

}  // namespace velk::host
