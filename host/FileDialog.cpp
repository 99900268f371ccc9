/*
 * Prepares what a file-open dialog needs, its name filters and the directory it starts in, and
 * passes requests on to the object CurrentDialogs() returns. Filters are rewritten to match either
 * letter case, and drive-letter paths are looked up among the Wine drives under home.
 */
#include "host/FileDialog.h"

#include "host/Dialogs.h"
#include "host/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velk::host {
namespace {

bool IsDirectory(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

// A letter becomes a set of both its cases, so "*.txt" gives "*.[tT][xX][tT]".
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

// Parts come in pairs, a label and its patterns: "Text|*.txt;*.c" gives "Text (*.[tT][xX][tT]
// *.[cC])". A last label without patterns is dropped.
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

// "C:\Games" is tried as .wine/drive_c/Games under home. An empty dir, or one that is no directory
// on disk, gives home, which is returned unchecked.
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

QString ShowOpenDialog(QWidget* parent, const OpenFileRequest& request) {
  // value(0) turns an empty list into an empty string.
  return CurrentDialogs().PickFiles(parent, request, false).value(0);
}

QStringList ShowOpenFilesDialog(QWidget* parent, const OpenFileRequest& request) {
  return CurrentDialogs().PickFiles(parent, request, true);
}

}  // namespace velk::host
