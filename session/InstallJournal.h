// The journal an install (or an uninstall) keeps in the data directory,
// "data\.velk-install", while it changes the game's files, so that a run
// killed at any moment leaves the game with all of the add-on or none of
// it: the next run reads the journal and finishes or rolls back.
//
// While the files are prepared (phase "prepare") the journal names the
// folders that hold the install's temporary files and the folders it
// makes; a run killed then is rolled back: those temporary files of that
// run go, and the folders it made when they are empty. Once every file is
// written and flushed, and the install's record kept (InstallRecord.h),
// the journal is replaced by one in phase "commit" that names each
// prepared file by its device, inode and size, with the name it goes to,
// each file an uninstall removes (by its identity too), and the folders it
// removes; a run killed then is finished.
//
// The journal has bounds of its own: its targets lie only under
// data\cars\, data\intrface\carimage\, or directly in data\; its temporary
// files are files of one run of ours beside their targets; in phase
// "commit" every target is one the record of its install names, and each
// prepared file must still be the very file the journal names. A journal
// outside those bounds is set aside, never obeyed.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// The journal's name in the data directory.
inline const QString kInstallJournalName = QStringLiteral(".velk-install");
// A journal longer than this is not one of ours.
inline constexpr int64_t kMaxInstallJournalBytes = int64_t(16) << 20;

enum class JournalKind { Install, Uninstall };
enum class JournalPhase { Prepare, Commit };

// A prepared file that goes to target (relative to the game folder).
struct JournalPut {
  QString temp;    // the temporary file's name, in the target's folder
  QString target;  // "data/cars/EAGLE9/EAGLE9.TXT", as spelled on disk
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
};

// A file an uninstall removes, when it is still that file.
struct JournalDrop {
  QString target;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
};

struct InstallJournal {
  JournalKind kind = JournalKind::Install;
  JournalPhase phase = JournalPhase::Prepare;
  int record = 0;  // the install's record
  QString token;   // the record's token
  int64_t pid = 0; // the run whose temporary files these are
  QStringList tempFolders;  // where its temporary files are
  QStringList madeFolders;  // the folders the run made, parents first
  std::vector<JournalPut> puts;
  std::vector<JournalDrop> drops;
  QStringList removedFolders;  // an uninstall's, deepest first, each when empty
};

// The journal's lines, without their line ends.
std::vector<std::string> FormatInstallJournal(const InstallJournal& journal);

// Reads a journal's text; false, with why saying what is amiss, unless it
// has the shape and stays within the bounds above (the record and the
// files on disk are not looked at here).
bool ParseInstallJournal(std::string_view text, InstallJournal& journal, QString& why);

// Whether a path relative to the game folder is one a journal may name as
// a target: plain parts (none empty, ".", ".." or VELK's own), under
// data/cars/ or data/intrface/carimage/ (those folders in any letter case)
// or a file directly in data/.
bool IsJournalTarget(const QString& path);
// The same for a folder: also data/, data/cars/, data/intrface/ and
// data/intrface/carimage/ themselves.
bool IsJournalFolder(const QString& path);

}  // namespace velk
