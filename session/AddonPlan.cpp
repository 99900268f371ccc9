/*
 * Works out, without writing to the game, where an archive's files would go and what stands there
 * now. PlanAddon runs the steps in a fixed order: ReadHeaders streams the archive, checking names
 * and limits and collecting cars from text files; PlaceCars finds each car's folders and packs and
 * claims targets; MakeFiles spells the targets as on disk and looks at what is there;
 * CompareSameSized opens the archive a second time to hash files of equal size. An entry is known
 * by its index, its position in the archive, which ties the two readings together.
 */
#include "session/AddonPlan.h"

#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarStore.h"
#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/Text.h"
#include "session/AddonArchive.h"
#include "session/InstallRecord.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace velk {
namespace {

// One entry of the archive as the plan keeps it.
struct Entry {
  // Position among the headers read, counted from 0 and including skipped and refused ones;
  // CompareSameSized counts the same way to find the entry again.
  int index = 0;
  QString path;
  QStringList parts;
  ArchiveEntryType type = ArchiveEntryType::Other;
  int64_t size = -1;
};

QString Folded(const QString& s) { return s.toCaseFolded(); }

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsListFileName(const QString& name) {
  return name.endsWith(QLatin1String(".TXT"), Qt::CaseInsensitive);
}

// Reads an entry's bytes, at most limit + 1 of them.
host::FileStatus ReadText(ArchiveReader& reader, int64_t limit, host::FileText& text) {
  text.clear();
  return reader.ReadData([&](std::string_view block) {
    // The one byte over the limit is how TakeCars tells a text that is too long from one that just
    // fits. With a limit of 100 and blocks of 60 bytes, the second block adds 41, the text holds
    // 101 and the reading stops.
    const size_t room = size_t(limit + 1) - text.size();
    text.append(block.substr(0, std::min(room, block.size())));
    return int64_t(text.size()) <= limit;
  });
}

// The cars of one text entry: a car file, or a list in VELK's layout.
void TakeCars(const Entry& entry, host::FileText text, const AddonLimits& limits,
              AddonPlan& plan) {
  const bool carFile = IsCarFileName(entry.parts.last());
  // What is held here was cut off one byte past the limit, so it must not be parsed. A list that
  // long is passed over without a note; only a car file is named in notCarFiles.
  if (int64_t(text.size()) > limits.maxTextBytes) {
    if (carFile) {
      plan.notCarFiles << entry.path + QStringLiteral(": it is longer than a car file can be");
    }
    return;
  }
  const auto add = [&](const CarRecord& record) {
    for (const AddonCar& car : plan.cars) {
      if (car.record == record) return;
    }
    AddonCar car;
    car.record = record;
    car.source = entry.path;
    plan.cars.push_back(car);
  };
  if (carFile) {
    const CarFileRead read = ReadCarFileText(std::string_view(text.data(), text.size()));
    if (read.ok()) {
      add(read.record);
    } else {
      plan.notCarFiles << entry.path + (read.incomplete
                                            ? QStringLiteral(": it holds fewer than twelve lines")
                                            : QStringLiteral(": a line of it is too long"));
    }
    return;
  }
  auto store = std::make_unique<CarStore>();
  ReadOpponentListText(std::move(text), *store, ListVariant::Available);
  for (int i = 0; i < store->count(); ++i) add(store->slot(i).ToRecord());
}

// The headers of every entry, and the cars of its text files. False when a
// limit stopped the reading or the archive failed.
bool ReadHeaders(ArchiveReader& reader, AddonPlan& plan, std::vector<Entry>& entries) {
  const AddonLimits& limits = plan.limits;
  int64_t total = 0;
  ArchiveEntry header;
  while (reader.Next(header)) {
    // The index is the count before this entry is added, so the first gets 0. The count goes up
    // before any check can skip the entry, or later indexes would no longer match their positions.
    Entry e{plan.entries, header.path, {}, header.type, header.size};
    ++plan.entries;
    const auto stop = [&](AddonStop why) {
      plan.stop = why;
      plan.stopEntry = e.path;
      return false;
    };
    if (plan.entries > limits.maxEntries) return stop(AddonStop::TooManyEntries);
    EntryFault fault = CheckEntryType(e.type);
    const EntryFault nameFault = CheckEntryName(e.path, e.parts);
    // The archive's own top folder ("./", as tar writes it).
    if (e.type == ArchiveEntryType::Directory && e.parts.isEmpty() &&
        nameFault == EntryFault::Unholdable && !e.path.isEmpty()) {
      // With no parts there is nothing to place, and refusing it would bar the whole archive for
      // its "./" entry, as one refusal makes CanInstall false.
      continue;
    }
    if (fault == EntryFault::None) fault = nameFault;
    if (fault != EntryFault::None) {
      plan.refused.push_back(EntryRefusal{e.path, DescribeFault(fault)});
      continue;
    }
    // Folders are checked for faults but not kept: targets come from the files' paths alone, so an
    // empty folder has no place in the plan.
    if (e.type != ArchiveEntryType::File) continue;
    if (e.size > limits.maxFileBytes) return stop(AddonStop::FileTooLarge);
    total += std::max<int64_t>(e.size, 0);
    if (total > limits.maxTotalBytes) return stop(AddonStop::TooLargeInAll);
    const QString& name = e.parts.last();
    if (IsCarFileName(name) || IsListFileName(name)) {
      host::FileText text;
      if (ReadText(reader, limits.maxTextBytes, text)) break;
      TakeCars(e, std::move(text), limits, plan);
    }
    entries.push_back(std::move(e));
  }
  if (reader.error()) plan.error = reader.error();
  return !plan.error;
}

// ---- where each car's files are -------------------------------------------------

// True when parts[at - 2 .. at - 1] are the two folders given (any case).
bool Under(const QStringList& parts, qsizetype at, const char* a, const char* b) {
  return at >= 2 && Same(parts[at - 2], QLatin1String(a)) && Same(parts[at - 1], QLatin1String(b));
}

// The best of the candidates found for one thing: one under the game's own
// folders first, then the one with the fewest folders above it, then the
// first in the archive.
struct Candidate {
  QStringList prefix;  // the folder's parts, or the pack's
  bool underGame = false;
  bool found = false;

