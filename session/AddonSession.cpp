/*
 * Checks what an add-on would do to the game and carries out its install or removal together with
 * the car lists. A review builds the plan, then for each placed car combines the file names the
 * plan brings with those on disk and reports the kinds of error the car does not have already.
 * Install and uninstall take the game lock only if the session does not hold it, change the files,
 * release the lock if they took it, and only then edit the lists in memory from the report's cars.
 * The last functions match install records to cars by name and FileName, and decide whether
 * removing a car may offer to remove its files.
 */
#include "session/AddonSession.h"

#include "cars/CarName.h"
#include "cars/GameTextEncoding.h"
#include "files/Text.h"
#include "game/CarFiles.h"
#include "game/Pack.h"
#include "session/AddonArchive.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace velk {
namespace {

// The most bytes of a car file read for its name line, as the game's look
// reads at most.
constexpr int64_t kNameLineBytes = int64_t(1) << 20;

// Bytes [from, from + most) of the archive's entry at place `entry` (from
// 0), and whether the entry ends within them; false with why when the
// entry cannot be read.
bool ReadEntryRange(const QString& archive, int entry, int64_t from, int64_t most,
                    std::string& out, bool& whole, QString& why) {
  // Each call opens the archive afresh and walks it from the first entry, so its cost grows with
  // the entry's place. The caller must pass an empty out, because the room left is worked out from
  // out.size().
  ArchiveReader reader;
  if (auto error = reader.Open(archive)) {
    why = error->message();
    return false;
  }
  ArchiveEntry header;
  for (int index = 0; reader.Next(header); ++index) {
    if (index != entry) continue;
    int64_t at = 0;
    whole = true;
    auto status = reader.ReadData([&](std::string_view block) {
      // at is the offset of this block within the entry. With from 100, most 50 and blocks of 64
      // bytes, the first block is passed over, the second (64 to 128) skips 36 and gives 28 bytes,
      // and the third gives the last 22.
      const int64_t end = at + int64_t(block.size());
      if (end > from) {
        const int64_t skip = std::max<int64_t>(0, from - at);
        const int64_t room = most - int64_t(out.size());
        out.append(block.substr(size_t(skip), size_t(std::min<int64_t>(room, end - at - skip))));
      }
      at = end;
      // Reaching most ends the reading before the end of the entry is seen, so whole is false even
      // for an entry that ends exactly there. A caller may take false only as "not known to be
      // whole".
      if (int64_t(out.size()) >= most) {
        whole = false;
        return false;
      }
      return true;
    });
    if (status) {
      why = status->message();
      return false;
    }
    return true;
  }
  // The loop ran out before the wanted place: either the reader failed on a header, or the archive
  // now has fewer entries than the plan counted.
  why = reader.error() ? reader.error()->message()
                       : QStringLiteral("%1: an entry is missing").arg(archive);
  return false;
}

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// What the plan puts where the game looks for one car.
struct PlannedCar {
  const AddonFile* pack = nullptr;  // data/cars/B.TWT
  std::vector<const AddonFile*> folder;  // the files right in data/cars/B/
};

// Sorts by the depth of the target: "data/cars/EAGLE9.TWT" has three parts and is the pack,
// "data/cars/EAGLE9/EAGLE9.TXT" has four and is a folder file. Pictures and deeper files match
// neither. The result points into plan.files, so the plan must outlive it unchanged.
PlannedCar PlannedFor(const AddonPlan& plan, const AddonCar& car) {
  PlannedCar planned;
  for (const AddonFile& f : plan.files) {
    const QStringList parts = f.target.split(QLatin1Char('/'));
    if (parts.size() < 3 || !Same(parts[0], QStringLiteral("data")) ||
        !Same(parts[1], QStringLiteral("cars"))) {
      continue;
    }
    if (parts.size() == 3 && Same(parts[2], car.base + QStringLiteral(".TWT"))) planned.pack = &f;
    if (parts.size() == 4 && Same(parts[2], car.base)) planned.folder.push_back(&f);
  }
  return planned;
}

// The names the game would find for the car afterwards, and where the
// FileName would be read from.
struct After {
  // Gathered from the add-on's pack, its folder files and the files found on disk; a name may
  // occur more than once.
  std::vector<QString> names;
  // Empty while carFile is true means that the add-on's car file was read but gave no name line.
  std::optional<std::string> nameLine;  // read from the add-on's bytes
  bool nameLineOnDisk = false;          // the FileName stays as it is on disk
  bool carFile = false;
};

// The pack of the add-on: its names, and the car file's name line when it
// holds the car file. False with why when it cannot be read.
bool TakePack(const AddonPlan& plan, const AddonFile& pack, const std::string& fileName,
              After& after, QString& why) {
  std::string head;
  bool whole = false;
  // The first 4 MiB are read in the hope that they hold the whole table, which saves a second pass
  // through the archive.
  if (!ReadEntryRange(plan.archive, pack.entry, 0, int64_t(1) << 22, head, whole, why)) return false;
  if (head.size() >= kPackHeaderBytes) {
    // The table may be longer than the first bytes read.
    const uint32_t count = uint8_t(head[4]) | uint8_t(head[5]) << 8 | uint8_t(head[6]) << 16 |
                           uint32_t(uint8_t(head[7])) << 24;
    const int64_t table = int64_t(kPackHeaderBytes) + int64_t(kPackEntryBytes) * count;
    // The entry count comes from the archive's bytes, so it is held to kMaxPackEntries before it
    // sets the size of a read. The second read starts again from offset 0, hence the clear().
    if (!whole && count <= uint32_t(kMaxPackEntries) && table > int64_t(head.size())) {
      head.clear();
      if (!ReadEntryRange(plan.archive, pack.entry, 0, table, head, whole, why)) return false;
    }
  }
  // The table is read as if the pack ended after the bytes read: its
  // entries past them are not checked here.
  std::optional<PackTable> read = ReadPackTable(head, &why);
  // A table that was refused may only point past the bytes read. The head is filled with zeros up
  // to the pack's declared size and tried again, so that offsets are judged against the full
  // length. The max keeps the head from being cut when the declared size is smaller, or -1.
  if (!read && !whole) {
    std::string padded = head;
    padded.resize(size_t(std::max<int64_t>(pack.size, int64_t(head.size()))));
    why.clear();
    read = ReadPackTable(padded, &why);
  }
  if (!read) return false;
  for (const PackEntry& e : read->entries) after.names.push_back(QString::fromLatin1(e.name));
  const PackEntry* car = read->Find(fileName);
  // A pack without the car file is no failure: its names count, and carFile stays false so that
  // TakeFolder may still find the file.
  if (!car) return true;
  std::string bytes;
  bool carWhole = false;
  const int64_t most = std::min<int64_t>(car->size, kNameLineBytes);
  if (!ReadEntryRange(plan.archive, pack.entry, int64_t(car->offset), most, bytes, carWhole, why)) {
    return false;
  }
  after.carFile = true;
  // Whether the car file was read to its end is told by its own size, not by carWhole, which
  // speaks of the pack around it: a 3000-byte car file in the middle of a pack is read in full,
  // yet carWhole is false.
  after.nameLine = CarFileNameLine(bytes, int64_t(car->size) <= kNameLineBytes);
  return true;
}

// The add-on's folder files: their names, and the car file's name line
// when the pack read before does not hold it.
bool TakeFolder(const AddonPlan& plan, const PlannedCar& planned, const std::string& fileName,
                After& after, QString& why) {
  const QString wanted = host::FromGameText(fileName);
  for (const AddonFile* f : planned.folder) {
    const QString name = f->target.section(QLatin1Char('/'), -1);
    after.names.push_back(name);
    // The pack's car file goes before the folder's, so TakePack must have run on the same After.
    // Every folder file still adds its name above.
    if (after.carFile || !Same(name, wanted)) continue;
    std::string bytes;
    bool whole = false;
    if (!ReadEntryRange(plan.archive, f->entry, 0, kNameLineBytes, bytes, whole, why)) return false;
    after.carFile = true;
    after.nameLine = CarFileNameLine(bytes, whole);
  }
  return true;
}

bool HasName(const std::vector<QString>& names, const auto& test) {
  return std::any_of(names.begin(), names.end(), test);
}

// The errors of the car after the install that it does not have now.
AddonCarCheck CheckCar(const AddonPlan& plan, const AddonCar& car) {
  AddonCarCheck check;
  check.car = host::FromGameText(car.record.CarName);
  check.fileName = car.fileName;
  const std::string fileName = ToGameText(car.fileName).value_or(std::string());
  const CarFilesLook now = LookAtCarFiles(plan.gameDir, fileName);
  std::set<CarFileProblemKind> before;
  // Errors are compared by kind, not by text: a car that already lacks its actor is not reported
  // for lacking it after the install too.
  for (const CarFileProblem& p : now.problems) {
    if (p.isError()) before.insert(p.kind);
  }
  const PlannedCar planned = PlannedFor(plan, car);
  After after;
  QString why;
  // The pack is taken before the folder, because TakeFolder looks at what TakePack found. If
  // either cannot be read, the check carries only the reason in cannotTell and no new errors, so
  // an empty newErrors alone does not mean that the car is fine.
  if ((planned.pack && !TakePack(plan, *planned.pack, fileName, after, why)) ||
      !TakeFolder(plan, planned, fileName, after, why)) {
    check.cannotTell = why;
    return check;
  }
  // Files on disk count beside the add-on's, so an add-on that brings only part of a car's files
  // is not blamed for what is there already. A car file on disk matters only when the add-on
  // brings none.
  for (const CarFileFound& f : now.found) {
    after.names.push_back(f.name);
    if (f.role == CarFileFound::Role::CarFile && !after.carFile) after.nameLineOnDisk = true;
  }
  const QString actor = car.base + QStringLiteral(".ACT");
  const auto add = [&](CarFileProblemKind kind, const QString& text) {
    if (!before.count(kind)) check.newErrors << text;
  };
  const QString stops = QStringLiteral(": a race with the car stops the game");
  if (!after.carFile && !after.nameLineOnDisk) {
    add(CarFileProblemKind::CarFileMissing,
        QStringLiteral("its car file %1 is not among its files").arg(car.fileName) + stops);
  }
  if (!HasName(after.names, [&](const QString& n) { return Same(n, actor); })) {
    add(CarFileProblemKind::ActorMissing,
        QStringLiteral("its actor %1 is not among its files").arg(actor) + stops);
  }
  if (!HasName(after.names, [](const QString& n) { return n.endsWith(QLatin1String(".DAT"), Qt::CaseInsensitive); })) {
    add(CarFileProblemKind::NoModel, QStringLiteral("no model (a .DAT file) is among its files") + stops);
  }
  // Only a car file the add-on brings is compared; one that stays on disk keeps the name line it
  // had. Case is ignored.
  if (after.carFile && (!after.nameLine || !Same(host::FromGameText(*after.nameLine), car.fileName))) {
    add(CarFileProblemKind::NameLineDiffers,
        (after.nameLine ? QStringLiteral("its car file %1 names the car \"%2\" where the game "
                                         "expects %1")
                              .arg(car.fileName, host::FromGameText(*after.nameLine))
                        : QStringLiteral("its car file %1 ends before the line that names the car")
                              .arg(car.fileName)) +
            stops);
  }
  return check;
}

// The lock for one step: taken when the session does not hold it. False
// with the failure in error and busy.
bool TakeLock(Game& game, bool& took, host::FileStatus& error, bool& busy) {
  // took tells the caller whether to unlock: a lock the session held before the step must stay
  // held after it. On false the caller returns without unlocking.
  took = !game.Locked();
  if (!took) return true;
  error = game.Lock();
  busy = error && game.LockBusy();
  return !error;
}

std::vector<CarRecord> AddCars(Game& game, const std::vector<CarRecord>& cars, Side to,
                               std::vector<CarRecord>* didNotFit) {
  std::vector<CarRecord> added;
  for (const CarRecord& car : cars) {
    if (game.AddCar(to, car)) {
      added.push_back(car);
    } else if (didNotFit) {
      didNotFit->push_back(car);
    }
  }
  return added;
}

}  // namespace

