#include "host/FileDialog.h"

#include "host/Dialogs.h"
#include "host/Files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <deque>

namespace velk::host {
namespace {

std::deque<QStringList>& ScriptedPaths() {
  static std::deque<QStringList> paths;
  return paths;
}

std::vector<OpenFileRequest>& Made() {
  static std::vector<OpenFileRequest> made;
  return made;
}

bool IsDirectory(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

QString CaseFreePattern(const QString& pattern) {
  QString out;
  out.reserve(pattern.size() * 4);
  for (const QChar c : pattern) {
    const QChar lower = c.toLower();
    const QChar upper = c.toUpper();
    if (lower != upper) {
      out += QLatin1Char('[');
      out += lower;
      out += upper;
      out += QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

QStringList NameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << CaseFreePattern(p.trimmed());
    }
    result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return result;
}

QString InitialDirectory(const QString& dir, const QString& home) {
  static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):[\\\\/]?(.*)$"));
  QString candidate;
  const QRegularExpressionMatch m = drive.match(dir);
  if (m.hasMatch()) {
    candidate = home + QStringLiteral("/.wine/drive_") + m.captured(1).toLower() +
                QLatin1Char('/') + m.captured(2);
  } else {
    candidate = dir;
  }
  if (!candidate.isEmpty()) {
    const QString resolved = ResolvePath(candidate);
    if (IsDirectory(resolved)) return QDir::cleanPath(resolved);
  }
  return home;
}

QString StartDirectory(const QStringList& games, const QString& fallbackDir,
                       const QString& home) {
  if (games.size() == 1) return InitialDirectory(games.first(), home);
  return InitialDirectory(fallbackDir, home);
}

namespace {

QStringList Show(QWidget* parent, const OpenFileRequest& request, bool several) {
  if (seam::Scripted()) {
    Made().push_back(request);
    auto& paths = ScriptedPaths();
    if (paths.empty()) return {};
    QStringList chosen = paths.front();
    paths.pop_front();
    return chosen;
  }

  QFileDialog dialog(parent, request.title,
                     InitialDirectory(request.initialDir, QDir::homePath()));
  // Qt's own dialog behaves the same on every desktop, and it honours the
  // case-free patterns.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, true);
  // The list of file types shows each description alone, as the game's
  // players know it, not the case-free patterns behind it.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(request.filter);
  dialog.setNameFilters(filters);
  const int index = request.filterIndex - 1;
  if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  if (!request.places.isEmpty()) {
    QList<QUrl> sidebar = dialog.sidebarUrls();
    for (const QString& place : request.places) {
      const QUrl url = QUrl::fromLocalFile(place);
      if (!sidebar.contains(url)) sidebar << url;
    }
    dialog.setSidebarUrls(sidebar);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  // Whatever stands at a path picked goes to the command, which says why it
  // takes no FIFO, device or directory; a path where nothing is counts as
  // no pick.
  QStringList chosen;
  for (const QString& path : dialog.selectedFiles()) {
    if (QFileInfo::exists(path)) chosen << path;
  }
  return chosen;
}

}  // namespace

QString ShowOpenDialog(QWidget* parent, const OpenFileRequest& request) {
  return Show(parent, request, false).value(0);
}

QStringList ShowOpenFilesDialog(QWidget* parent, const OpenFileRequest& request) {
  return Show(parent, request, true);
}

namespace seam {

void ScriptPath(const QString& path) { ScriptedPaths().push_back(QStringList{path}); }

void ScriptPaths(const QStringList& paths) { ScriptedPaths().push_back(paths); }

const std::vector<OpenFileRequest>& Requests() { return Made(); }

void ClearRequests() {
  ScriptedPaths().clear();
  Made().clear();
}

}  // namespace seam

}  // namespace velk::host