  void Offer(const QStringList& parts, qsizetype length, bool inGameFolder) {
    // Being in the game's folders outweighs depth: data/cars/MYCAR (3 parts) replaces MYCAR (1
    // part) found earlier. Otherwise the length must be strictly smaller, so on a tie the earlier
    // entry stays.
    const bool better = !found || (inGameFolder && !underGame) ||
                        (inGameFolder == underGame && length < prefix.size());
    if (!better) return;
    prefix = parts.mid(0, length);
    underGame = inGameFolder;
    found = true;
  }
  QString path() const { return found ? prefix.join(QLatin1Char('/')) : QString(); }
};

struct CarSources {
  // For MYCAR.TXT these are the folder MYCAR with MYCAR.TXT in it, the pack MYCAR.TWT, the folder
  // MYCARCI and the pack MYCARCI.TWT. The prefix of a folder ends with the folder's name, that of
  // a pack with the file's own.
  Candidate folder, pack, pictures, picturesPack;
};

CarSources FindSources(const std::vector<Entry>& entries, const QString& fileName,
                       const QString& base) {
  CarSources s;
  const QString pictures = base + QStringLiteral("CI");
  for (const Entry& e : entries) {
    const QStringList& p = e.parts;
    const qsizetype n = p.size();
    if (n >= 2 && Same(p[n - 1], fileName) && Same(p[n - 2], base)) {
      s.folder.Offer(p, n - 1, Under(p, n - 2, "data", "cars"));
    }
    if (Same(p[n - 1], base + QStringLiteral(".TWT"))) {
      s.pack.Offer(p, n, Under(p, n - 1, "data", "cars"));
    }
    if (Same(p[n - 1], pictures + QStringLiteral(".TWT"))) {
      s.picturesPack.Offer(p, n, Under(p, n - 1, "intrface", "carimage"));
    }
    // Only folders are tried, as k + 1 < n leaves out the file's name, and the outermost match
    // wins: MYCARCI/MYCARCI/a.pix offers the first of the two.
    for (qsizetype k = 0; k + 1 < n; ++k) {
      if (Same(p[k], pictures)) {
        s.pictures.Offer(p, k + 1, Under(p, k, "intrface", "carimage"));
        break;
      }
    }
  }
  return s;
}

bool HasPrefix(const QStringList& parts, const QStringList& prefix) {
  if (parts.size() < prefix.size()) return false;
  for (qsizetype i = 0; i < prefix.size(); ++i) {
    if (!Same(parts[i], prefix[i])) return false;
  }
  return true;
}

// The parts of the target of each entry a car's sources hold, by entry
// index; an entry already placed keeps its first place.
void Claim(const std::vector<Entry>& entries, const CarSources& s,
           std::map<int, QStringList>& targets) {
  const QStringList cars{QStringLiteral("data"), QStringLiteral("cars")};
  const QStringList images{QStringLiteral("data"), QStringLiteral("intrface"),
                           QStringLiteral("carimage")};
  const auto claim = [&](const Candidate& c, const QStringList& root, bool folder) {
    if (!c.found) return;
    for (const Entry& e : entries) {
      // Two cars, or two sources of one car, can cover the same entry. The first claim stands, so
      // the order of plan.cars and of the four calls below decides.
      if (targets.count(e.index)) continue;
      if (folder ? (e.parts.size() > c.prefix.size() && HasPrefix(e.parts, c.prefix))
                 : (e.parts.size() == c.prefix.size() && HasPrefix(e.parts, c.prefix))) {
        // Drops what lies above the source but keeps its own name: with prefix Mod/MYCAR,
        // Mod/MYCAR/tex/a.pix becomes data/cars/MYCAR/tex/a.pix. For a pack the prefix is the
        // whole path, so mid leaves just the file name, as in data/cars/MYCAR.TWT.
        targets[e.index] = root + e.parts.mid(c.prefix.size() - 1);
      }
    }
  };
  claim(s.folder, cars, true);
  claim(s.pack, cars, false);
  claim(s.pictures, images, true);
  claim(s.picturesPack, images, false);
}

void PlaceCars(const std::vector<Entry>& entries, AddonPlan& plan,
               std::map<int, QStringList>& targets) {
  for (AddonCar& car : plan.cars) {
    car.fileName = GameFileName(car.record);
    // The last four characters are cut off below, so five are needed to leave a name at all:
    // MYCAR.TXT gives MYCAR.
    if (car.fileName.size() < 5) {
      car.notPlaced = QStringLiteral("its FileName \"%1\" is shorter than 5 characters")
                          .arg(car.fileName);
      continue;
    }
    car.base = car.fileName.left(car.fileName.size() - 4);
    if (!IsHoldablePart(car.base) || IsOursName(car.base)) {
      car.notPlaced = QStringLiteral("its FileName \"%1\" cannot name a folder").arg(car.fileName);
      continue;
    }
    const CarSources s = FindSources(entries, car.fileName, car.base);
    car.folder = s.folder.path();
    car.pack = s.pack.path();
    car.pictures = s.pictures.path();
    car.picturesPack = s.picturesPack.path();
    // Pictures alone do not place a car: nothing is claimed for it, and its picture files can then
    // turn up in notOfACar.
    if (!s.folder.found && !s.pack.found) {
      car.notPlaced = QStringLiteral("the archive holds no folder %1 with %2 in it and no pack %1.TWT")
                          .arg(car.base, car.fileName);
      continue;
    }
    Claim(entries, s, targets);
  }
}

// ---- the names on disk ----------------------------------------------------------

// Spells each target's folders as the folders on disk are spelled (and a
// new folder as the first entry that names it), so that two entries whose
// names differ in letter case alone go to one folder.
class TargetSpeller {
 public:
  explicit TargetSpeller(const QString& gameDir) : gameDir_(gameDir) {}

