#include "game/CarFiles.h"

#include "game/GameLines.h"

#include "files/FileSystem.h"
#include "files/Text.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace velk {
namespace {

// ---- the game's reading of a car file's first lines -----------------------------

// A line is read in pieces of at most this many bytes.
constexpr size_t kGameLineBytes = 255;
// How much of a car file is read for its name line: the first block, and
// when that is all skipped lines, up to the most.
constexpr size_t kNameLineFirstRead = 4096;
constexpr size_t kNameLineMostRead = size_t(1) << 20;


bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && qstrnicmp(a.data(), b.data(), qsizetype(a.size())) == 0;
}

// The lines the game reads from the first bytes of a file (all of it when
// whole): only LF ends a line, a line is at most 255 bytes (the rest is the
// next line), every CR and LF after a line is stepped over, leading blanks
// and TABs and trailing CRs and LFs are dropped, and a line that then is
// empty or begins with none of the game's first bytes is skipped.
class PrefixLines {
 public:
  enum Step { Line, End, NeedMore };
  PrefixLines(std::string_view text, bool whole) : text_(text), whole_(whole) {}

  Step Next(std::string_view& line) {
    for (;;) {
      if (pos_ >= text_.size()) return whole_ ? End : NeedMore;
      const size_t room = std::min(text_.size() - pos_, kGameLineBytes);
      const void* lf = std::memchr(text_.data() + pos_, '\n', room);
      size_t length = room;
      if (lf) {
        length = size_t(static_cast<const char*>(lf) - (text_.data() + pos_)) + 1;
      } else if (room < kGameLineBytes && !whole_) {
        return NeedMore;  // the line may go on in the bytes not read
      }
      std::string_view piece = text_.substr(pos_, length);
      pos_ += length;
      while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
      while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.remove_suffix(1);
      while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
      if (piece.empty() || !IsGameLineStart(static_cast<unsigned char>(piece[0]))) continue;
      line = piece;
      return Line;
    }
  }

 private:
  std::string_view text_;
  bool whole_;
  size_t pos_ = 0;
};

// What the game takes for a car file's name: the first token of the line
// after an optional VERSION line and an optional BOY or GIRL line.
struct NameLine {
  enum State { Read, Ends, CannotRead };
  State state = Ends;
  std::string token;
  QString problem;  // CannotRead: why
};

PrefixLines::Step ScanNameLine(std::string_view text, bool whole, std::string& token) {
  PrefixLines lines(text, whole);
  std::string_view line;
  PrefixLines::Step step = lines.Next(line);
  if (step == PrefixLines::Line && SameLetters(FirstToken(line), "VERSION")) step = lines.Next(line);
  if (step == PrefixLines::Line &&
      (SameLetters(FirstToken(line), "BOY") || SameLetters(FirstToken(line), "GIRL")))
    step = lines.Next(line);
  if (step == PrefixLines::Line) token = std::string(FirstToken(line));
  return step;
}

// read(most, bytes, whole) gives the file's first `most` bytes and whether
// that is all of it.
using PrefixReader = std::function<host::FileStatus(size_t, std::string&, bool&)>;

NameLine ReadNameLine(const PrefixReader& read) {
  NameLine out;
  for (const size_t most : {kNameLineFirstRead, kNameLineMostRead}) {
    std::string bytes;
    bool whole = false;
    if (auto error = read(most, bytes, whole)) {
      out.state = NameLine::CannotRead;
      out.problem = error->message();
      return out;
    }
    const PrefixLines::Step step = ScanNameLine(bytes, whole, out.token);
    if (step != PrefixLines::NeedMore) {
      out.state = step == PrefixLines::Line ? NameLine::Read : NameLine::Ends;
      return out;
    }
  }
  out.state = NameLine::CannotRead;
  out.problem = QStringLiteral("its first %1 bytes hold no line the game reads").arg(kNameLineMostRead);
  return out;
}

// ---- directories, packs and car files as last seen ------------------------------------

enum class Kind : uint8_t { Unknown, File, Folder, Other };

struct Entry {
  QByteArray name;
  Kind kind = Kind::Unknown;  // Unknown until stat tells (a link, or no d_type)
};

QByteArray Folded(const QByteArray& name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return QFile::decodeName(name).toCaseFolded().toUtf8();
  }
  return name.toLower();
}