int AddonReview::newErrors() const {
  int n = 0;
  for (const AddonCarCheck& c : checks) n += int(c.newErrors.size());
  return n;
}

int AddonReview::carsPlaced() const {
  return int(std::count_if(plan.cars.begin(), plan.cars.end(),
                           [](const AddonCar& c) { return c.placed(); }));
}

AddonReview ReviewAddon(const QString& archive, const QString& gameDir, const AddonLimits& limits) {
  AddonReview review;
  review.plan = PlanAddon(archive, gameDir, limits);
  const AddonPlan& plan = review.plan;
  for (const AddonCar& car : plan.cars) {
    if (!car.placed()) {
      review.carsLeftOut << QStringLiteral("the car \"%1\" (%2): %3")
                            .arg(host::FromGameText(car.record.CarName), car.source, car.notPlaced);
    }
  }
  for (const QString& file : plan.notOfACar) {
    review.filesLeftOut << QStringLiteral("%1: a file of no car").arg(file);
  }
  for (const QString& why : plan.notCarFiles) review.filesLeftOut << why;
  // After an error or a stop the plan may be cut short, and checks on it would report files as
  // absent that were merely not reached. Refused entries do not prevent the checks.
  if (!plan.error && plan.stop == AddonStop::None) {
    for (const AddonCar& car : plan.cars) {
      if (car.placed()) review.checks.push_back(CheckCar(plan, car));
    }
  }
  return review;
}

