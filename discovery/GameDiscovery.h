// Finding installed copies of the game on this machine by their program
// file, carma2.exe in any letter case, where Linux players' tools keep them:
//
//   Steam (native ~/.local/share/Steam and ~/.steam/steam, Flatpak
//   ~/.var/app/com.valvesoftware.Steam/.local/share/Steam, and every library
//   their steamapps/libraryfolders.vdf lists): each game's folder
//   steamapps/common/*/, and Proton's prefixes steamapps/compatdata/*/pfx;
//   Wine prefixes ($WINEPREFIX, ~/.wine, Lutris's ~/Games/*, Heroic's
//   ~/Games/Heroic/Prefixes/* and .../Prefixes/default/*, Bottles'
//   ~/.local/share/bottles/bottles/* and its Flatpak's
//   ~/.var/app/com.usebottles.bottles/data/bottles/bottles/*): drive_c and
//   up to three folders below it (Program Files, GOG Games, Games, ...),
//   leaving out Wine's own folders (windows, users, ProgramData, and
//   Common Files, Internet Explorer, Windows Media Player, Windows NT);
//   Heroic's GOG games outside its prefixes (~/Games/Heroic/*/) and
//   Lutris's game folders (~/Games/*/) themselves.
//
// The search reads directories only; it never writes.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

namespace velk::host {

// The search visits at most this many directory entries (every name read
// from a directory counts once), so its result depends on the files alone,
// never on the machine's speed. A home with 20 Wine prefixes and 3 Steam
// libraries takes about 2,000.
constexpr int kDiscoveryEntryBudget = 20000;

struct FoundGame {
  QString dir;  // the folder holding the program file, without a final '/'
  QString exe;  // the program file's full path, its name as on disk
};

struct Discovery {
  // Each game once, however many paths lead to it (~/.steam/steam is a link
  // to ~/.local/share/Steam): two finds are one game when their folders
  // are the same folder on disk (device and inode); the path kept is the
  // first one found. Sorted by dir.
  std::vector<FoundGame> games;
  int entriesVisited = 0;
  // The budget ran out before every place was searched.
  bool cutShort = false;

  QStringList dirs() const;
};

// Searches the places above under home (the user's home directory; tests
// pass a made-up one) with WINEPREFIX taken from env. Missing places are
// skipped without a word.
Discovery FindGames(const QString& home, const QProcessEnvironment& env,
                    int entryBudget = kDiscoveryEntryBudget);

// The "path" values of a Steam libraryfolders.vdf text, in file order, with
// the file format's escapes (\\ and \") undone.
QStringList SteamLibraryPaths(const QString& vdfText);

// The drive C: folder of the Wine prefix a player uses: $WINEPREFIX/drive_c
// when env sets WINEPREFIX and that folder exists, else "C:\\" (which the
// file dialog looks up in ~/.wine, FileDialog.h).
QString WineDriveC(const QProcessEnvironment& env);

}  // namespace velk::host