// One directory's entries, looked up as host::ResolvePath looks up one
// name: the entry spelled exactly so, else the first in directory order
// that is equal without regard to case.
struct Listing {
  std::vector<Entry> entries;
  QHash<QByteArray, int> exact;
  QHash<QByteArray, int> folded;

  void Add(QByteArray name, Kind kind) {
    const int index = int(entries.size());
    exact.insert(name, index);
    const QByteArray f = Folded(name);
    if (!folded.contains(f)) folded.insert(f, index);
    entries.push_back(Entry{std::move(name), kind});
  }
  int Find(const QByteArray& name) const {
    if (const auto it = exact.constFind(name); it != exact.cend()) return *it;
    return folded.value(Folded(name), -1);
  }
};

// What the index keeps of one name on disk: the stamp it was read at, the
// check it was last stamped in, and a version that grows each time what is
// kept is read again.
struct Kept {
  enum Type : uint8_t { Folder, Pack, CarFile };
  Type type = Folder;
  QByteArray native;  // the path on disk
  host::FileStamp stamp;
  uint64_t seen = 0;
  uint64_t version = 0;
};

struct KeptFolder : Kept {
  bool readable = false;
  QString problem;
  Listing listing;
};

struct KeptPack : Kept {
  std::optional<PackTable> table;
  QString problem;
  std::string head;  // the pack's first bytes, its table among them
  std::unordered_map<uint64_t, NameLine> nameLines;  // by the car file's offset
};

struct KeptCarFile : Kept {
  NameLine line;
};

std::string Key(const QByteArray& native) { return std::string(native.constData(), size_t(native.size())); }

// A text of a file in quotes, its first 40 bytes when it is longer.
QString Quote(std::string_view bytes) {
  constexpr size_t kShown = 40;
  const QString text = host::EscapeControls(host::FromGameText(bytes.substr(0, kShown)));
  return QLatin1Char('"') + text + (bytes.size() > kShown ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// The first `most` bytes of the file at native (spelled as on disk) and
// whether they are all of it.
host::FileStatus ReadPrefix(const QByteArray& native, size_t most, std::string& bytes, bool& whole) {
  const QString path = QFile::decodeName(native);
  host::FileSystem& fs = host::CurrentFileSystem();
  int fd = -1;
  QString reason;
  if (fs.Open(path, native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, &fd, &reason))
    return host::FileError{QStringLiteral("open"), path, reason};
  struct stat st;
  host::FileStatus status;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    status = host::FileError{QStringLiteral("open"), path, QStringLiteral("not a regular file")};
  } else {
    bytes.resize(std::min(most, size_t(st.st_size) + 1));
    size_t done = 0;
    while (!status && done < bytes.size()) {
      size_t got = 0;
      if (fs.Read(path, fd, bytes.data() + done, bytes.size() - done, &got, &reason))
        status = host::FileError{QStringLiteral("read"), path, reason};
      if (got == 0) break;
      done += got;
    }
    bytes.resize(std::min(done, most));
    whole = done < most;
  }
  ::close(fd);
  return status;
}

// ---- the index ---------------------------------------------------------------------

// A folder of the game looked up name by name from the game directory.
struct Place {
  KeptFolder* dir = nullptr;  // when every name on the way is a folder on disk
  QByteArray native;          // its path on disk, ending in '/'
  QString shown;              // relative to the game directory, ending in '/'
};

// A car's look as last made, and what it was made from.
struct KeptLook {
  CarFilesLook look;
  uint64_t check = 0;  // the check it was made or last confirmed in
  std::vector<std::pair<Kept*, uint64_t>> from;  // each with its version then
};

}  // namespace

struct CarFilesIndex::Impl {
  QByteArray root;  // the game directory on disk, ending in '/'
  // The game directory held open while the index lives, so that a stamp
  // walks only the names below it; -1 when it could not be opened (the
  // stamps then take the whole path).
  int rootFd = -1;
  ~Impl() {
    if (rootFd >= 0) ::close(rootFd);
  }
  uint64_t check = 1;
  CarFilesWork work;
  // Node-based: what they keep stays in place as more is added.
  std::unordered_map<std::string, KeptFolder> folders;
  std::unordered_map<std::string, KeptPack> packs;
  std::unordered_map<std::string, KeptCarFile> carFiles;
  std::unordered_map<std::string, KeptLook> looks;
  std::vector<std::pair<Kept*, uint64_t>>* using_ = nullptr;  // what the look being made uses