QStringList AddonRefusals(const AddonPlan& plan) {
  QStringList lines;
  if (plan.error) lines << plan.error->message();
  if (plan.stop != AddonStop::None) {
    lines << DescribeStop(plan.stop, plan.stopEntry, plan.limits);
  }
  for (const EntryRefusal& r : plan.refused) lines << QStringLiteral("%1: %2").arg(r.entry, r.why);
  for (const AddonFile& f : plan.files) {
    if (f.state == TargetState::Blocked) lines << QStringLiteral("%1: %2").arg(f.target, f.blocked);
  }
  // Said only when nothing else explains the refusal, since an error or a stop can leave the plan
  // without files too.
  if (lines.isEmpty() && plan.files.empty()) {
    lines << QStringLiteral("the archive holds no car's files to install");
  }
  return lines;
}

AddonSessionInstall InstallAddonInto(Game& game, const AddonPlan& plan, ConflictAnswer answer,
                                     Side to, const InstallProgress& progress) {
  AddonSessionInstall out;
  bool took = false;
  if (!TakeLock(game, took, out.lockError, out.lockBusy)) return out;
  out.report = InstallAddon(plan, answer, progress);
  if (took) game.Unlock();
  // A pending install has its cars added as well as a finished one. The cars come from the report,
  // not from the plan.
  if (out.report.installed() || out.report.pending) {
    out.added = AddCars(game, out.report.cars, to, &out.didNotFit);
  }
  return out;
}

