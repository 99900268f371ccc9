#include "host/GameDiscovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace velk::host {
namespace {

const QString kProgram = QStringLiteral("carma2.exe");

// The budgeted search: every directory read goes through List.
class Search {
 public:
  explicit Search(int budget) : budget_(budget) {}

  // The entries of dir sorted by name, "." and ".." left out; empty when dir
  // cannot be read or the budget is spent. A listing that would overrun the
  // budget is cut at it. A folder read before is not read again.
  QFileInfoList List(const QString& dir) {
    if (const auto known = listed_.constFind(dir); known != listed_.cend()) return *known;
    if (visited_ >= budget_) {
      cutShort_ = true;
      return {};
    }
    QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                    QDir::System,
                                QDir::Name);
    if (entries.size() > budget_ - visited_) {
      entries.resize(budget_ - visited_);
      cutShort_ = true;
    }
    visited_ += int(entries.size());
    listed_.insert(dir, entries);
    return entries;
  }

  // The folders among dir's entries, in name order.
  QStringList Subdirs(const QString& dir) {
    QStringList out;
    for (const QFileInfo& entry : List(dir)) {
      if (entry.isDir()) out << entry.filePath();
    }
    return out;
  }

  // Looks for the program file in dir and, when it is not there, in the
  // folders below dir down to depth levels. Names in skip (compared without
  // regard to case) are not entered at the first level.
  void Walk(const QString& dir, int depth, const QStringList& skip = {}) {
    const QFileInfoList entries = List(dir);
    for (const QFileInfo& entry : entries) {
      if (entry.fileName().compare(kProgram, Qt::CaseInsensitive) == 0 && entry.isFile()) {
        Found(dir, entry.filePath());
        return;  // a game's own folders hold no second game
      }
    }
    if (depth <= 0) return;
    for (const QFileInfo& entry : entries) {
      if (!entry.isDir() || skip.contains(entry.fileName(), Qt::CaseInsensitive)) continue;
      Walk(entry.filePath(), depth - 1);
    }
  }

  // A Wine prefix: its drive_c and three levels of folders below it.
  void WalkPrefix(const QString& prefix) {
    const QString driveC = prefix + QStringLiteral("/drive_c");
    if (!QFileInfo(driveC).isDir()) return;
    static const QStringList kSystem{QStringLiteral("windows"), QStringLiteral("users")};
    Walk(driveC, 3, kSystem);
  }

  Discovery Finish() {
    Discovery result;
    result.games = std::move(games_);
    std::stable_sort(result.games.begin(), result.games.end(),
                     [](const FoundGame& a, const FoundGame& b) { return a.dir < b.dir; });
    result.entriesVisited = visited_;
    result.cutShort = cutShort_;
    return result;
  }

 private:
  void Found(const QString& dir, const QString& exe) {
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (seenGames_.contains(canonical)) return;
    seenGames_.insert(canonical);
    games_.push_back({QDir::cleanPath(dir), QDir::cleanPath(exe)});
  }

  const int budget_;
  int visited_ = 0;
  bool cutShort_ = false;
  QHash<QString, QFileInfoList> listed_;
  QSet<QString> seenGames_;
  std::vector<FoundGame> games_;
};

QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  // Steam's files are small; a larger one is not Steam's.
  return QString::fromUtf8(file.read(1 << 20));
}

// Adds path to places unless a place of the same canonical path is there.
void AddPlace(QStringList& places, QSet<QString>& seen, const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty() || seen.contains(canonical)) return;
  seen.insert(canonical);
  places << QDir::cleanPath(path);
}

}  // namespace

QStringList Discovery::dirs() const {
  QStringList out;
  for (const FoundGame& game : games) out << game.dir;
  return out;
}

