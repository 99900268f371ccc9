/*
 * Installs an add-on into a game's folder, takes one out again, and finishes or undoes either
 * after a kill. New bytes first go to temporary files beside their targets; then a journal in
 * phase Commit names each rename and removal, and Apply carries them out. Installer streams and
 * stages the files, Uninstaller sorts recorded files into those to restore, remove or leave, and
 * FinishInterruptedInstall rolls a leftover journal back or carries it through. The caller must
 * hold the game's lock, and a leftover journal blocks a new install or uninstall.
 */
#include "session/AddonInstall.h"

#include "files/FileSystem.h"
#include "files/Text.h"
#include "game/Pack.h"
#include "session/AddonArchive.h"
#include "session/CommitMarker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

QString WithSlash(const QString& dir) {
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// Relative paths are joined to the result by plain concatenation, so it must end in a slash.
QString GameOf(const QString& gameDir) { return WithSlash(host::ResolvePath(WithSlash(gameDir))); }

QString JournalPath(const QString& game) {
  return host::ResolvePath(game + QStringLiteral("data")) + QLatin1Char('/') + kInstallJournalName;
}

// "data/cars/a.car" gives "data/cars"; a name without a slash gives an empty folder.
QString FolderOf(const QString& path) { return path.section(QLatin1Char('/'), 0, -2); }
QString NameOf(const QString& path) { return path.section(QLatin1Char('/'), -1); }

host::FileError Failure(const QString& operation, const QString& path, const QString& reason) {
  return host::FileError{operation, path, reason};
}

// Ties a journal to its record: FinishInterruptedInstall takes a record for the journal's own only
// when both hold the same token, not merely the same number.
QString NewToken() {
  const quint64 a = QRandomGenerator::system()->generate64();
  const quint64 b = QRandomGenerator::system()->generate64();
  return QString::number(a, 16) + QString::number(b, 16);
}

// Refuses to go on unless the game's lock (files/GameLock.h) is held: a
// try to take it must fail. (It cannot tell this process's hold from
// another's: it catches the caller that forgot to lock.)
host::FileStatus RequireLock(const QString& game) {
  const int fd = ::open(QFile::encodeName(game).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(QStringLiteral("open"), game, host::SystemReason(errno));
  // A flock belongs to the opening of the file, so this fresh descriptor conflicts even with a
  // lock held by this very process. If the try succeeds, closing the descriptor lets the lock go
  // again.
  const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  if (!unheld) return std::nullopt;
  return Failure(QStringLiteral("change"), game,
                 QStringLiteral("the game's lock is not held (a fault of VELK)"));
}

// The journal is written whole each time: an install writes it in phase Prepare and then again,
// under the same name, in phase Commit.
host::FileStatus WriteJournal(const QString& path, const InstallJournal& journal) {
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  for (const std::string& line : FormatInstallJournal(journal)) writer.WriteLine(line);
  return writer.Commit();
}

host::FileStatus RemoveJournal(const QString& path) {
  if (auto error = host::DeleteFile(path)) return error;
  // Until the folder is flushed, a power loss could bring the journal back, and the next start
  // would act on it.
  return host::SyncDirectory(FolderOf(path));
}

// Removes the temporary files of run pid in the folders (relative to the
// game): nothing else is touched.
void RemoveTemporaries(const QString& game, const QStringList& folders, int64_t pid) {
  for (const QString& folder : folders) {
    const QString dir = game + folder + QLatin1Char('/');
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      int64_t of = 0;
      // A temporary name carries the number of the process that made it, which the journal holds
      // as pid; those of other processes stay.
      if (!host::IsTemporaryName(name, &of) || of != pid) continue;
      if (!IdentityOf(dir + name).regular) continue;
      static_cast<void>(host::DeleteFile(dir + name));
    }
  }
}

// Removes each folder (relative to the game) that is empty, in the order
// given; the ones removed.
QStringList RemoveEmptyFolders(const QString& game, const QStringList& folders) {
  QStringList removed;
  for (const QString& folder : folders) {
    const QString path = game + folder;
    const FileIdentity there = IdentityOf(path);
    if (!there.exists || there.regular) continue;
    // rmdir itself refuses a folder that holds something, so no separate look for files is needed.
    // Callers must list children before parents: with "data" ahead of "data/cars", "data" would
    // stay.
    if (::rmdir(QFile::encodeName(path).constData()) == 0) {
      removed << folder;
      static_cast<void>(host::SyncDirectory(FolderOf(path)));
    }
  }
  return removed;
}

// Renames a prepared file over its target without flushing the folder:
// the caller flushes each folder once.
host::FileStatus PutInPlace(const QString& temp, const QString& target) {
  QString reason;
  // Rename gives a true value on failure, with the words for it in reason.
  if (host::CurrentFileSystem().Rename(target, QFile::encodeName(temp).constData(),
                                       QFile::encodeName(target).constData(), &reason)) {
    return Failure(QStringLiteral("rename %1 to").arg(temp), target, reason);
  }
  return std::nullopt;
}

// The steps of a journal in phase "commit": each prepared file to its
// target, each file to remove when it is still the file named, each folder
// to remove when empty. removed receives the folders removed.
host::FileStatus Apply(const QString& game, const InstallJournal& journal,
                       const std::vector<bool>& done, QStringList& removed) {
  // Files are put in place first, then files are removed, then folders, which can only go once
  // they are empty. Any failure returns at once and leaves the journal to the caller, so that the
  // steps can be taken up again: renames already made are passed over through done, removals
  // through the identity check.
  QSet<QString> folders;
  for (size_t i = 0; i < journal.puts.size(); ++i) {
    if (done[i]) continue;
    const JournalPut& put = journal.puts[i];
    const QString target = game + put.target;
    if (auto error = PutInPlace(FolderOf(target) + QLatin1Char('/') + put.temp, target)) {
      return error;
    }
    folders.insert(FolderOf(target));
  }
  for (const JournalDrop& drop : journal.drops) {
    const QString target = game + drop.target;
    const FileIdentity now = IdentityOf(target);
    // The path alone is not enough: a file put there since the journal was written has another
    // inode or size and stays. A file already removed by an earlier run is passed over here as
    // well.
    if (!now.regular || now.device != drop.device || now.inode != drop.inode ||
        now.size != drop.size) {
      continue;
    }
    if (auto error = host::DeleteFile(target)) return error;
    folders.insert(FolderOf(target));
  }
  // The renames and removals must be on disk before the caller removes the journal, which is the
  // only thing that could repeat them.
  for (const QString& folder : folders) {
    if (auto error = host::SyncDirectory(folder)) return error;
  }
  removed = RemoveEmptyFolders(game, journal.removedFolders);
  return std::nullopt;
}

// ---- installing ----------------------------------------------------------------

// One file of the add-on streamed to its temporary file.
struct Staged {
  // Points into the plan's list of files, so the plan must outlive the run and its list must not
  // change meanwhile.
  const AddonFile* file = nullptr;
  host::PreparedFile prepared;
};

// A file streamed whose flush has begun: the writer holds it open.
struct Writing {
  const AddonFile* file = nullptr;
  std::unique_ptr<host::TextWriter> writer;
};

// The files written before their flushes are waited for: the disk works on
// them all the while the next are written.
constexpr size_t kFlushBatch = 128;

// Carries out one install and is run once. A file moves from writing_ (flush begun) to staged_
// (flushed) and from there, in Commit, to its target; up to that point the game's own files are
// untouched.
class Installer {
 public:
  Installer(const AddonPlan& plan, ConflictAnswer answer, const InstallProgress& progress)
      : plan_(plan),
        answer_(answer),
        progress_(progress),
        game_(GameOf(plan.gameDir)),
        journalPath_(JournalPath(game_)),
        records_(game_) {}

  AddonInstallReport Run() {
    if (Begin() && Stream() && Commit()) return report_;
    // Once pending is set, the journal in phase Commit is on disk and some files may be in place
    // already. Nothing is undone then: the next FinishInterruptedInstall goes on from the journal.
    if (!report_.pending) RollBack();
    return report_;
  }

 private:
  bool Fail(const host::FileError& error) {
    report_.error = error;
    return false;
  }

  bool Begin();
  bool MakeFolder(const QString& folder);
  bool Stream();
  bool StreamPack();
  // Streams one file, its bytes handed over by read; archiveRead tells the
  // bytes of the archive read so far.
  using DataReader = std::function<host::FileStatus(const ArchiveReader::Sink&)>;
  bool StreamFile(const AddonFile& file, int64_t& total, const DataReader& read,
                  const std::function<int64_t()>& archiveRead);
  bool Decide(const AddonFile& file, const FileDigest& digest, bool& place);
  bool FlushWriting();
  bool Commit();
  void RollBack();

  const AddonPlan& plan_;
  ConflictAnswer answer_;
  const InstallProgress& progress_;
  QString game_;
  QString journalPath_;
  InstallRecords records_;
  InstallJournal journal_;
  InstallRecord record_;
  std::vector<Writing> writing_;  // streamed, their flushes begun
  std::vector<Staged> staged_;    // flushed, to be put in place
  // These two tell RollBack what has reached the disk and must be removed again.
  bool journalWritten_ = false;
  bool recordWritten_ = false;
  AddonInstallReport report_;
};

bool Installer::Begin() {
  if (auto error = RequireLock(game_)) return Fail(*error);
  if (!plan_.CanInstall()) {
    return Fail(Failure(QStringLiteral("install"), plan_.archive,
                        QStringLiteral("the add-on's plan does not allow it")));
  }
  // A leftover journal names steps still to be finished or undone; writing a new one over it would
  // lose them.
  if (IdentityOf(journalPath_).exists) {
    return Fail(Failure(QStringLiteral("install"), plan_.archive,
                        QStringLiteral("an earlier install or uninstall of an add-on was not "
                                       "finished (%1); open the game again first")
                            .arg(journalPath_)));
  }
  if (auto error = records_.NewId(record_.id)) return Fail(*error);
  record_.token = NewToken();
  record_.archive = QFileInfo(plan_.archive).fileName();
  record_.unpacked = plan_.gameArchive;
  QStringList made, temps;
  QSet<QString> seen;
  for (const AddonFile& f : plan_.files) {
    const QStringList parts = f.target.split(QLatin1Char('/'));
    // For "data/cars/a.car" this looks at "data" and then at "data/cars". Parents thus come before
    // children in made, as mkdir makes only one level at a time.
    for (qsizetype i = 1; i < parts.size(); ++i) {
      const QString folder = parts.mid(0, i).join(QLatin1Char('/'));
      if (seen.contains(folder)) continue;
      seen.insert(folder);
      if (!IdentityOf(game_ + folder).exists) made << folder;
    }
    // Temporary files lie beside their targets, so these are the folders RemoveTemporaries has to
    // search after a kill.
    if (!temps.contains(FolderOf(f.target))) temps << FolderOf(f.target);
  }
  journal_ = InstallJournal{JournalKind::Install, JournalPhase::Prepare, record_.id,
                            record_.token, int64_t(::getpid()), temps, made, {}, {}, {}};
  // The game's archive unpacked into a game that has no data folder yet:
  // the journal's folder is made first.
  const QString dataFolder = FolderOf(journalPath_).mid(game_.size());
  // The folder is taken out of made only after journal_ got its copy of the list, so the journal
  // still names it and a recovery can remove it.
  if (!made.isEmpty() && made.first() == dataFolder && !MakeFolder(made.takeFirst())) {
    return false;
  }
  // Written before the other folders are made, so that a kill between two of them leaves a list of
  // what to take away.
  if (auto error = WriteJournal(journalPath_, journal_)) return Fail(*error);
  journalWritten_ = true;
  for (const QString& folder : made) {
    if (!MakeFolder(folder)) return false;
  }
  report_.madeFolders = record_.madeFolders;
  return true;
}

bool Installer::MakeFolder(const QString& folder) {
  const QString path = game_ + folder;
  if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
    if (errno == EEXIST) return true;  // another program made it since: not ours
    return Fail(Failure(QStringLiteral("create"), path, host::SystemReason(errno)));
  }
  // Noted before the flush is checked, so that RollBack removes the folder even when the flush
  // fails. Only folders made here are noted; one found there already is left alone by a rollback
  // and by the uninstall.
  record_.madeFolders << folder;
  if (auto error = host::SyncDirectory(FolderOf(path))) return Fail(*error);
  return true;
}

