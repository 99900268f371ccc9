#include "session/ListCommit.h"

#include "session/CommitMarker.h"
#include "session/ListHistory.h"

#include <QByteArray>

#include <cerrno>
#include <string>

namespace velk {
namespace {

QString WithSlash(const QString& dir) {
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Reads the marker at path, no more than a marker of ours can hold; false
// with why when it is not a regular file or is longer.
bool ReadMarkerText(const QString& path, std::string& text, QString& why) {
  const FileIdentity identity = IdentityOf(path);
  if (!identity.regular) {
    why = QStringLiteral("it is not a file VELK writes");
    return false;
  }
  if (identity.size > kMaxCommitMarkerBytes) {
    why = QStringLiteral("it is longer than a marker VELK writes");
    return false;
  }
  host::InputFile file;
  host::FileText read;
  host::FileStatus error = file.Open(path);
  if (!error) error = file.ReadAll(read, size_t(kMaxCommitMarkerBytes));
  if (error) {
    why = error->reason;
    return false;
  }
  text.assign(read.data(), read.size());
  return true;
}

// A step of the marker is done (its file is in place, or gone) or still to
// do; any other state means it is not the commit that wrote the marker.
enum class StepState { Done, ToDo, Foreign };

StepState StateOf(const QString& dir, const MarkerStep& step) {
  if (step.temp.isEmpty()) {
    return IdentityOf(dir + step.target).exists ? StepState::ToDo : StepState::Done;
  }
  const FileIdentity prepared = IdentityOf(dir + step.temp);
  if (prepared.exists) return IsPreparedFile(prepared, step) ? StepState::ToDo : StepState::Foreign;
  // Put in place before the kill: the target is the prepared file itself.
  return IsPreparedFile(IdentityOf(dir + step.target), step) ? StepState::Done
                                                             : StepState::Foreign;
}

// Renames the marker to a free name beside it; the name, or empty with
// error set.
QString SetAside(const QString& dir, CommitReport& report) {
  const QString marker = dir + kCommitMarkerName;
  for (int n = 1; n <= 1000; ++n) {
    const QString name = kCommitMarkerName + QStringLiteral(".refused") +
                         (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    const QString aside = dir + name;
    // Not in any letter case: the rename must not replace anything.
    if (host::ResolvePath(aside) != aside || IdentityOf(aside).exists) continue;
    if (auto error = host::RenameFile(marker, aside)) {
      report.error = error;
      return QString();
    }
    return aside;
  }
  report.error = host::FileError{QStringLiteral("rename"), marker,
                                 QStringLiteral("no free name to set it aside under")};
  return QString();
}

// Removes the marker and flushes the directory; a failure is reported in
// the report unless one is there already.
void RemoveMarker(const QString& dir, CommitReport& report) {
  if (auto error = host::DeleteFile(dir + kCommitMarkerName)) {
    if (!report.error) report.error = error;
    return;
  }
  if (auto error = host::SyncDirectory(dir)) {
    if (!report.error) report.error = error;
  }
}

}  // namespace

bool IsCommitTargetName(const QString& name) {
  for (const char* target : {"opponent.txt", "opponent.old", "available.txt", "available.old",
                             "savedgames.ars", "savedgames.old"}) {
    if (name.compare(QLatin1String(target), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

ListCommit::ListCommit(const QString& dataDir) : dir_(WithSlash(dataDir)) {}

ListCommit::~ListCommit() {
  if (pending_ || done_) return;
  for (const Step& step : steps_) {
    if (!step.temp.isEmpty()) host::Discard(host::PreparedFile{step.temp, step.target});
  }
}

void ListCommit::AddReplacement(const host::PreparedFile& prepared) {
  steps_.push_back(Step{prepared.temp, prepared.target});
}

void ListCommit::AddDeletion(const QString& path) { steps_.push_back(Step{QString(), path}); }

CommitReport ListCommit::Commit() {
  CommitReport report;
  for (const Step& step : steps_) report.notReplaced << step.target;

  // The marker names every step before any of them is made, and each
  // prepared file by its device, inode and size.
  std::vector<MarkerStep> marked;
  host::FileStatus error;
  for (const Step& step : steps_) {
    MarkerStep m{QString(), NameOf(step.target)};
    if (!step.temp.isEmpty()) {
      m.temp = NameOf(step.temp);
      const FileIdentity prepared = IdentityOf(step.temp);
      if (!prepared.regular && !error) {
        error = host::FileError{QStringLiteral("open"), step.temp,
                                host::SystemReason(ENOENT)};
      }
      m.device = prepared.device;
      m.inode = prepared.inode;
      m.size = prepared.size;
    }
    marked.push_back(m);
  }
  // The lists it replaces are kept in the history first; a refusal stops
  // the commit before anything is written.
  QStringList targets;
  for (const Step& step : steps_) targets << step.target;
  if (!error) report.history = KeepListsBeforeCommit(dir_, targets, false, historyUse_);
  if (report.history.refused) error = report.history.error;
  host::TextWriter marker;
  if (!error) error = marker.Open(dir_ + kCommitMarkerName);
  if (!error) {
    for (const std::string& line : FormatCommitMarker(marked)) marker.WriteLine(line);
    // Committing the marker flushes its directory too.
    error = marker.Commit();
  }
  if (error) {
    // Nothing was replaced; the prepared files go with the commit.
    static_cast<void>(host::DeleteFile(dir_ + kCommitMarkerName));
    report.error = error;
    return report;
  }

  // From here on the commit is made, now or by the next start.
  pending_ = true;
  for (const Step& step : steps_) {
    error = step.temp.isEmpty() ? host::DeleteFile(step.target)
                                : host::RenameFile(step.temp, step.target);
    if (error) {
      // The marker stays: the next start puts the rest in place.
      report.error = error;
      report.pending = true;
      return report;
    }
    report.replaced << report.notReplaced.takeFirst();
  }
  // Each rename flushed the directory; a deletion as the last step did not.
  if (!steps_.empty() && steps_.back().temp.isEmpty()) {
    if (auto synced = host::SyncDirectory(dir_)) report.error = synced;
  }
  pending_ = false;
  done_ = true;
  RemoveMarker(dir_, report);
  return report;
}

namespace {

// The marker a killed run left in a data directory, opened: its steps and
// the state of each.
struct OpenedMarker {
  QString dir;  // the data directory, with its final '/'
  std::vector<MarkerStep> steps;
  std::vector<StepState> states;
};

// Opens the marker in dataDir for a finish or a drop. False when there is
// none (nothing to do), and when it is not one a commit of ours wrote or
// (with checkFiles) not for the files that stand there: then it is set
// aside and the report says so.
bool OpenMarker(const QString& dataDir, bool checkFiles, OpenedMarker& marker,
                CommitReport& report) {
  marker.dir = WithSlash(dataDir);
  const QString& dir = marker.dir;
  if (!IdentityOf(dir + kCommitMarkerName).exists) return false;
  std::string text;
  QString why;
  bool ours = ReadMarkerText(dir + kCommitMarkerName, text, why) &&
              ParseCommitMarker(text, marker.steps, why);
  if (ours) {
    for (const MarkerStep& step : marker.steps) marker.states.push_back(StateOf(dir, step));
  }
  if (ours && checkFiles) {
    // The commit makes its steps in order: the done ones come first.
    bool seenToDo = false;
    for (StepState state : marker.states) {
      if (state == StepState::Foreign || (seenToDo && state == StepState::Done)) {
        why = QStringLiteral("the files it names are not the ones it was written for");
        ours = false;
        break;
      }
      seenToDo = seenToDo || state == StepState::ToDo;
    }
  }
  if (!ours) {
    report.refusal = why;
    report.setAside = SetAside(dir, report);
  }
  return ours;
}

}  // namespace

CommitReport DropInterruptedCommit(const QString& dataDir) {
  CommitReport report;
  OpenedMarker marker;
  // Only the prepared files it names, as they were prepared, are removed.
  if (!OpenMarker(dataDir, /*checkFiles=*/false, marker, report)) return report;
  const QString& dir = marker.dir;
  for (size_t i = 0; i < marker.steps.size(); ++i) {
    const MarkerStep& step = marker.steps[i];
    if (marker.states[i] == StepState::ToDo && !step.temp.isEmpty()) {
      host::Discard(host::PreparedFile{dir + step.temp, dir + step.target});
    }
  }
  RemoveMarker(dir, report);
  return report;
}

CommitReport FinishInterruptedCommit(const QString& dataDir) {
  CommitReport report;
  OpenedMarker marker;
  // Nothing is done unless every step is one of the commit that wrote the
  // marker: its shape first, then each prepared file.
  if (!OpenMarker(dataDir, /*checkFiles=*/true, marker, report)) return report;
  const QString& dir = marker.dir;
  const std::vector<MarkerStep>& steps = marker.steps;

  for (const MarkerStep& step : steps) report.notReplaced << dir + step.target;
  // The files still to be replaced (or deleted), as the killed run would
  // have kept them.
  QStringList waiting;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (marker.states[i] == StepState::ToDo) waiting << dir + steps[i].target;
  }
  report.history = KeepListsBeforeCommit(dir, waiting, /*rolledForward=*/true);
  for (size_t i = 0; i < steps.size(); ++i) {
    const MarkerStep& step = steps[i];
    host::FileStatus error;
    if (marker.states[i] == StepState::ToDo) {
      error = step.temp.isEmpty() ? host::DeleteFile(dir + step.target)
                                  : host::RenameFile(dir + step.temp, dir + step.target);
    }
    if (error) {
      report.error = error;
      report.pending = true;
      return report;
    }
    report.replaced << report.notReplaced.takeFirst();
  }
  RemoveMarker(dir, report);
  return report;
}

}  // namespace velk