std::vector<CarRecord> AddAddonLines(Game& game, const AddonPlan& plan, Side to,
                                     std::vector<CarRecord>* didNotFit) {
  std::vector<CarRecord> cars;
  // Takes every car of the plan, also those that cannot be placed: only lines are added here, no
  // files and no lock.
  for (const AddonCar& car : plan.cars) cars.push_back(car.record);
  return AddCars(game, cars, to, didNotFit);
}

bool SameAddonCar(const CarRecord& a, const CarRecord& b) {
  return CarKey(a.CarName) == CarKey(b.CarName) && Same(GameFileName(a), GameFileName(b));
}

host::FileStatus FindInstallsOfCar(const QString& gameDir, const QString& name,
                                   std::vector<InstallRecord>& found) {
  std::vector<InstallRecord> records;
  if (auto error = InstallRecords(gameDir).List(records)) return error;
  // A name typed with a separate accent mark has no single byte for the letter in the game's
  // encoding; composing it first lets "e" plus an accent match "é". A name that still cannot be
  // encoded finds nothing, which is not an error.
  const std::optional<std::string> bytes =
      ToGameText(name.normalized(QString::NormalizationForm_C));
  if (!bytes) return std::nullopt;
  const std::string key = CarKey(*bytes);
  for (InstallRecord& record : records) {
    if (std::any_of(record.cars.begin(), record.cars.end(),
                    [&](const CarRecord& car) { return CarKey(car.CarName) == key; })) {
      found.push_back(std::move(record));
    }
  }
  return std::nullopt;
}