bool Installer::Stream() {
  if (plan_.gameArchive) return StreamPack();
  ArchiveReader reader;
  if (auto error = reader.Open(plan_.archive)) return Fail(*error);
  size_t next = 0;
  int index = 0;
  int64_t total = 0;
  ArchiveEntry header;
  while (next < plan_.files.size() && reader.Next(header)) {
    const AddonFile& f = plan_.files[next];
    // index counts the archive's entries from 0, and the plan's files must be in the order of
    // their entries. With files at entries 2 and 5, headers 0 and 1 are passed over, 2 is
    // streamed, 3 and 4 are passed over.
    if (index++ != f.entry) continue;
    ++next;
    if (header.path != f.entryPath || header.type != ArchiveEntryType::File) break;
    if (!StreamFile(
            f, total, [&](const ArchiveReader::Sink& sink) { return reader.ReadData(sink); },
            [&] { return reader.bytesRead(); })) {
      return false;
    }
  }
  // Next returns false both at the archive's end and on a failure; only the reader's error tells
  // the two apart.
  if (reader.error()) return Fail(*reader.error());
  // Fewer than kFlushBatch files may still be waiting when the last one is streamed.
  if (!FlushWriting()) return false;
  if (next < plan_.files.size()) {
    return Fail(Failure(QStringLiteral("read"), plan_.archive,
                        QStringLiteral("the archive changed since it was read")));
  }
  return true;
}