  QString Spell(const QStringList& parts) {
    QString spelled;
    QString folded;
    for (const QString& part : parts) {
      // The key is the whole path so far, case-folded, so equal folder names under two parents
      // stay apart. Once data/cars has been spelled DATA/Cars, both data/CARS and Data/cars give
      // that.
      folded += QLatin1Char('/') + Folded(part);
      const auto known = spelled_.constFind(folded);
      if (known != spelled_.constEnd()) {
        spelled = *known;
        continue;
      }
      QString name = part;
      if (const host::DirectoryListing* listing = Listing(spelled)) {
        const QString found = listing->Find(part);
        if (!found.isEmpty()) name = found;
      }
      spelled = spelled.isEmpty() ? name : spelled + QLatin1Char('/') + name;
      spelled_.insert(folded, spelled);
    }
    return spelled;
  }

 private:
  // The listing of a folder on disk (relative to the game), null when it is
  // not a folder there.
  const host::DirectoryListing* Listing(const QString& dir) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
      std::unique_ptr<host::DirectoryListing> listing;
      struct stat st;
      // dir is empty for the game folder itself and otherwise has no slash at its front, so
      // gameDir_ must end in one.
      const QString path = gameDir_ + dir;
      if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        listing = std::make_unique<host::DirectoryListing>(path);
      }
      it = listings_.emplace(dir, std::move(listing)).first;
    }
    return it->second.get();
  }

  QString gameDir_;
  QHash<QString, QString> spelled_;
  std::map<QString, std::unique_ptr<host::DirectoryListing>> listings_;
};

