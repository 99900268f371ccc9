#include "cars/ListCommit.h"

#include "cars/ListHistory.h"
#include "host/LineReader.h"

#include <QByteArray>
#include <QUrl>

#include <string>

namespace velk {
namespace {

constexpr std::string_view kMarkerHead = "velk-commit 1";

QString WithSlash(const QString& dir) {
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

std::string Encode(const QString& name) { return QUrl::toPercentEncoding(name).toStdString(); }

QString Decode(std::string_view text) {
  return QUrl::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())));
}

bool IsPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QStringLiteral(".") &&
         name != QStringLiteral("..");
}

// The marker's steps, or false when it is not a marker of ours naming only
// files of ours.
struct MarkerStep {
  QString temp;  // a name in the data directory; empty for a deletion
  QString target;
};

bool ReadMarker(const QString& path, std::vector<MarkerStep>& steps) {
  host::LineReader reader(4096);
  if (reader.Open(path)) return false;
  std::string line;
  reader.ReadLine(line);
  if (line != kMarkerHead) return false;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    const std::string_view kind(line.data(), tab);
    const std::string_view rest(line.data() + tab + 1, line.size() - tab - 1);
    MarkerStep step;
    if (kind == "install") {
      const size_t second = rest.find('\t');
      if (second == std::string::npos) return false;
      step.temp = Decode(rest.substr(0, second));
      step.target = Decode(rest.substr(second + 1));
      if (!IsPlainName(step.temp) || !host::IsTemporaryName(step.temp)) return false;
    } else if (kind == "delete") {
      step.target = Decode(rest);
    } else {
      return false;
    }
    if (!IsPlainName(step.target) || !IsCommitTargetName(step.target)) return false;
    steps.push_back(step);
  }
  return !reader.error();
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
  for (const char* target : {"opponent.txt", "opponent.old", "available.txt", "available.old"}) {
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

  // The marker names every step before any of them is made.
  host::TextWriter marker;
  host::FileStatus error = marker.Open(dir_ + kCommitMarkerName);
  if (!error) {
    marker.WriteLine(kMarkerHead);
    for (const Step& step : steps_) {
      marker.WriteLine(step.temp.isEmpty()
                           ? "delete\t" + Encode(NameOf(step.target))
                           : "install\t" + Encode(NameOf(step.temp)) + "\t" +
                                 Encode(NameOf(step.target)));
    }
    // Committing the marker flushes its directory too.
    error = marker.Commit();
  }
  if (error) {
    // Nothing was replaced; the prepared files go with the commit.
    static_cast<void>(host::DeleteFile(dir_ + kCommitMarkerName));
    report.error = error;
    return report;
  }

  // From here on the commit is made, now or by the next start: the lists it
  // replaces are kept in the history first.
  QStringList targets;
  for (const Step& step : steps_) targets << step.target;
  report.historyError = KeepListsBeforeCommit(dir_, targets, /*rolledForward=*/false);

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

CommitReport FinishInterruptedCommit(const QString& dataDir) {
  const QString dir = WithSlash(dataDir);
  CommitReport report;
  const QString markerPath = dir + kCommitMarkerName;
  if (!host::ExistsAsSpelled(markerPath)) return report;

  std::vector<MarkerStep> steps;
  if (!ReadMarker(markerPath, steps)) {
    // Not a marker this program wrote: nothing of it is obeyed.
    RemoveMarker(dir, report);
    return report;
  }
  for (const MarkerStep& step : steps) report.notReplaced << dir + step.target;
  // The files still to be replaced (or deleted), as the killed run would
  // have kept them.
  QStringList waiting;
  for (const MarkerStep& step : steps) {
    const bool waits = step.temp.isEmpty() ? host::ExistsAsSpelled(dir + step.target)
                                           : host::ExistsAsSpelled(dir + step.temp);
    if (waits) waiting << dir + step.target;
  }
  report.historyError = KeepListsBeforeCommit(dir, waiting, /*rolledForward=*/true);
  for (const MarkerStep& step : steps) {
    const QString target = dir + step.target;
    host::FileStatus error;
    if (step.temp.isEmpty()) {
      error = host::DeleteFile(target);
    } else if (host::ExistsAsSpelled(dir + step.temp)) {
      error = host::RenameFile(dir + step.temp, target);
    }
    // A prepared file that is gone was put in place before the kill.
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