  // True when kept must be read again: its stamp taken in this check
  // differs from the one it was read at.
  bool Stale(Kept& kept);
  void Renew(Kept& kept);
  void Use(Kept& kept) {
    if (using_) using_->emplace_back(&kept, kept.version);
  }
  KeptFolder* Dir(const QByteArray& native);
  KeptPack* Pack(const QByteArray& native);
  Kind KindOf(const QByteArray& dirNative, Entry& entry);
  // The entry of the place named name when it is of the kind wanted.
  const Entry* Child(const Place& place, const QByteArray& name, Kind kind);
  Place Locate(std::initializer_list<const char*> names);
  const NameLine& FolderNameLine(const QByteArray& native);
  const NameLine& PackNameLine(KeptPack& pack, const PackEntry& entry);

  // A car's pack and folder in the folder of cars, as far as they are there.
  struct CarPlaces {
    QString cars;  // the folder of cars, as shown
    KeptPack* pack = nullptr;
    Place folder;
  };
  CarPlaces FindCar(CarFilesLook& look);
  void Collect(CarFilesLook& look, const CarPlaces& at);
  void CheckCarFile(CarFilesLook& look, const CarPlaces& at, const QString& missingAt);
  void CheckTheRest(CarFilesLook& look, const QString& missingAt);
  CarFilesLook Make(std::string_view fileName);
  const CarFilesLook& Look(std::string_view field);
  std::vector<CarPicture> Pictures(std::string_view fileName, std::string_view shortDriverName);
};

bool CarFilesIndex::Impl::Stale(Kept& kept) {
  if (kept.seen == check) return false;
  kept.seen = check;
  const char* below = kept.native.constData() + root.size();
  const bool under = rootFd >= 0 && kept.native.startsWith(root);
  const host::FileStamp stamp = !under   ? host::StampAsSpelled(kept.native.constData())
                                : *below ? host::StampAsSpelledAt(rootFd, below)
                                         : host::StampAsSpelledAt(rootFd, ".");
  ++work.stamps;
  if (kept.version != 0 && stamp == kept.stamp) return false;
  kept.stamp = stamp;
  ++kept.version;
  return true;
}

void CarFilesIndex::Impl::Renew(Kept& kept) {
  if (!Stale(kept)) return;
  switch (kept.type) {
    case Kept::Folder: {
      auto& d = static_cast<KeptFolder&>(kept);
      d.listing = Listing{};
      d.problem.clear();
      d.readable = false;
      if (!d.stamp.exists) return;
      ++work.listings;
      DIR* handle = ::opendir(d.native.constData());
      d.readable = handle != nullptr;
      if (!handle) {
        d.problem = host::SystemReason(errno);
        return;
      }
      while (const dirent* e = ::readdir(handle)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const Kind kind = e->d_type == DT_REG   ? Kind::File
                          : e->d_type == DT_DIR ? Kind::Folder
                          : e->d_type == DT_LNK || e->d_type == DT_UNKNOWN ? Kind::Unknown
                                                                           : Kind::Other;
        d.listing.Add(QByteArray(n), kind);
      }
      ::closedir(handle);
      return;
    }
    case Kept::Pack: {
      auto& p = static_cast<KeptPack&>(kept);
      p.nameLines.clear();
      p.problem.clear();
      p.head.clear();
      p.table.reset();
      if (!p.stamp.exists) return;
      ++work.packTables;
      p.table = ReadPackTableAsSpelled(QFile::decodeName(p.native), &p.problem, &p.head);
      return;
    }
    case Kept::CarFile: {
      auto& f = static_cast<KeptCarFile&>(kept);
      ++work.carFiles;
      f.line = ReadNameLine([&f](size_t most, std::string& bytes, bool& whole) {
        return ReadPrefix(f.native, most, bytes, whole);
      });
      return;
    }
  }
}

KeptFolder* CarFilesIndex::Impl::Dir(const QByteArray& native) {
  KeptFolder& d = folders[Key(native)];
  if (d.native.isEmpty()) d.native = native;
  Renew(d);
  Use(d);
  return d.stamp.exists ? &d : nullptr;
}

KeptPack* CarFilesIndex::Impl::Pack(const QByteArray& native) {
  KeptPack& p = packs[Key(native)];
  if (p.native.isEmpty()) {
    p.native = native;
    p.type = Kept::Pack;
  }
  Renew(p);
  Use(p);
  return p.stamp.exists ? &p : nullptr;
}