// What stands at a target on disk: its state, with the size of a file that
// is there.
TargetState StateOnDisk(const QString& gameDir, const QString& target, QString& blocked,
                        int64_t& size) {
  const QStringList parts = target.split(QLatin1Char('/'));
  QString path = gameDir;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    path += parts[i];
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return TargetState::New;
    if (!S_ISDIR(st.st_mode)) {
      blocked = QStringLiteral("%1 is not a folder").arg(path);
      return TargetState::Blocked;
    }
    path += QLatin1Char('/');
  }
  path += parts.last();
  struct stat st;
  // lstat does not follow a link, so a symbolic link at the target is seen as itself and blocks
  // the file. The folders above it are looked at with stat and may be links.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return TargetState::New;
  if (!S_ISREG(st.st_mode)) {
    blocked = S_ISDIR(st.st_mode) ? QStringLiteral("a folder %1 is there").arg(path)
                                  : QStringLiteral("%1 is there and is not a file").arg(path);
    return TargetState::Blocked;
  }
  size = int64_t(st.st_size);
  // Provisional: it says only that a regular file is there. MakeFiles turns it into Differs when
  // the sizes are unequal, CompareSameSized when the bytes are.
  return TargetState::Same;
}

// The files of the plan from the targets claimed, each with its state on
// disk; an entry whose target another entry has (in any letter case), or
// whose target is a folder of another, is refused.
void MakeFiles(const std::vector<Entry>& entries, const std::map<int, QStringList>& targets,
               AddonPlan& plan, std::vector<int64_t>& sizeOnDisk) {
  TargetSpeller speller(plan.gameDir);
  QSet<QString> files, folders;
  for (const Entry& e : entries) {
    const auto it = targets.find(e.index);
    if (it == targets.end()) continue;
    AddonFile f{e.index, e.path, speller.Spell(it->second), e.size, TargetState::New, {}};
    const QString folded = Folded(f.target);
    // folders holds the parents of earlier files, so a file going to data/cars/MYCAR is refused
    // after one going to data/cars/MYCAR/a.pix. The opposite order is caught by clash below.
    if (files.contains(folded) || folders.contains(folded)) {
      plan.refused.push_back(EntryRefusal{
          e.path, QStringLiteral("another entry of the archive goes to %1").arg(f.target)});
      continue;
    }
    QString folder = folded.section(QLatin1Char('/'), 0, -2);
    bool clash = false;
    // Walks up the target: data/cars/mycar/a.pix gives data/cars/mycar, data/cars, data, then the
    // empty string that ends the loop.
    for (; !folder.isEmpty(); folder = folder.section(QLatin1Char('/'), 0, -2)) {
      clash = clash || files.contains(folder);
      folders.insert(folder);
    }
    if (clash) {
      plan.refused.push_back(
          EntryRefusal{e.path, QStringLiteral("a file of the archive has its folder's name")});
      continue;
    }
    files.insert(folded);
    int64_t size = -1;
    f.state = StateOnDisk(plan.gameDir, f.target, f.blocked, size);
    if (f.state == TargetState::Same && size != f.size) f.state = TargetState::Differs;
    sizeOnDisk.push_back(size);
    plan.files.push_back(f);
  }
}

// Reads the archive again for the files whose target holds as many bytes
// as they do, and tells Same from Differs by their hashes.
void CompareSameSized(AddonPlan& plan) {
  std::map<int, AddonFile*> wanted;
  // The pointers put in wanted stay good because nothing is added to plan.files while they are in
  // use.
  for (AddonFile& f : plan.files) {
    if (f.state == TargetState::Same) wanted[f.entry] = &f;
  }
  if (wanted.empty()) return;
  ArchiveReader reader;
  if (auto error = reader.Open(plan.archive)) {
    plan.error = error;
    return;
  }
  ArchiveEntry header;
  // index goes up for each header, wanted or not, to match Entry::index. The loop ends once the
  // last wanted file has been met, without going through the rest of the archive.
  for (int index = 0; !wanted.empty() && reader.Next(header); ++index) {
    const auto it = wanted.find(index);
    if (it == wanted.end()) continue;
    AddonFile& f = *it->second;
    wanted.erase(it);
    ContentHash hash;
    int64_t bytes = 0;
    if (auto error = reader.ReadData([&](std::string_view block) {
          hash.Add(block);
          bytes += int64_t(block.size());
          // ReadHeaders checked the size the header declares; here the limit is applied to the
          // bytes that really come.
          return bytes <= plan.limits.maxFileBytes;
        })) {
      plan.error = error;
      return;
    }
    FileDigest onDisk;
    if (auto error = HashFile(plan.gameDir + f.target, onDisk)) {
      plan.error = error;
      return;
    }
    // Another path at this index means the archive is no longer as it was first read, so the file
    // is not taken as the same.
    if (header.path != f.entryPath || onDisk.sha256 != hash.Hex() || onDisk.bytes != bytes) {
      f.state = TargetState::Differs;
    }
  }
  if (reader.error()) plan.error = reader.error();
}

}  // namespace