// The game's archive: each file's bytes read from the pack in blocks, the
// table read again so that a pack changed since the plan is not taken.
bool Installer::StreamPack() {
  QString reason;
  const std::optional<PackTable> table = ReadPackTableFile(plan_.archive, &reason);
  if (!table) return Fail(Failure(QStringLiteral("read"), plan_.archive, reason));
  int64_t total = 0;
  int64_t read = 0;
  for (const AddonFile& f : plan_.files) {
    const size_t index = size_t(f.entry);
    // The range is checked first, since the index comes from the plan while the table was read
    // anew.
    if (index >= table->entries.size() ||
        host::FromGameText(table->entries[index].name) != f.entryPath ||
        int64_t(table->entries[index].size) != f.size) {
      return Fail(Failure(QStringLiteral("read"), plan_.archive,
                          QStringLiteral("the archive changed since it was read")));
    }
    const PackEntry& entry = table->entries[index];
    const auto readBlocks = [&](const ArchiveReader::Sink& sink) -> host::FileStatus {
      constexpr uint32_t kBlock = uint32_t(1) << 20;
      std::string block;
      // An entry of 2.5 MiB is read as parts of 1, 1 and 0.5 MiB, each a PackEntry whose offset is
      // moved on by done. An empty entry reads nothing, yet StreamFile still makes its empty file.
      for (uint32_t done = 0; done < entry.size;) {
        const PackEntry part{entry.name, entry.offset + done, std::min(kBlock, entry.size - done)};
        if (auto error = ReadPackEntry(plan_.archive, part, block)) return error;
        // The pack's bytes are taken as they lie, so bytes read and bytes given grow together.
        read += int64_t(block.size());
        done += part.size;
        if (!sink(block)) break;
      }
      return std::nullopt;
    };
    if (!StreamFile(f, total, readBlocks, [&] { return read; })) return false;
  }
  return FlushWriting();
}

