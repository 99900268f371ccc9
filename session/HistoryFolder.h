// The folder of one game's history, $XDG_DATA_HOME/velk/history/<key>/,
// and the files in it, reached without following a symbolic link anywhere
// below $XDG_DATA_HOME/velk.
//
// Links at or above $XDG_DATA_HOME/velk are the user's choice (a data
// folder on another disk) and are followed. Below it, "history", the game's
// folder and every file in it are opened through the descriptor of the
// folder above (the system's /proc/self/fd/N names it), each name with
// O_NOFOLLOW: a link, or anything of another kind than expected, is refused
// and named, and nothing is written or deleted through it, whatever another
// program puts at a name meanwhile. The calls that open, read, write,
// rename and remove go through files/FileSystem.h, each naming the file by
// its path in the folder, so tests can make them fail.
#pragma once

#include "files/FileText.h"
#include "files/Files.h"
#include "files/GameLock.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>

namespace velk {

// The folder of all games' histories: $XDG_DATA_HOME/velk/history, or
// $HOME/.local/share/velk/history when XDG_DATA_HOME is empty or not an
// absolute path. Empty when neither names an absolute path: then nothing
// is kept anywhere.
QString HistoryRoot();

// Why HistoryRoot is empty, as a message says it.
QString NoHistoryRootReason();

class HistoryFolder {
 public:
  // What stands at a name in the folder, the name itself looked at (a link
  // is a link, wherever it leads).
  enum class Kind { Missing, File, Link, Other };

  // The folder key in root (as HistoryRoot gives it). Nothing is opened yet.
  HistoryFolder(const QString& root, const QString& key);
  ~HistoryFolder();
  HistoryFolder(const HistoryFolder&) = delete;
  HistoryFolder& operator=(const HistoryFolder&) = delete;

  // The folder's path, as failures name it.
  const QString& path() const { return path_; }
  // The path of a name in it.
  QString PathOf(const QString& name) const;

  // Opens the folder. With create, the folders that are missing are made:
  // those up to $XDG_DATA_HOME/velk as mkdir -p makes them, "history" and
  // the game's folder without following a link. Without create, a folder
  // that is missing is no failure: the folder stays closed (open() false).
  // A link, or anything not a folder, at "history" or at the game's folder
  // is a failure that names it.
  [[nodiscard]] host::FileStatus Open(bool create);
  bool open() const { return fd_ >= 0; }

  Kind Look(const QString& name) const;
  // The names in the folder, "." and ".." left out.
  QStringList Names() const;

  // Reads the regular file at name, opened without following a link, into
  // out; a file longer than limit bytes is a failure (and sets *tooLong). A
  // link or another kind of file is a failure that says what it is.
  [[nodiscard]] host::FileStatus Read(const QString& name, size_t limit, host::FileText& out,
                                      bool* tooLong = nullptr) const;
  // Writes bytes to a temporary file of ours in the folder, flushes it and
  // renames it over name (a link at the name is replaced, never written
  // through), then flushes the folder. On failure nothing of it is left.
  [[nodiscard]] host::FileStatus Write(const QString& name, std::string_view bytes) const;
  // Renames from to a name that must be free; nothing is replaced.
  [[nodiscard]] host::FileStatus RenameToFree(const QString& from, const QString& to) const;
  // Removes the name (a link is removed, not what it leads to).
  [[nodiscard]] host::FileStatus Remove(const QString& name) const;

  // Takes the lock of the folder itself (files/GameLock.h): one program at
  // a time changes the history.
  [[nodiscard]] host::FileStatus Lock(host::GameLock& lock) const;
  // Removes what a killed run was writing here (host::RemoveStaleTemporaries).
  void RemoveStaleTemporaries() const;

 private:
  // The name of a file in the folder for the system: through the folder's
  // descriptor.
  QByteArray Native(const QString& name) const;
  QString Through() const;

  QString root_;
  QString key_;
  QString path_;
  int fd_ = -1;
};

}  // namespace velk