QStringList SteamLibraryPaths(const QString& vdfText) {
  // The text is quoted strings and braces: a key followed by a string is a
  // value, a key followed by "{" opens a block. Libraries are the values of
  // "path" keys and, in the older format, numbered keys holding a path.
  QStringList tokens;  // strings unquoted; "{" and "}" stand for themselves
  QList<bool> quoted;
  for (qsizetype i = 0; i < vdfText.size(); ++i) {
    const QChar c = vdfText[i];
    if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
      tokens << QString(c);
      quoted << false;
    } else if (c == QLatin1Char('"')) {
      QString text;
      for (++i; i < vdfText.size() && vdfText[i] != QLatin1Char('"'); ++i) {
        if (vdfText[i] == QLatin1Char('\\') && i + 1 < vdfText.size()) ++i;
        text += vdfText[i];
      }
      tokens << text;
      quoted << true;
    }
  }
  QStringList paths;
  for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
    if (!quoted[i] || !quoted[i + 1]) continue;
    const QString& key = tokens[i];
    const QString& value = tokens[i + 1];
    bool numbered = false;
    key.toInt(&numbered);
    if (key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0 ||
        (numbered && value.startsWith(QLatin1Char('/')))) {
      paths << value;
    }
    ++i;  // the value is no key
  }
  return paths;
}

QString WineDriveC(const QProcessEnvironment& env) {
  const QString prefix = env.value(QStringLiteral("WINEPREFIX"));
  if (!prefix.isEmpty()) {
    const QString driveC = QDir::cleanPath(prefix + QStringLiteral("/drive_c"));
    if (QFileInfo(driveC).isDir()) return driveC;
  }
  return QStringLiteral("C:\\");
}

Discovery FindGames(const QString& home, const QProcessEnvironment& env, int entryBudget) {
  Search search(entryBudget);

  // Steam: each installation's own library and those it lists.
  QStringList steamRoots;
  QSet<QString> seenRoots;
  for (const char* root : {"/.local/share/Steam", "/.steam/steam", "/.steam/root",
                           "/.var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    AddPlace(steamRoots, seenRoots, home + QLatin1String(root));
  }
  QStringList libraries;
  QSet<QString> seenLibraries;
  for (const QString& root : steamRoots) {
    AddPlace(libraries, seenLibraries, root);
    for (const char* vdf : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
      for (const QString& path : SteamLibraryPaths(ReadText(root + QLatin1String(vdf)))) {
        AddPlace(libraries, seenLibraries, path);
      }
    }
  }
  for (const QString& library : libraries) {
    search.Walk(library + QStringLiteral("/steamapps/common"), 2);
  }

  // Wine prefixes, Proton's among them.
  QStringList prefixes;
  QSet<QString> seenPrefixes;
  const QString winePrefix = env.value(QStringLiteral("WINEPREFIX"));
  if (!winePrefix.isEmpty()) AddPlace(prefixes, seenPrefixes, winePrefix);
  AddPlace(prefixes, seenPrefixes, home + QStringLiteral("/.wine"));
  for (const char* parent :
       {"/Games", "/Games/Heroic/Prefixes", "/Games/Heroic/Prefixes/default",
        "/.local/share/bottles/bottles",
        "/.var/app/com.usebottles.bottles/data/bottles/bottles"}) {
    for (const QString& dir : search.Subdirs(home + QLatin1String(parent))) {
      AddPlace(prefixes, seenPrefixes, dir);
    }
  }
  for (const QString& library : libraries) {
    for (const QString& dir : search.Subdirs(library + QStringLiteral("/steamapps/compatdata"))) {
      AddPlace(prefixes, seenPrefixes, dir + QStringLiteral("/pfx"));
    }
  }
  for (const QString& prefix : prefixes) search.WalkPrefix(prefix);

  // Game folders outside any prefix: Heroic's GOG games and Lutris's games.
  search.Walk(home + QStringLiteral("/Games/Heroic"), 1);
  search.Walk(home + QStringLiteral("/Games"), 1);

  return search.Finish();
}

}  // namespace velk::host