bool Installer::StreamFile(const AddonFile& f, int64_t& total, const DataReader& read,
                           const std::function<int64_t()>& archiveRead) {
  const AddonLimits& limits = plan_.limits;
  auto writer = std::make_unique<host::TextWriter>();
  if (auto error = writer->Open(game_ + f.target)) return Fail(*error);
  ContentHash hash;
  int64_t bytes = 0;
  const int64_t declared = plan_.bytes();
  if (auto error = read([&](std::string_view block) {
        bytes += int64_t(block.size());
        total += int64_t(block.size());
        // The limits are held against the bytes that really arrive, not the size a header
        // declares, and before the block is written. With an expansion limit of 100 and 1000 bytes
        // of the archive read, a total of 100001 stops the install. The count read is taken as at
        // least 1, so the bound does not fall to zero.
        if (bytes > limits.maxFileBytes) report_.stop = AddonStop::FileTooLarge;
        else if (total > limits.maxTotalBytes) report_.stop = AddonStop::TooLargeInAll;
        else if (total > limits.maxExpansion * std::max<int64_t>(archiveRead(), 1)) {
          report_.stop = AddonStop::Expands;
        }
        if (report_.stop != AddonStop::None) return false;
        hash.Add(block);
        writer->Write(block);
        if (progress_) progress_(total, declared);
        return true;
      })) {
    return Fail(*error);
  }
  // A sink that stops the reading makes no error, so a limit reached shows only in report_.stop.
  // report_.error stays empty in that case, and stopEntry names the entry.
  if (report_.stop != AddonStop::None) {
    report_.stopEntry = f.entryPath;
    return false;
  }
  writer->StartWriteback();
  bool place = false;
  if (!Decide(f, FileDigest{hash.Hex(), bytes}, place)) return false;
  // When the file is not to be placed, its writer is destroyed on return and its temporary file
  // goes with it.
  if (place) writing_.push_back(Writing{&f, std::move(writer)});
  // The file that brings the list to 128 makes this call wait for all of their flushes; before
  // that it returns at once. This also bounds how many files are held open.
  return writing_.size() < kFlushBatch || FlushWriting();
}

// Waits for the flush of each file written, and keeps it for the renames.
bool Installer::FlushWriting() {
  for (Writing& w : writing_) {
    Staged staged{w.file, {}};
    if (auto error = w.writer->Prepare(staged.prepared)) return Fail(*error);
    staged_.push_back(staged);
  }
  writing_.clear();
  return true;
}

// What becomes of a file streamed: it goes in place (new, or replacing one
// the player said to replace), or it is dropped (the same bytes are there,
// or the player keeps the file there).
bool Installer::Decide(const AddonFile& f, const FileDigest& digest, bool& place) {
  const QString target = game_ + f.target;
  RecordedFile entry{f.target, digest.sha256, digest.bytes, {}, 0};
  const FileIdentity there = IdentityOf(target);
  place = false;
  // A free target takes the file whatever state the plan gave it, even when a file was there at
  // planning time.
  if (!there.exists) {
    record_.written.push_back(entry);
    report_.written << f.target;
    place = true;
    return true;
  }
  FileDigest now;
  // From here on a step runs only while error is empty, and the first failure is the one reported
  // at the end.
  host::FileStatus error = there.regular ? HashFile(target, now)
                                         : Failure(QStringLiteral("install"), target,
                                                   QStringLiteral("it is not a file"));
  // Equal bytes are recorded as found, not written: the uninstall of this add-on then leaves the
  // file, unless the record has since inherited it from another install.
  if (!error && now.sha256 == digest.sha256) {
    record_.found.push_back(entry);
    report_.found << f.target;
    return true;
  }
  // A file that differs now but did not when the plan was made is one the player was never asked
  // about, so their answer must not be applied to it.
  if (!error && f.state != TargetState::Differs) {
    error = Failure(QStringLiteral("install"), target,
                    QStringLiteral("it changed since the archive was read"));
  }
  if (!error && answer_ == ConflictAnswer::Keep) {
    // A file the player keeps goes into the report but not into the record, so the uninstall does
    // not touch it.
    report_.kept << f.target;
    return true;
  }
  FileDigest old;
  // The old bytes are put aside before the target is replaced; the uninstall finds them again by
  // the digest stored as oldSha256.
  if (!error) error = records_.Keep(target, old);
  if (!error && old.sha256 != now.sha256) {
    error = Failure(QStringLiteral("install"), target,
                    QStringLiteral("another program changed it while it was kept"));
  }
  if (error) return Fail(*error);
  entry.oldSha256 = old.sha256;
  entry.oldBytes = old.bytes;
  record_.replaced.push_back(entry);
  report_.replaced << f.target;
  place = true;
  return true;
}

