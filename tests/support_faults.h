// The fault-injecting file system: the file services' system calls (see
// files/FileSystem.h) pass to the real file system unless a fault injected
// here strikes them. The first fault injected puts this file system in
// place for the rest of the test program.
#pragma once

#include <QString>

namespace velk::tests {

// The file operations a test can make fail. Open: creating or opening a
// file; Read: a read of an open file; Write: writing content (strikes after
// half of it is written); Commit: the call that puts a written file at its
// name (the rename over its target, or a new file's link); Copy: the copy of
// one file's content to another; Delete: removing a file (our temporary
// files are never struck); Rename: rename(2) and renameat2(2); Link:
// link(2); Sync: fsync of a file or directory.
enum class FileOp { Open, Read, Write, Commit, Copy, Delete, Rename, Link, Sync };

// Makes the next `op` on a path ending (case-insensitively, after
// resolution) with pathSuffix fail with reason (as EIO), after `skip` such
// operations have succeeded. Faults are used once. Operations on a
// temporary file are matched by the path of the file it stands for.
void InjectFault(FileOp op, const QString& pathSuffix, const QString& reason, int skip = 0);

// The same with the system's error number: the call fails as if the system
// had returned err (the reason is its strerror text), so the code's answer
// to that error runs (a link(2) refused with EPERM falls back to a rename).
void InjectErrno(FileOp op, const QString& pathSuffix, int err, int skip = 0);

// Drops every fault not yet struck.
void ClearFaults();

// How many injected faults have not struck yet.
int PendingFaults();

}  // namespace velk::tests
