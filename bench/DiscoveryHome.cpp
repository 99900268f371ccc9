/*
 * Writes a directory tree of tiny placeholder files that stands in for a player's home, so a
 * search has realistic folders to walk. Everything rests on one helper that makes a file together
 * with its parent folders; the prefix, game and library writers call it in loops, and the entry
 * point combines them. The first failed write stops the work and comes back as false, leaving what
 * was already written in place.
 */
#include "bench/DiscoveryHome.h"

#include <QDir>
#include <QFile>

namespace velk::bench {
namespace {

// The section from 0 to -2 is the path without its last part, so "a/b/c.dll" makes folder "a/b"
// first; QFile::open creates no folders itself. An existing file is cut back to these two bytes.
bool Touch(const QString& path) {
  if (!QDir().mkpath(path.section(QLatin1Char('/'), 0, -2))) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("MZ", 2) == 2;
}

// The folders and files of a new Wine prefix, roughly: drive_c with its
// program folders, the system folder (which the search leaves alone) and
// the users' folders.
bool WritePrefix(const QString& prefix) {
  // Ends in a slash, so the relative names below are appended directly.
  const QString c = prefix + QStringLiteral("/drive_c/");
  for (const char* dir :
       {"Program Files/Common Files/System/ado", "Program Files/Common Files/Microsoft Shared",
        "Program Files/Internet Explorer", "Program Files/Windows Media Player",
        "Program Files/Windows NT/Accessories", "Program Files (x86)/Common Files/System",
        "Program Files (x86)/Internet Explorer", "Program Files (x86)/Windows Media Player",
        "Program Files (x86)/Windows NT/Accessories", "ProgramData/Microsoft/Windows/Start Menu",
        "users/Public/Desktop", "users/player/AppData/Roaming", "users/player/Documents"}) {
    if (!QDir().mkpath(c + QLatin1String(dir))) return false;
  }
  // With the 3 programs, 30 launcher files and 3 registry files below, one prefix holds 236 files.
  for (int i = 0; i < 200; ++i) {
    if (!Touch(c + QStringLiteral("windows/system32/lib%1.dll").arg(i))) return false;
  }
  for (const char* file : {"Program Files/Internet Explorer/iexplore.exe",
                           "Program Files/Windows Media Player/wmplayer.exe",
                           "Program Files/Windows NT/Accessories/wordpad.exe"}) {
    if (!Touch(c + QLatin1String(file))) return false;
  }
  // An installed program beside Wine's own: a game launcher with its
  // folders.
  for (const char* dir : {"Galaxy/Dependencies", "Galaxy/redists", "Galaxy/Games",
                          "Galaxy/plugins/installed", "Galaxy/webcache"}) {
    for (int i = 0; i < 6; ++i) {
      if (!Touch(c + QStringLiteral("Program Files (x86)/") + QLatin1String(dir) +
                 QStringLiteral("/part%1.dll").arg(i)))
        return false;
    }
  }
  // The registry files lie beside drive_c, not inside it.
  for (const char* file : {"system.reg", "user.reg", "userdef.reg"}) {
    if (!Touch(prefix + QLatin1Char('/') + QLatin1String(file))) return false;
  }
  return true;
}

// A game of the game: its program file and a data folder of 50 files.
bool WriteGame(const QString& dir, const QString& exe) {
  if (!Touch(dir + QLatin1Char('/') + exe)) return false;
  for (int i = 0; i < 50; ++i) {
    if (!Touch(dir + QStringLiteral("/data/file%1.txt").arg(i))) return false;
  }
  return true;
}

// The games' files go under steamapps/common and the prefixes under steamapps/compatdata. number
// keeps the prefix folder names apart between libraries: library 2 gets 200 to 204.
bool WriteLibrary(const QString& library, int number) {
  for (int g = 0; g < 10; ++g) {
    const QString game = library + QStringLiteral("/steamapps/common/Other Game %1").arg(g);
    for (int f = 0; f < 20; ++f) {
      if (!Touch(game + QStringLiteral("/bin/part%1.pak").arg(f))) return false;
    }
    if (!Touch(game + QStringLiteral("/game%1.exe").arg(g))) return false;
  }
  for (int p = 0; p < 5; ++p) {
    if (!WritePrefix(library + QStringLiteral("/steamapps/compatdata/%1/pfx").arg(number * 100 + p)))
      return false;
  }
  return true;
}

}  // namespace

bool WriteDiscoveryHome(const QString& dir) {
  const QString home = dir + QStringLiteral("/home");
  for (int p = 0; p < 20; ++p) {
    // Padded to two digits, so 7 gives "prefix-07"; the last, "prefix-19", is named literally
    // below and must change with the loop's end.
    if (!WritePrefix(home + QStringLiteral("/Games/prefix-%1").arg(p, 2, 10, QLatin1Char('0'))))
      return false;
  }
  if (!WriteGame(home + QStringLiteral("/Games/prefix-19/drive_c/GOG Games/Carmageddon 2"),
                 QStringLiteral("carma2.exe")))
    return false;

  const QString steam = home + QStringLiteral("/.local/share/Steam");
  const QStringList libraries{steam, dir + QStringLiteral("/disk2/SteamLibrary"),
                              dir + QStringLiteral("/disk3/SteamLibrary")};
  for (int l = 0; l < libraries.size(); ++l) {
    if (!WriteLibrary(libraries[l], l)) return false;
  }
  // The program file is in capitals here and in small letters in the prefix, so finding both
  // copies takes a search that ignores case.
  if (!WriteGame(libraries[2] + QStringLiteral("/steamapps/common/Carmageddon 2"),
                 QStringLiteral("CARMA2.EXE")))
    return false;
  QByteArray vdf = "\"libraryfolders\"\n{\n";
  for (int l = 0; l < libraries.size(); ++l) {
    vdf += "\t\"" + QByteArray::number(l) + "\"\n\t{\n\t\t\"path\"\t\t\"" +
           QFile::encodeName(libraries[l]) + "\"\n\t}\n";
  }
  vdf += "}\n";
  // WriteLibrary has already made this steamapps folder, which open needs.
  QFile file(steam + QStringLiteral("/steamapps/libraryfolders.vdf"));
  if (!file.open(QIODevice::WriteOnly) || file.write(vdf) != vdf.size()) return false;
  file.close();
  // The result can go unchecked: without this folder the link below fails and false is returned.
  QDir().mkpath(home + QStringLiteral("/.steam"));
  // QFile::link does not replace an existing entry, so a second call on the same dir returns
  // false.
  return QFile::link(steam, home + QStringLiteral("/.steam/steam"));
}

}  // namespace velk::bench