bool Installer::Commit() {
  for (const AddonCar& car : plan_.cars) {
    if (car.placed()) record_.cars.push_back(car.record);
  }
  // The record must be there before the journal turns to phase Commit, as CheckCommit refuses an
  // install's journal without it. A kill between the two leaves the journal in phase Prepare, and
  // its rollback removes the record.
  if (auto error = records_.Write(record_)) return Fail(*error);
  recordWritten_ = true;
  journal_.phase = JournalPhase::Commit;
  for (const Staged& s : staged_) {
    // A rename keeps device, inode and size, so after a kill these tell whether the file still
    // lies under its temporary name or has reached its target.
    const FileIdentity temp = IdentityOf(s.prepared.temp);
    journal_.puts.push_back(JournalPut{NameOf(s.prepared.temp), s.file->target, temp.device,
                                       temp.inode, temp.size});
  }
  if (auto error = WriteJournal(journalPath_, journal_)) return Fail(*error);
  // From here on the install is made, now or by the next start.
  const std::vector<bool> done(journal_.puts.size(), false);
  // An install's journal lists no folders to remove, so nothing comes back in this list.
  QStringList none;
  if (auto error = Apply(game_, journal_, done, none)) {
    report_.pending = true;
    return Fail(*error);
  }
  staged_.clear();
  // If this fails, the files are in place already, so the install is left pending rather than
  // rolled back. The next start finds the renames made and has only the journal to clear away.
  if (auto error = RemoveJournal(journalPath_)) {
    report_.pending = true;
    return Fail(*error);
  }
  report_.record = record_.id;
  report_.cars = record_.cars;
  return true;
}

void Installer::RollBack() {
  writing_.clear();  // each writer drops its temporary file
  for (const Staged& s : staged_) host::Discard(s.prepared);
  staged_.clear();
  // The record goes before the journal: a kill in between still leaves the journal to finish the
  // rollback. Folders come last, because the journal may lie in one of them.
  if (recordWritten_) static_cast<void>(records_.Remove(record_.id));
  if (journalWritten_) static_cast<void>(RemoveJournal(journalPath_));
  QStringList made = record_.madeFolders;
  // Folders were noted parents first; turned round, each child goes before its parent.
  std::reverse(made.begin(), made.end());
  RemoveEmptyFolders(game_, made);
  // The lists would name files that are not in the game after all. The error, or the limit that
  // stopped the install, stays in the report.
  report_.written.clear();
  report_.found.clear();
  report_.replaced.clear();
  report_.kept.clear();
  report_.madeFolders.clear();
}

}  // namespace

// The report tells three ends apart: record is set once the install is complete, pending says the
// next start must finish it, and otherwise an error or a stop says that it was rolled back.
AddonInstallReport InstallAddon(const AddonPlan& plan, ConflictAnswer answer,
                                const InstallProgress& progress) {
  Installer installer(plan, answer, progress);
  return installer.Run();
}

namespace {

// ---- uninstalling --------------------------------------------------------------

class Uninstaller {
 public:
  Uninstaller(const QString& gameDir, int id)
      : game_(GameOf(gameDir)), journalPath_(JournalPath(game_)), records_(game_), id_(id) {}

  UninstallReport Run() {
    if (Begin() && Prepare() && Commit()) return report_;
    // As in an install, a pending run keeps its journal and its prepared copies, which the next
    // start still needs for its renames.
    if (!report_.pending) {
      for (const host::PreparedFile& p : restores_) host::Discard(p);
      if (journalWritten_) static_cast<void>(RemoveJournal(journalPath_));
    }
    return report_;
  }

 private:
  bool Fail(const host::FileError& error) {
    report_.error = error;
    return false;
  }
  bool Begin();
  void Sort(const RecordedFile& f, bool replaced);
  void Inherit(const RecordedFile& f);
  void InheritFolders();
  bool Prepare();
  bool Commit();
  bool HeldByAnother(const QString& path) const {
    return std::any_of(others_.begin(), others_.end(),
                       [&](const InstallRecord& r) { return r.Holds(path); });
  }

