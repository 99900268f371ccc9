#include "discovery/GameDiscovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace velk::host {
namespace {

const QString kProgram = QStringLiteral("carma2.exe");

// One name read from a directory, with its type; a symbolic link counts as
// what it points to.
struct Entry {
  QString name;
  bool dir = false;
  bool file = false;
};
using Entries = std::vector<Entry>;

// The entries of dir, "." and ".." left out, sorted by name; empty when dir
// cannot be read. Reading stops after limit entries, so a huge folder costs
// no more than the search may spend; which entries those are is the file
// system's order. The directory's own type field saves a stat for all but
// links and file systems that do not fill it. (getdents64 reads the
// directory without the stat that opendir makes first.)
Entries ReadDirectory(const QString& dir, size_t limit) {
  Entries entries;
  const QByteArray path = QFile::encodeName(dir);
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return entries;
  alignas(8) char buffer[32768];
  while (entries.size() < limit) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got && entries.size() < limit;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
      at += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      unsigned char type = d->d_type;
      if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat st;
        type = ::fstatat(fd, name, &st, 0) != 0 ? DT_UNKNOWN
               : S_ISDIR(st.st_mode)            ? DT_DIR
               : S_ISREG(st.st_mode)            ? DT_REG
                                                : DT_UNKNOWN;
      }
      entries.push_back({QFile::decodeName(name), type == DT_DIR, type == DT_REG});
    }
  }
  ::close(fd);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// Which folder a path names, whatever links lead there: its device and
// inode; empty text when the path names no folder.
QString Identity(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// The budgeted search: every directory read goes through List.
class Search {
 public:
  explicit Search(int budget) : budget_(budget) {}

  // The entries of dir sorted by name; empty when dir cannot be read or the
  // budget is spent. A listing that would overrun the budget is cut at it.
  // A folder read before is not read again.
  const Entries& List(const QString& dir) {
    static const Entries kNone;
    if (const auto known = listed_.constFind(dir); known != listed_.cend()) return *known;
    if (visited_ >= budget_) {
      cutShort_ = true;
      return kNone;
    }
    // One entry more than the budget allows tells that it was cut.
    Entries entries = ReadDirectory(dir, size_t(budget_ - visited_) + 1);
    if (qsizetype(entries.size()) > budget_ - visited_) {
      entries.resize(size_t(budget_ - visited_));
      cutShort_ = true;
    }
    visited_ += int(entries.size());
    return *listed_.insert(dir, std::move(entries));
  }

  // The folders among dir's entries, in name order.
  QStringList Subdirs(const QString& dir) {
    QStringList out;
    for (const Entry& entry : List(dir)) {
      if (entry.dir) out << dir + QLatin1Char('/') + entry.name;
    }
    return out;
  }

  // Looks for the program file in dir and, when it is not there, in the
  // folders below dir down to depth levels, leaving out folders whose names
  // are in skip (compared without regard to case).
  void Walk(const QString& dir, int depth, const QStringList& skip = {}) {
    // A copy: walking below adds listings, which may move the cached one.
    const Entries entries = List(dir);
    for (const Entry& entry : entries) {
      if (entry.file && entry.name.compare(kProgram, Qt::CaseInsensitive) == 0) {
        Found(dir, dir + QLatin1Char('/') + entry.name);
        return;  // a game's own folders hold no second game
      }
    }
    if (depth <= 0) return;
    for (const Entry& entry : entries) {
      if (!entry.dir || skip.contains(entry.name, Qt::CaseInsensitive)) continue;
      Walk(dir + QLatin1Char('/') + entry.name, depth - 1, skip);
    }
  }

  // A Wine prefix: its drive_c and three levels of folders below it, Wine's
  // own folders left out.
  void WalkPrefix(const QString& prefix) {
    const QString driveC = prefix + QStringLiteral("/drive_c");
    if (!QFileInfo(driveC).isDir()) return;
    static const QStringList kWinesOwn{
        QStringLiteral("windows"),         QStringLiteral("users"),
        QStringLiteral("ProgramData"),     QStringLiteral("Common Files"),
        QStringLiteral("Internet Explorer"), QStringLiteral("Windows Media Player"),
        QStringLiteral("Windows NT")};
    Walk(driveC, 3, kWinesOwn);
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
    const QString identity = Identity(dir);
    if (seenGames_.contains(identity)) return;
    seenGames_.insert(identity);
    games_.push_back({QDir::cleanPath(dir), QDir::cleanPath(exe)});
  }

  const int budget_;
  int visited_ = 0;
  bool cutShort_ = false;
  QHash<QString, Entries> listed_;
  QSet<QString> seenGames_;
  std::vector<FoundGame> games_;
};

QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  // Steam's files are small; a larger one is not Steam's.
  return QString::fromUtf8(file.read(1 << 20));
}

// Adds path to places unless it names no folder or one that is there
// already (through a link, say).
void AddPlace(QStringList& places, QSet<QString>& seen, const QString& path) {
  const QString identity = Identity(path);
  if (identity.isEmpty() || seen.contains(identity)) return;
  seen.insert(identity);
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
    search.Walk(library + QStringLiteral("/steamapps/common"), 1);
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
