// The record of every add-on installed into a game, kept until it is
// uninstalled, outside the game and beside the lists' history:
// $XDG_DATA_HOME/velk/installs/<the game's hash>/ (the same hash of the
// game directory's real path as the history's folder). One file per
// install, "install-<id>.json", names the files it wrote with the SHA-256
// of their bytes, the files it found already there with the same bytes,
// and the files it replaced with their bytes before, which are kept in the
// same folder, each named by its hash ("<sha256>.bin"). A link standing at
// the folder, at a record or at a kept file is refused, never followed.
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velk {

// SHA-256 of bytes given piece by piece.
class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  void Add(std::string_view bytes);
  // The hash in lower-case hex; the hash is finished by it.
  QString Hex();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct FileDigest {
  QString sha256;
  int64_t bytes = 0;
};

// The hash and length of the regular file at path (a link at it is
// refused), read in blocks.
[[nodiscard]] host::FileStatus HashFile(const QString& path, FileDigest& digest);

struct RecordedFile {
  QString path;  // relative to the game folder, '/' between the parts, as on disk
  QString sha256;
  int64_t bytes = 0;
  // For a file replaced: its bytes before (kept as KeptPath(oldSha256)).
  QString oldSha256;
  int64_t oldBytes = 0;
};

struct InstallRecord {
  int id = 0;
  // A random word the install's journal names too: a journal that does not
  // name it does not touch the record.
  QString token;
  QDateTime time;   // UTC
  QString program;  // "velk-cli 1.0.0"
  QString archive;  // the archive's file name
  // The files are the game's own archive DATA.TWT unpacked into data\.
  bool unpacked = false;
  std::vector<CarRecord> cars;  // the cars whose files were placed
  std::vector<RecordedFile> written;
  std::vector<RecordedFile> found;
  std::vector<RecordedFile> replaced;
  // The folders the install made, relative as the files, parents first.
  QStringList madeFolders;

  // Whether the install wrote, found or replaced the file at path.
  bool Holds(const QString& path) const;
};

class InstallRecords {
 public:
  // The records of the game in gameDir (any path to it: the real path is
  // the key).
  explicit InstallRecords(const QString& gameDir);

  // The folder of every game's records; empty when the system names no
  // data directory.
  static QString Root();
  // The game's real path, and its records' folder.
  const QString& game() const { return game_; }
  const QString& folder() const { return folder_; }

  // Every record of the game, by id. No folder yet: none, no failure.
  [[nodiscard]] host::FileStatus List(std::vector<InstallRecord>& records) const;
  [[nodiscard]] host::FileStatus Read(int id, InstallRecord& record) const;
  // An id no record has; the folder is made when missing.
  [[nodiscard]] host::FileStatus NewId(int& id);
  // Writes the record as a new file (never over another record).
  [[nodiscard]] host::FileStatus Write(const InstallRecord& record);
  // Replaces the record of record.id, which is there, by this one.
  [[nodiscard]] host::FileStatus Update(const InstallRecord& record);
  // Removes the record, then every kept file no record needs any more.
  [[nodiscard]] host::FileStatus Remove(int id);
  // Keeps the bytes of the file at path in the folder (once for equal
  // bytes); digest says which.
  [[nodiscard]] host::FileStatus Keep(const QString& path, FileDigest& digest);
  // Where bytes kept by Keep are.
  QString KeptPath(const QString& sha256) const;

 private:
  QString RecordPath(int id) const;
  [[nodiscard]] host::FileStatus Save(const InstallRecord& record, host::WriteMode mode);
  // Makes the folder when missing; a link on the way below the data
  // directory's "velk" is refused.
  [[nodiscard]] host::FileStatus MakeFolder();
  // The folder is one of ours (a real folder, no link) or missing.
  [[nodiscard]] host::FileStatus CheckFolder() const;

  QString game_;
  QString folder_;
};

}  // namespace velk