  QString game_;
  QString journalPath_;
  InstallRecords records_;
  int id_;
  InstallRecord record_;
  std::vector<InstallRecord> others_;
  QSet<int> heirs_;  // the others whose records change
  InstallJournal journal_;
  // Points into record_.replaced, so that list must not change once Sort has run.
  std::vector<const RecordedFile*> toRestore_;
  std::vector<host::PreparedFile> restores_;
  bool journalWritten_ = false;
  UninstallReport report_;
};

bool Uninstaller::Begin() {
  if (auto error = RequireLock(game_)) return Fail(*error);
  if (auto error = records_.Read(id_, record_)) return Fail(*error);
  std::vector<InstallRecord> all;
  if (auto error = records_.List(all)) return Fail(*error);
  for (const InstallRecord& r : all) {
    if (r.id != id_) others_.push_back(r);
  }
  if (IdentityOf(journalPath_).exists) {
    return Fail(Failure(QStringLiteral("uninstall"), journalPath_,
                        QStringLiteral("an earlier install or uninstall of an add-on was not "
                                       "finished; open the game again first")));
  }
  report_.cars = record_.cars;
  journal_ = InstallJournal{JournalKind::Uninstall, JournalPhase::Prepare, record_.id,
                            record_.token, int64_t(::getpid()), {}, {}, {}, {}, {}};
  // Sort only plans: it fills journal_, toRestore_ and the report, and changes records in memory.
  // No file of the game is touched before Commit.
  for (const RecordedFile& f : record_.written) Sort(f, false);
  for (const RecordedFile& f : record_.replaced) Sort(f, true);
  // The record holds parents first; read backwards, it gives the order in which RemoveEmptyFolders
  // can empty the tree.
  for (auto it = record_.madeFolders.crbegin(); it != record_.madeFolders.crend(); ++it) {
    journal_.removedFolders << *it;
  }
  // Sort has no result of its own, so a file that could not be read shows only here.
  return !report_.error;
}

// What becomes of one file the install wrote or replaced. A file it
// replaced gets its old bytes back while it holds the install's bytes (or
// is gone); a file it wrote goes while it holds them, unless another
// recorded install holds it too: that one then counts as its writer.
void Uninstaller::Sort(const RecordedFile& f, bool replaced) {
  const QString path = game_ + f.path;
  const FileIdentity there = IdentityOf(path);
  FileDigest now;
  // Something that is not a regular file now stands at the path; it cannot be the install's, so it
  // is reported as changed and left.
  if (there.exists && !there.regular) {
    report_.changed << f.path;
    return;
  }
  if (there.exists) {
    if (auto error = HashFile(path, now)) {
      Fail(*error);
      return;
    }
  }
  const bool same = there.exists && now.sha256 == f.sha256;
  if (replaced) {
    // Suppose the install replaced bytes A with B. If B is there, or nothing, A comes back; if the
    // player has since put C there, C stays and is reported as changed.
    if (!there.exists || same) {
      toRestore_.push_back(&f);
    } else {
      report_.changed << f.path;
    }
  } else if (!there.exists) {
    return;
  } else if (HeldByAnother(f.path)) {
    // Asked before the bytes are compared, so a file another install holds stays even when its
    // content has changed.
    report_.shared << f.path;
    Inherit(f);
  } else if (!same) {
    report_.changed << f.path;
  } else {
    // The identity seen now goes into the journal, so that Apply removes just this file and not
    // one that takes its name later.
    journal_.drops.push_back(JournalDrop{f.path, there.device, there.inode, there.size});
  }
}

// The other installs that found the file this one wrote, or replaced it
// with its bytes as the old ones, now count as having written it.
void Uninstaller::Inherit(const RecordedFile& f) {
  for (InstallRecord& other : others_) {
    bool changed = false;
    for (auto it = other.found.begin(); it != other.found.end();) {
      // Paths that differ only in case count as the same file: "data/A.car" matches "DATA/a.car".
      if (it->path.compare(f.path, Qt::CaseInsensitive) != 0) {
        ++it;
        continue;
      }
      other.written.push_back(*it);
      it = other.found.erase(it);
      changed = true;
    }
    for (auto it = other.replaced.begin(); it != other.replaced.end();) {
      // Say this install wrote bytes A and the other replaced them with B, keeping A as the old
      // ones. Once this install is gone there is no earlier file to go back to, so the other
      // becomes the writer of B and its old digest is dropped.
      if (it->path.compare(f.path, Qt::CaseInsensitive) != 0 || it->oldSha256 != f.sha256) {
        ++it;
        continue;
      }
      other.written.push_back(RecordedFile{it->path, it->sha256, it->bytes, {}, 0});
      it = other.replaced.erase(it);
      changed = true;
    }
    // Only the copies in memory have changed; Commit writes the marked records to disk.
    if (changed) heirs_.insert(other.id);
  }
}

// The folders this install made that stay because another install's
// files are in them now count as made by that install.
void Uninstaller::InheritFolders() {
  for (const QString& folder : record_.madeFolders) {
    // Works from the folders Apply reported as removed, so it must run after Apply.
    if (report_.removedFolders.contains(folder)) continue;
    // The closing slash keeps "data/car" from matching a file in "data/cars".
    const QString below = folder + QLatin1Char('/');
    for (InstallRecord& other : others_) {
      bool holds = false;
      for (const auto* list : {&other.written, &other.found, &other.replaced}) {
        for (const RecordedFile& f : *list) holds = holds || f.path.startsWith(below);
      }
      if (!holds || other.madeFolders.contains(folder)) continue;
      other.madeFolders << folder;
      // Parents first.
      std::stable_sort(other.madeFolders.begin(), other.madeFolders.end(),
                       [](const QString& a, const QString& b) {
                         // The depth is the count of slashes: "data" has 0, "data/cars" has 1. A
                         // later uninstall reads the list backwards and depends on this order.
                         return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/'));
                       });
      // The game's files are changed by now, so a failure here does not stop the uninstall; the
      // first one is kept for the report.
      if (auto error = records_.Update(other)) {
        if (!report_.error) report_.error = error;
      }
    }
  }
}

bool Uninstaller::Prepare() {
  for (const RecordedFile* f : toRestore_) {
    if (!journal_.tempFolders.contains(FolderOf(f->path))) journal_.tempFolders << FolderOf(f->path);
  }
  // With nothing to restore there are no temporary files to clean up after a kill, so the first
  // journal written is the one in phase Commit.
  if (toRestore_.empty()) return true;
  // While the old bytes are copied beside their names, the journal names
  // only where those copies are.
  InstallJournal preparing = journal_;
  preparing.drops.clear();
  preparing.removedFolders.clear();
  if (auto error = WriteJournal(journalPath_, preparing)) return Fail(*error);
  journalWritten_ = true;
  for (const RecordedFile* f : toRestore_) {
    host::PreparedFile prepared;
    // The kept bytes are copied beside the target, so that Commit needs only a rename. If one copy
    // fails, Run discards those made before it.
    if (auto error = host::PrepareCopy(records_.KeptPath(f->oldSha256), game_ + f->path,
                                       prepared)) {
      return Fail(*error);
    }
    restores_.push_back(prepared);
    const FileIdentity temp = IdentityOf(prepared.temp);
    journal_.puts.push_back(
        JournalPut{NameOf(prepared.temp), f->path, temp.device, temp.inode, temp.size});
  }
  return true;
}

bool Uninstaller::Commit() {
  for (const InstallRecord& other : others_) {
    if (!heirs_.contains(other.id)) continue;
    // These records must be written before the journal turns to phase Commit, because a recovery
    // does not write them: a kill after that would leave a shared file that no install counts as
    // its own.
    if (auto error = records_.Update(other)) return Fail(*error);
  }
  journal_.phase = JournalPhase::Commit;
  if (auto error = WriteJournal(journalPath_, journal_)) return Fail(*error);
  journalWritten_ = true;
  const std::vector<bool> done(journal_.puts.size(), false);
  if (auto error = Apply(game_, journal_, done, report_.removedFolders)) {
    report_.pending = true;
    return Fail(*error);
  }
  // The copies now bear their targets' names, so there is nothing left to discard.
  restores_.clear();
  InheritFolders();
  for (const RecordedFile* f : toRestore_) report_.restored << f->path;
  for (const JournalDrop& d : journal_.drops) report_.removed << d.target;
  // The record goes before the journal, so a kill between the two leaves a journal without a
  // record; CheckCommit accepts that for an uninstall whose files are all in place.
  if (auto error = records_.Remove(record_.id)) {
    report_.pending = true;
    return Fail(*error);
  }
  // pending is not set here, so Run tries once more to remove the journal.
  if (auto error = RemoveJournal(journalPath_)) return Fail(*error);
  // The journal's own folder goes too when the install made it.
  report_.removedFolders << RemoveEmptyFolders(game_, journal_.removedFolders);
  return true;
}

// ---- after a kill ------------------------------------------------------------------

bool ReadJournal(const QString& path, InstallJournal& journal, QString& why) {
  const FileIdentity identity = IdentityOf(path);
  // The size is looked at before the file is opened, and ReadAll gets the same limit in case the
  // file grows in between.
  if (!identity.regular || identity.size > kMaxInstallJournalBytes) {
    why = identity.regular ? QStringLiteral("it is longer than a journal VELK writes")
                           : QStringLiteral("it is not a file VELK writes");
    return false;
  }
  host::InputFile file;
  host::FileText text;
  host::FileStatus error = file.Open(path);
  if (!error) error = file.ReadAll(text, size_t(kMaxInstallJournalBytes));
  if (error) {
    why = error->reason;
    return false;
  }
  return ParseInstallJournal(std::string_view(text.data(), text.size()), journal, why);
}

// Renames the journal to a free name beside it.
QString SetAside(const QString& path, InstallRecovery& recovery) {
  // The names tried are ".refused", ".refused-2", ".refused-3" and so on up to 1000. Once the
  // journal is moved, its own name is free and a new install can begin.
  for (int n = 1; n <= 1000; ++n) {
    const QString aside = path + QStringLiteral(".refused") +
                          (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    if (host::ResolvePath(aside) != aside || IdentityOf(aside).exists) continue;
    if (auto error = host::RenameFile(path, aside)) {
      recovery.error = error;
      return QString();
    }
    return aside;
  }
  recovery.error = Failure(QStringLiteral("rename"), path,
                           QStringLiteral("no free name to set it aside under"));
  return QString();
}

// Whether each step of a journal in phase "commit" is one its record
// allows, and which of its files are in place already; why when not. An
// uninstall killed after it removed its record had put every file in
// place: its journal may lack the record then.
bool CheckCommit(const QString& game, const InstallJournal& j, const InstallRecord* record,
                 std::vector<bool>& done, QString& why) {
  const auto refuse = [&](const char* reason) {
    why = QString::fromLatin1(reason);
    return false;
  };
  const auto names = [](const std::vector<RecordedFile>& list, const QString& path) {
    return std::any_of(list.begin(), list.end(),
                       [&](const RecordedFile& f) { return f.path == path; });
  };
  if (!record && j.kind == JournalKind::Install) {
    return refuse("the record of its install is not there");
  }
  done.assign(j.puts.size(), false);
  for (size_t i = 0; i < j.puts.size(); ++i) {
    const JournalPut& put = j.puts[i];
    const FileIdentity temp =
        IdentityOf(game + FolderOf(put.target) + QLatin1Char('/') + put.temp);
    const FileIdentity target = IdentityOf(game + put.target);
    const auto is = [&](const FileIdentity& id) {
      return id.regular && id.device == put.device && id.inode == put.inode &&
             id.size == put.size;
    };
    // Either the temporary file is there and is the one named, or it is gone and the target is
    // that file. With inode 42 in the journal, a target with inode 42 and no temporary file means
    // the rename was made; a target with inode 50 means the journal is refused.
    if (temp.exists ? !is(temp) : !is(target)) {
      return refuse("the files it names are not the ones it was written for");
    }
    done[i] = !temp.exists;
    const bool allowed = record && (names(record->replaced, put.target) ||
                                    (j.kind == JournalKind::Install &&
                                     names(record->written, put.target)));
    // A rename already made needs no permission, as it is not repeated. One still to be made needs
    // the record, so a journal without its record passes only when each of its files is in place.
    if (!done[i] && !allowed) return refuse("it names a file its install's record does not");
  }
  if (!record) return true;
  for (const JournalDrop& drop : j.drops) {
    if (!names(record->written, drop.target)) {
      return refuse("it removes a file its install did not write");
    }
  }
  for (const QString& folder : j.removedFolders) {
    if (!record->madeFolders.contains(folder)) {
      return refuse("it removes a folder its install did not make");
    }
  }
  return true;
}

}  // namespace

UninstallReport UninstallAddon(const QString& gameDir, int record) {
  Uninstaller uninstaller(gameDir, record);
  return uninstaller.Run();
}

InstallRecovery FinishInterruptedInstall(const QString& gameDir) {
  const QString game = GameOf(gameDir);
  const QString path = JournalPath(game);
  InstallRecovery recovery;
  // Without a journal there is nothing to recover, and the lock is not even asked for.
  if (!IdentityOf(path).exists) return recovery;
  recovery.found = true;
  if (auto error = RequireLock(game)) {
    recovery.error = error;
    return recovery;
  }
  InstallJournal j;
  QString why;
  // A journal that cannot be understood is never acted on: it is moved aside, and the reason is
  // handed to the caller.
  if (!ReadJournal(path, j, why)) {
    recovery.refusal = why;
    recovery.setAside = SetAside(path, recovery);
    return recovery;
  }
  recovery.kind = j.kind;
  recovery.record = j.record;
  InstallRecords records(game);
  InstallRecord record;
  // Read returns a value on failure, hence the negation. A record with the same number but another
  // token belongs to a different install and must not vouch for this journal.
  const bool haveRecord = !records.Read(j.record, record) && record.token == j.token;
  if (j.phase == JournalPhase::Prepare) {
    RemoveTemporaries(game, j.tempFolders, j.pid);
    // In phase Prepare an install may already have written its record, which now speaks of files
    // that were never put in place. An uninstall's record stays, since its install is still there.
    if (j.kind == JournalKind::Install && haveRecord) {
      if (auto error = records.Remove(j.record)) recovery.error = error;
    }
    if (auto error = RemoveJournal(path)) recovery.error = error;
    // After the journal, whose folder may be one the run made.
    QStringList made = j.madeFolders;
    std::reverse(made.begin(), made.end());
    RemoveEmptyFolders(game, made);
    recovery.rolledBack = true;
    return recovery;
  }
  std::vector<bool> done;
  // An uninstall that had removed its record had put every file in place.
  const InstallRecord* allowedBy = haveRecord ? &record : nullptr;
  if (!CheckCommit(game, j, allowedBy, done, why)) {
    recovery.refusal = why;
    recovery.setAside = SetAside(path, recovery);
    return recovery;
  }
  QStringList removed;
  if (auto error = Apply(game, j, done, removed)) {
    // The journal is kept, so the next start tries the remaining steps again.
    recovery.error = error;
    return recovery;
  }
  // The same order as in Uninstaller::Commit: record first, journal after, so that a second kill
  // can be recovered from too.
  if (j.kind == JournalKind::Uninstall && haveRecord) {
    if (auto error = records.Remove(j.record)) {
      recovery.error = error;
      return recovery;
    }
  }
  if (auto error = RemoveJournal(path)) recovery.error = error;
  // Apply could not remove the folder that still held the journal, so the list is gone through
  // once more now that the journal is gone.
  if (j.kind == JournalKind::Uninstall) RemoveEmptyFolders(game, j.removedFolders);
  recovery.finished = true;
  return recovery;
}

}  // namespace velk