Kind CarFilesIndex::Impl::KindOf(const QByteArray& dirNative, Entry& entry) {
  if (entry.kind != Kind::Unknown) return entry.kind;
  struct stat st;
  ++work.stamps;
  if (::stat((dirNative + entry.name).constData(), &st) != 0) return Kind::Other;
  entry.kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
  return entry.kind;
}

const Entry* CarFilesIndex::Impl::Child(const Place& place, const QByteArray& name, Kind kind) {
  if (!place.dir || !place.dir->readable) return nullptr;
  const int index = place.dir->listing.Find(name);
  if (index < 0) return nullptr;
  Entry& entry = place.dir->listing.entries[size_t(index)];
  return KindOf(place.native, entry) == kind ? &entry : nullptr;
}

Place CarFilesIndex::Impl::Locate(std::initializer_list<const char*> names) {
  Place place;
  place.native = root;
  place.dir = Dir(root);
  for (const char* name : names) {
    const Entry* entry = place.dir ? Child(place, QByteArray(name), Kind::Folder) : nullptr;
    if (!entry) {
      place.dir = nullptr;
      place.shown += QLatin1String(name) + QLatin1Char('/');
      continue;
    }
    place.native += entry->name + '/';
    place.shown += QFile::decodeName(entry->name) + QLatin1Char('/');
    place.dir = Dir(place.native);
  }
  return place;
}

const NameLine& CarFilesIndex::Impl::FolderNameLine(const QByteArray& native) {
  KeptCarFile& f = carFiles[Key(native)];
  if (f.native.isEmpty()) {
    f.native = native;
    f.type = Kept::CarFile;
  }
  Renew(f);
  Use(f);
  return f.line;
}

const NameLine& CarFilesIndex::Impl::PackNameLine(KeptPack& pack, const PackEntry& entry) {
  if (const auto it = pack.nameLines.find(entry.offset); it != pack.nameLines.end()) return it->second;
  ++work.carFiles;
  const QString path = QFile::decodeName(pack.native);
  NameLine line = ReadNameLine([&](size_t most, std::string& bytes, bool& whole) -> host::FileStatus {
    whole = most >= entry.size;
    const size_t wanted = std::min(most, size_t(entry.size));
    if (entry.offset + wanted <= pack.head.size()) {
      bytes.assign(pack.head, size_t(entry.offset), wanted);
      return std::nullopt;
    }
    return ReadPackEntryAsSpelled(path, entry, bytes, most);
  });
  return pack.nameLines[entry.offset] = std::move(line);
}

// ---- a car's look ----------------------------------------------------------------

CarFileLevel CarFileLevelOf(CarFileProblemKind kind) {
  switch (kind) {
    case CarFileProblemKind::NoMaterial:
    case CarFileProblemKind::CannotTell:
      return CarFileLevel::Warning;
    default:
      return CarFileLevel::Error;
  }
}

int CarFilesLook::errors() const {
  int n = 0;
  for (const CarFileProblem& p : problems) n += p.isError() ? 1 : 0;
  return n;
}

int CarFilesLook::warnings() const { return int(problems.size()) - errors(); }

