// The file-open dialog: the user picks one existing file.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace velk::host {

struct OpenFileRequest {
  QString title;
  // Pairs of a description and its patterns: "desc|pat;pat|desc|pat".
  QString filter;
  // 1 preselects the first pair.
  int filterIndex = 1;
  // A directory on this machine or a Windows path such as "C:\".
  QString initialDir;
  // Folders shown on the dialog's sidebar after its usual places (the games
  // found on this machine, say), in this order.
  QStringList places;
};

// Shows the dialog through the dialogs in use (Dialogs.h; the program's is
// Qt's own, the same on every desktop) and returns the full path
// of the existing file chosen, or an empty text when the user cancelled.
// Patterns match names without regard to case.
QString ShowOpenDialog(QWidget* parent, const OpenFileRequest& request);

// The same dialog letting the user pick several existing files: their full
// paths in the order chosen, none when the user cancelled.
QStringList ShowOpenFilesDialog(QWidget* parent, const OpenFileRequest& request);

// The filter turned into QFileDialog name filters, one per pair:
// "Car|*.C2C" gives "Car (*.[cC]2[cC])".
QStringList NameFilters(const QString& filter);

// A glob pattern that matches the same names without regard to case:
// "carma2.exe" gives "[cC][aA][rR][mM][aA]2.[eE][xX][eE]".
QString CaseFreePattern(const QString& pattern);

// Where the dialog opens. A drive path ("C:\Games") is looked up in the
// default Wine prefix under home (home/.wine/drive_c/Games, names matched
// without regard to case); a directory that does not exist gives home.
QString InitialDirectory(const QString& dir, const QString& home);

// Where the game's file-open dialog opens, given the folders of the games
// found on this machine: the game's folder when exactly one was found, else
// InitialDirectory(fallbackDir, home).
QString StartDirectory(const QStringList& games, const QString& fallbackDir,
                       const QString& home);

// Qt's own file dialog keeps its last folder, its history of folders, its
// sidebar and its columns between runs: it reads them when it is made and
// writes them when it is destroyed, through the settings of the
// organization "QtProject" (QtProject.conf in the user's configuration
// folder, and the system's). VELK keeps no settings between runs and reads
// no configuration file: this points those settings, of every organization
// (VELK has none of its own), at /dev/null, under which no folder can be
// made, so that the dialog reads nothing and writes nothing, whoever runs
// it. Takes effect for the settings opened after it: call it before the
// first dialog is made.
void KeepNoDialogSettings();

// Sizes Qt's dialog so that a player can read it: wide enough for the
// sidebar's place names in full and for the columns of the detail view
// (size, type, date) beside the names, within the screen it opens on.
void FitForReading(QFileDialog& dialog);

}  // namespace velk::host