void TakeRecordCarsOut(Game& game, const std::vector<CarRecord>& cars,
                       AddonSessionUninstall& out) {
  for (Side side : {Side::Installed, Side::Available}) {
    std::vector<CarRecord>& taken = side == Side::Installed ? out.fromInstalled : out.fromAvailable;
    // Goes from the last slot to the first, so that a removal does not shift the slots still to be
    // visited. Inserting at the front restores list order: with matches at 2 and 5, slot 5 goes
    // first and taken ends as 2, 5.
    for (int i = game.Count(side) - 1; i >= 0; --i) {
      const CarRecord car = game.Car(side, i).ToRecord();
      const bool ours = std::any_of(cars.begin(), cars.end(),
                                    [&](const CarRecord& c) { return SameAddonCar(c, car); });
      if (!ours) continue;
      game.RemoveCar(side, i);
      taken.insert(taken.begin(), car);
    }
  }
}

AddonSessionUninstall UninstallAddonFrom(Game& game, int record) {
  AddonSessionUninstall out;
  bool took = false;
  if (!TakeLock(game, took, out.lockError, out.lockBusy)) return out;
  out.report = UninstallAddon(game.GameDir(), record);
  if (took) game.Unlock();
  // An uninstall that failed and is not pending leaves the lists as they are, so cars whose files
  // remain keep their lines.
  if (!out.report.error || out.report.pending) TakeRecordCarsOut(game, out.report.cars, out);
  return out;
}

// Returns the id of the first install record that holds the car, or 0 for no offer. Anything that
// cannot be read also gives 0, so the offer is made only when no other listed car is seen to use
// the install's files.
int RecordToOfferFor(const Game& game, const CarRecord& car) {
  std::vector<InstallRecord> records;
  if (InstallRecords(game.GameDir()).List(records)) return 0;
  const auto holds = [&](const InstallRecord& r) {
    return std::any_of(r.cars.begin(), r.cars.end(),
                       [&](const CarRecord& c) { return SameAddonCar(c, car); });
  };
  const auto it = std::find_if(records.begin(), records.end(), holds);
  if (it == records.end()) return 0;
  // The B of every car of the install: its files go with the car.
  QStringList bases;
  for (const CarRecord& c : it->cars) bases << GameFileName(c).chopped(4);
  // The cars of a store whose B is one of them, the car itself (once) aside.
  const auto others = [&](const CarStore& store, bool& itself) {
    int n = 0;
    for (int i = 0; i < store.count(); ++i) {
      const CarRecord other = store.slot(i).ToRecord();
      const QString name = GameFileName(other);
      if (name.size() < 4 || !bases.contains(name.chopped(4), Qt::CaseInsensitive)) continue;
      // The car itself is passed over once only; a second line of the same car counts as another
      // user of the files.
      if (!itself && SameAddonCar(other, car)) {
        itself = true;
        continue;
      }
      ++n;
    }
    return n;
  };
  // One flag serves both stores, so the car is excused once in the two together, whichever is
  // counted first.
  bool shownItself = false;
  if (others(game.Store(Side::Installed), shownItself) +
          others(game.Store(Side::Available), shownItself) > 0) {
    return 0;
  }
  const ListsOnDisk disk = game.ReadListsOnDisk();
  if (disk.error) return 0;
  // The lists on disk can differ from those in memory, so they are counted separately with a fresh
  // flag: a car listed only there still needs its files.
  bool onDiskItself = false;
  if (others(*disk.installed, onDiskItself) + others(*disk.available, onDiskItself) > 0) return 0;
  return it->id;
}

}  // namespace velk