QString GameFileName(const CarRecord& car) {
  // Leading separators are skipped and the name ends at the next one: "  MYCAR.TXT // text" gives
  // MYCAR.TXT. A line of separators alone gives an empty name, which PlaceCars turns down as too
  // short.
  const std::string_view line = car.FileName;
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; };
  size_t start = 0;
  while (start < line.size() && separator(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !separator(line[end]) && line[end] != '\r') ++end;
  return host::FromGameText(line.substr(start, end - start));
}

bool AddonPlan::CanInstall() const {
  // One refused entry bars the whole archive, and so does a plan without files. Files that differ
  // do not: what becomes of them is settled by the ConflictAnswer given to InstallAddon.
  if (error || stop != AddonStop::None || !refused.empty() || files.empty()) return false;
  return std::none_of(files.begin(), files.end(),
                      [](const AddonFile& f) { return f.state == TargetState::Blocked; });
}

int AddonPlan::conflicts() const {
  return int(std::count_if(files.begin(), files.end(),
                           [](const AddonFile& f) { return f.state == TargetState::Differs; }));
}

int AddonPlan::carsNotPlaced() const {
  return int(std::count_if(cars.begin(), cars.end(),
                           [](const AddonCar& c) { return !c.placed(); }));
}

int64_t AddonPlan::bytes() const {
  int64_t total = 0;
  // A negative size counts as 0: sizes of 100, -1 and 50 come to 150.
  for (const AddonFile& f : files) total += std::max<int64_t>(f.size, 0);
  return total;
}

AddonPlan PlanAddon(const QString& archivePath, const QString& gameDir,
                    const AddonLimits& limits) {
  AddonPlan plan;
  plan.archive = archivePath;
  plan.gameDir = gameDir.endsWith(QLatin1Char('/')) ? gameDir : gameDir + QLatin1Char('/');
  plan.gameDir = host::ResolvePath(plan.gameDir);
  // Checked again on the resolved path, because targets are appended to it directly, as in
  // plan.gameDir + f.target.
  if (!plan.gameDir.endsWith(QLatin1Char('/'))) plan.gameDir += QLatin1Char('/');
  plan.limits = limits;
  ArchiveReader reader;
  if (auto error = reader.Open(archivePath)) {
    plan.error = error;
    return plan;
  }
  plan.format = reader.formatName();
  std::vector<Entry> entries;
  // After a limit or a failure the plan goes back with what was gathered so far; CanInstall is
  // false then, as stop or error is set.
  if (!ReadHeaders(reader, plan, entries)) return plan;

  std::map<int, QStringList> targets;
  PlaceCars(entries, plan, targets);
  std::vector<int64_t> sizes;
  MakeFiles(entries, targets, plan, sizes);
  QSet<QString> lines;
  for (const AddonCar& car : plan.cars) lines.insert(car.source);
  for (const Entry& e : entries) {
    if (targets.count(e.index) || lines.contains(e.path)) continue;
    // A car file left over here is either named in notCarFiles or gave a car already taken from an
    // earlier entry, so it is not listed as a stray.
    if (IsCarFileName(e.parts.last())) continue;
    plan.notOfACar << e.path;
  }
  CompareSameSized(plan);
  return plan;
}

QString DescribeStop(AddonStop stop, const QString& entry, const AddonLimits& limits) {
  switch (stop) {
    case AddonStop::None: return QString();
    case AddonStop::TooManyEntries:
      return QStringLiteral("the archive holds more than %1 entries").arg(limits.maxEntries);
    case AddonStop::FileTooLarge:
      // Shifting by 20 divides by 1048576 and rounds down: a limit of 67108864 bytes is shown as
      // 64 MiB.
      return QStringLiteral("%1 is larger than %2 MiB").arg(entry).arg(limits.maxFileBytes >> 20);
    case AddonStop::TooLargeInAll:
      return QStringLiteral("the archive's files come to more than %1 MiB in all")
          .arg(limits.maxTotalBytes >> 20);
    case AddonStop::Expands:
      return QStringLiteral("%1 unpacks to more than %2 bytes for each byte of the archive")
          .arg(entry)
          .arg(limits.maxExpansion);
  }
  return QString();
}

}  // namespace velk