namespace {

// "is in neither data/cars/B.TWT nor data/cars/B/", "is not in data/cars/B/".
QString NotIn(const CarFilesLook& look) {
  if (!look.packPath.isEmpty() && !look.folderPath.isEmpty())
    return QStringLiteral("is in neither %1 nor %2").arg(look.packPath, look.folderPath);
  return QStringLiteral("is not in %1").arg(look.packPath.isEmpty() ? look.folderPath : look.packPath);
}

// "in data/cars/B.TWT or data/cars/B/", "in data/cars/B/".
QString In(const CarFilesLook& look) {
  if (!look.packPath.isEmpty() && !look.folderPath.isEmpty())
    return QStringLiteral("in %1 or %2").arg(look.packPath, look.folderPath);
  return QStringLiteral("in %1").arg(look.packPath.isEmpty() ? look.folderPath : look.packPath);
}

const QString kRaceStops = QStringLiteral("a race with the car stops the game");

void Add(CarFilesLook& look, CarFileProblemKind kind, const QString& path, const QString& what) {
  look.problems.push_back(CarFileProblem{kind, path, what});
}

QString CannotRead(const QString& what, const QString& path, const QString& why) {
  return QStringLiteral("VELK cannot read its %1 %2 (%3), so it cannot tell whether the game "
                        "finds the car's files").arg(what, path, why);
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The part a file plays for the car, when it plays one.
std::optional<CarFileFound::Role> RoleOf(const QString& name, const CarFilesLook& look) {
  if (SameName(name, host::FromGameText(look.fileName))) return CarFileFound::Role::CarFile;
  if (SameName(name, host::FromGameText(look.base) + QStringLiteral(".ACT"))) return CarFileFound::Role::Actor;
  if (name.endsWith(QStringLiteral(".DAT"), Qt::CaseInsensitive)) return CarFileFound::Role::Model;
  if (name.endsWith(QStringLiteral(".MAT"), Qt::CaseInsensitive)) return CarFileFound::Role::Material;
  return std::nullopt;
}

void AddFound(CarFilesLook& look, const QString& name, const QString& path, bool inPack) {
  const std::optional<CarFileFound::Role> role = RoleOf(name, look);
  if (!role) return;
  for (const CarFileFound& f : look.found)
    if (SameName(f.name, name)) return;
  look.found.push_back(CarFileFound{*role, name, path, inPack});
}

bool HasRole(const CarFilesLook& look, CarFileFound::Role role) {
  for (const CarFileFound& f : look.found)
    if (f.role == role) return true;
  return false;
}

}  // namespace

CarFilesIndex::Impl::CarPlaces CarFilesIndex::Impl::FindCar(CarFilesLook& look) {
  CarPlaces at;
  const Place cars = Locate({"data", "cars"});
  at.cars = cars.shown;
  if (cars.dir && !cars.dir->readable) {
    Add(look, CarFileProblemKind::CannotTell, cars.shown,
        CannotRead(QStringLiteral("folder of cars"), cars.shown, cars.dir->problem));
    return at;
  }
  const QByteArray base = QFile::encodeName(host::FromGameText(look.base));
  if (const Entry* e = Child(cars, base + ".TWT", Kind::File)) {
    at.pack = Pack(cars.native + e->name);
    if (at.pack) look.packPath = cars.shown + QFile::decodeName(e->name);
  }
  if (const Entry* e = Child(cars, base, Kind::Folder)) {
    at.folder.native = cars.native + e->name + '/';
    at.folder.dir = Dir(at.folder.native);
    if (at.folder.dir) at.folder.shown = cars.shown + QFile::decodeName(e->name) + QLatin1Char('/');
  }
  look.folderPath = at.folder.shown;
  if (!at.pack && !at.folder.dir) {
    const QString folder = cars.shown + host::FromGameText(look.base) + QLatin1Char('/');
    const QString pack = cars.shown + host::FromGameText(look.base) + QStringLiteral(".TWT");
    Add(look, CarFileProblemKind::NoFolderOrPack, folder,
        QStringLiteral("neither its folder %1 nor its pack %2 is there: ").arg(folder, pack) + kRaceStops);
  }
  return at;
}

void CarFilesIndex::Impl::Collect(CarFilesLook& look, const CarPlaces& at) {
  if (at.pack && at.pack->table) {
    for (const PackEntry& e : at.pack->table->entries)
      AddFound(look, host::FromGameText(e.name), look.packPath, true);
  }
  if (!at.folder.dir || !at.folder.dir->readable) return;
  for (Entry& e : at.folder.dir->listing.entries) {
    const QString name = QFile::decodeName(e.name);
    if (RoleOf(name, look) && KindOf(at.folder.native, e) == Kind::File)
      AddFound(look, name, at.folder.shown + name, false);
  }
}

void CarFilesIndex::Impl::CheckCarFile(CarFilesLook& look, const CarPlaces& at,
                                       const QString& missingAt) {
  const QString fileName = host::FromGameText(look.fileName);
  const PackEntry* entry = at.pack && at.pack->table ? at.pack->table->Find(look.fileName) : nullptr;
  const Entry* file = entry ? nullptr : Child(at.folder, QFile::encodeName(fileName), Kind::File);
  if (!entry && !file) {
    Add(look, CarFileProblemKind::CarFileMissing, missingAt + fileName,
        QStringLiteral("its car file %1 %2: ").arg(fileName, NotIn(look)) + kRaceStops +
            QStringLiteral(" (\"Can't load car resolution-independant file\")"));
    return;
  }
  const QString path = entry ? look.packPath : at.folder.shown + QFile::decodeName(file->name);
  const QString named = entry ? QStringLiteral("%1 in %2").arg(host::FromGameText(entry->name), path) : path;
  const NameLine& line =
      entry ? PackNameLine(*at.pack, *entry) : FolderNameLine(at.folder.native + file->name);
  const QString corrupted = QStringLiteral(" (\"File %1 is corrupted\")").arg(fileName);
  if (line.state == NameLine::CannotRead) {
    Add(look, CarFileProblemKind::CannotTell, path,
        QStringLiteral("VELK cannot read its car file %1 (%2), so it cannot tell whether the game "
                       "takes it").arg(named, line.problem));
  } else if (line.state == NameLine::Ends) {
    Add(look, CarFileProblemKind::NameLineDiffers, path,
        QStringLiteral("its car file %1 ends before the line that names the car: ").arg(named) +
            kRaceStops + corrupted);
  } else if (!SameLetters(line.token, look.fileName)) {
    Add(look, CarFileProblemKind::NameLineDiffers, path,
        QStringLiteral("its car file %1 names the car %2 where the game expects its FileName %3: ")
                .arg(named, Quote(line.token), fileName) +
            kRaceStops + corrupted);
  }
}

void CarFilesIndex::Impl::CheckTheRest(CarFilesLook& look, const QString& missingAt) {
  if (!HasRole(look, CarFileFound::Role::Actor)) {
    const QString actor = host::FromGameText(look.base) + QStringLiteral(".ACT");
    Add(look, CarFileProblemKind::ActorMissing, missingAt + actor,
        QStringLiteral("its actor %1 %2: ").arg(actor, NotIn(look)) + kRaceStops);
  }
  if (!HasRole(look, CarFileFound::Role::Model)) {
    Add(look, CarFileProblemKind::NoModel, missingAt,
        QStringLiteral("no model (a .DAT file) is %1: ").arg(In(look)) + kRaceStops +
            QStringLiteral(" (\"Can't find main car model\")"));
  }
  if (!HasRole(look, CarFileFound::Role::Material)) {
    Add(look, CarFileProblemKind::NoMaterial, missingAt,
        QStringLiteral("no material (a .MAT file) is %1: the game draws the car without its "
                       "surfaces").arg(In(look)));
  }
}

const CarFilesLook& CarFilesIndex::Impl::Look(std::string_view field) {
  const std::string_view fileName = FirstToken(field);
  KeptLook& kept = looks[std::string(fileName)];
  if (kept.check == check) return kept.look;
  bool same = kept.check != 0;
  for (auto& [from, version] : kept.from) {
    if (!same) break;
    Renew(*from);
    same = from->version == version;
  }
  if (!same) {
    kept.from.clear();
    using_ = &kept.from;
    kept.look = Make(fileName);
    using_ = nullptr;
  }
  kept.check = check;
  return kept.look;
}

CarFilesLook CarFilesIndex::Impl::Make(std::string_view fileName) {
  CarFilesLook look;
  look.fileName = std::string(fileName);
  if (look.fileName.size() < 5) {
    Add(look, CarFileProblemKind::FileNameTooShort, QString(),
        QStringLiteral("its FileName %1 is shorter than 5 characters: the game cuts the last 4 "
                       "off it to find the car's files, and a race with the car goes wrong")
            .arg(Quote(look.fileName)));
    return look;
  }
  look.base = look.fileName.substr(0, look.fileName.size() - 4);
  const CarPlaces at = FindCar(look);
  if (!at.pack && !at.folder.dir) return look;
  Collect(look, at);
  if (at.pack && !at.pack->table) {
    Add(look, CarFileProblemKind::CannotTell, look.packPath,
        CannotRead(QStringLiteral("pack"), look.packPath, at.pack->problem));
    return look;
  }
  if (at.folder.dir && !at.folder.dir->readable) {
    Add(look, CarFileProblemKind::CannotTell, look.folderPath,
        CannotRead(QStringLiteral("folder"), look.folderPath, at.folder.dir->problem));
    return look;
  }
  // A missing file is named where the game looks for it last: in the folder.
  const QString missingAt = !look.folderPath.isEmpty()
                                ? look.folderPath
                                : at.cars + host::FromGameText(look.base) + QLatin1Char('/');
  CheckCarFile(look, at, missingAt);
  CheckTheRest(look, missingAt);
  return look;
}

// ---- pictures ----------------------------------------------------------------------

std::vector<CarPicture> CarFilesIndex::Impl::Pictures(std::string_view fileName,
                                                      std::string_view shortDriverName) {
  const std::string_view token = FirstToken(fileName);
  if (token.size() < 5) return {};
  const std::string base(token.substr(0, token.size() - 4));
  std::vector<CarPicture> out;
  for (char letter = 'A'; letter <= 'F'; ++letter) {
    out.emplace_back();
    out.back().name = base + letter + ".TIF";
  }
  const std::string_view driver = FirstToken(shortDriverName);
  if (!driver.empty()) {
    out.emplace_back();
    out.back().name = std::string(driver.substr(0, driver.rfind('.'))) + "64.TIF";
    out.back().face = true;
  }

  const Place images = Locate({"data", "intrface", "carimage"});
  const QByteArray folder = QFile::encodeName(host::FromGameText(base + "CI"));
  KeptPack* pack = nullptr;
  QString packPath;
  if (const Entry* e = Child(images, folder + ".TWT", Kind::File)) {
    pack = Pack(images.native + e->name);
    packPath = images.shown + QFile::decodeName(e->name);
  }
  Place at;
  if (const Entry* e = Child(images, folder, Kind::Folder)) {
    at.native = images.native + e->name + '/';
    at.dir = Dir(at.native);
    at.shown = images.shown + QFile::decodeName(e->name) + QLatin1Char('/');
  }
  for (CarPicture& picture : out) {
    if (const PackEntry* entry = pack && pack->table ? pack->table->Find(picture.name) : nullptr) {
      picture.found = picture.inPack = true;
      picture.path = packPath;
      picture.entry = *entry;
    } else if (const Entry* file = Child(at, QFile::encodeName(host::FromGameText(picture.name)), Kind::File)) {
      picture.found = true;
      picture.path = at.shown + QFile::decodeName(file->name);
    }
  }
  return out;
}

CarFilesIndex::CarFilesIndex(QString gameDir) : impl_(std::make_unique<Impl>()) {
  gameDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!gameDir.endsWith(QLatin1Char('/'))) gameDir += QLatin1Char('/');
  impl_->root = QFile::encodeName(gameDir);
  impl_->rootFd = ::open(impl_->root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

CarFilesIndex::~CarFilesIndex() = default;

void CarFilesIndex::Refresh() { ++impl_->check; }

const CarFilesLook& CarFilesIndex::Look(std::string_view fileName) { return impl_->Look(fileName); }

std::vector<CarPicture> CarFilesIndex::Pictures(std::string_view fileName,
                                                std::string_view shortDriverName) {
  return impl_->Pictures(fileName, shortDriverName);
}

host::FileStatus CarFilesIndex::ReadPicture(const CarPicture& picture, std::string& bytes) const {
  bytes.clear();
  const QString path = QFile::decodeName(impl_->root) + picture.path;
  const QString tooLarge = QStringLiteral("the picture is larger than %1 bytes").arg(kMaxPictureBytes);
  if (!picture.found) return host::FileError{QStringLiteral("read"), path, QStringLiteral("no such picture")};
  if (picture.inPack) {
    if (picture.entry.size > kMaxPictureBytes) return host::FileError{QStringLiteral("read"), path, tooLarge};
    return ReadPackEntry(path, picture.entry, bytes);
  }
  host::InputFile file;
  if (auto error = file.Open(path)) return error;
  host::FileText text;
  if (auto error = file.ReadAll(text, kMaxPictureBytes)) return error;
  if (text.size() > kMaxPictureBytes) return host::FileError{QStringLiteral("read"), path, tooLarge};
  bytes.assign(text.data(), text.size());
  return std::nullopt;
}

const CarFilesWork& CarFilesIndex::work() const { return impl_->work; }

std::optional<std::string> CarFileNameLine(std::string_view bytes, bool whole) {
  std::string token;
  if (ScanNameLine(bytes, whole, token) != PrefixLines::Line) return std::nullopt;
  return token;
}

CarFilesLook LookAtCarFiles(const QString& gameDir, std::string_view fileName) {
  CarFilesIndex index(gameDir);
  return index.Look(fileName);
}

}  // namespace velk
