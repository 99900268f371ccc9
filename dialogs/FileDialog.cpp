/*
 * Prepares what a file-open dialog needs and leaves the showing to whatever CurrentDialogs()
 * returns. A filter text is cut into pairs and each pattern is spelled out for both letter cases,
 * while a starting folder is resolved on disk with home as the last resort. KeepNoDialogSettings
 * has to run before a dialog is constructed, whereas FitForReading works on one that already
 * exists. The two Show functions differ only in the flag that allows several files.
 */
#include "dialogs/FileDialog.h"

#include "dialogs/Dialogs.h"
#include "files/Files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace velk::host {
namespace {

bool IsDirectory(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

QString CaseFreePattern(const QString& pattern) {
  QString out;
  // A letter grows to four characters, as "c" to "[cC]", so this is room enough for a pattern made
  // of letters alone.
  out.reserve(pattern.size() * 4);
  for (const QChar c : pattern) {
    const QChar lower = c.toLower();
    const QChar upper = c.toUpper();
    // Digits, dots and wildcards have one form in both cases and pass through unchanged.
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
  // Steps over whole pairs only: "A|*.a|B" splits into three parts, and the last description,
  // having no patterns, is dropped. An empty filter gives one part and so no filters.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << CaseFreePattern(p.trimmed());
    }
    // Both values go into one arg call, so a "%2" inside a description is not taken for a
    // placeholder.
    result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return result;
}

QString InitialDirectory(const QString& dir, const QString& home) {
  // The slash after the colon is optional: "C:\Games" captures "C" and "Games", and a bare "C:"
  // leads to drive_c itself.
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
    // A path that names a file is turned down here just like a missing one, and home is returned
    // instead.
    if (IsDirectory(resolved)) return QDir::cleanPath(resolved);
  }
  return home;
}

QString StartDirectory(const QStringList& games, const QString& fallbackDir,
                       const QString& home) {
  // A single game whose folder no longer exists leads to home, not to fallbackDir.
  if (games.size() == 1) return InitialDirectory(games.first(), home);
  return InitialDirectory(fallbackDir, home);
}

void KeepNoDialogSettings() {
  const QString nowhere = QStringLiteral("/dev/null");
  // These paths hold for the whole process, so settings opened later in either format are
  // redirected too; calling this again sets the same values.
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
    QSettings::setPath(QSettings::NativeFormat, scope, nowhere);
    QSettings::setPath(QSettings::IniFormat, scope, nowhere);
  }
}

void FitForReading(QFileDialog& dialog) {
  // The detail view, with its columns, on every desktop.
  dialog.setViewMode(QFileDialog::Detail);
  const QFontMetrics metrics(dialog.font());
  const int em = metrics.averageCharWidth();
  // The dialog's own parts, by the names Qt gives them.
  auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  // Any of these lookups may give null, so each part is tested before use and a missing one just
  // goes without its adjustment.
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));

  // The sidebar as wide as its longest place name, icon and frame included,
  // but no more than a third of the dialog.
  int sidebarWidth = 16 * em;
  if (sidebar) {
    sidebar->doItemsLayout();
    sidebarWidth =
        std::max(sidebarWidth, sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 3 * em);
  }
  // The columns: a name of 40 characters, then size, type and date as Qt
  // writes them.
  const int sizeWidth = metrics.horizontalAdvance(QStringLiteral("1,023.9 KiB")) + 3 * em;
  const int typeWidth =
      metrics.horizontalAdvance(QStringLiteral("DOS/Windows executable")) + 3 * em;
  // The two samples are added rather than compared, which leaves the column room for both
  // together.
  const int dateWidth = metrics.horizontalAdvance(QStringLiteral("31/12/2026 23:59")) +
                        metrics.horizontalAdvance(QStringLiteral("24 Dec 2026 ")) + 3 * em;
  // Counts only towards the dialog's width: the name column itself stretches over whatever the
  // others leave.
  const int nameWidth = 40 * em;
  QSize wanted(sidebarWidth + nameWidth + sizeWidth + typeWidth + dateWidth + 8 * em,
               30 * metrics.height());
  const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  // On a screen with 1920 x 1080 available, the dialog asks for at most 1728 x 972.
  if (screen) wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(wanted.expandedTo(dialog.minimumSizeHint()));

  // Taken from the width after the screen limit, so a dialog cut to 1728 gives the sidebar no more
  // than 576.
  sidebarWidth = std::min(sidebarWidth, wanted.width() / 3);
  if (splitter && splitter->count() == 2) {
    splitter->setSizes({sidebarWidth, std::max(wanted.width() - sidebarWidth, 1)});
  }
  if (details) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const int widths[] = {sizeWidth, typeWidth, dateWidth};
    // Column 0 is the name, hence the shift by one into widths; the header's count guards against
    // a view with fewer columns.
    for (int column = 1; column <= 3 && column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::Interactive);
      header->resizeSection(column, widths[column - 1]);
    }
  }
}

// An empty list, as after a cancel, makes value(0) an empty string instead of reading out of
// range.
QString ShowOpenDialog(QWidget* parent, const OpenFileRequest& request) {
  return CurrentDialogs().PickFiles(parent, request, false).value(0);
}

QStringList ShowOpenFilesDialog(QWidget* parent, const OpenFileRequest& request) {
  return CurrentDialogs().PickFiles(parent, request, true);
}

}  // namespace velk::host
