/*
 * Works out, for each saved game, what replacing the installed car list does to the places it
 * stores, and builds the bytes that keep its cars. PlanSavesUpdate maps the old list to the new
 * one once, then takes each record through a fixed order: test that it is in step with the old
 * list, gather findings for the untouched record, plan new places, patch a copy of its bytes. The
 * result is spliced into a copy of the whole file. ReplanSavesUpdate repeats this on a fresh
 * reading, and PrepareSavesFile hands the bytes to a writer.
 */
#include "game/SavesChange.h"

#include "game/GameLines.h"

#include "files/Text.h"

#include <QStringList>

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

namespace velk {
namespace {

namespace off = save_offset;

// The game's room for the driven car's FileName holds 31 bytes and a NUL.
constexpr size_t kMostFileNameBytes = off::kCarFileNameRoom - 1;
// The cars a finding names before "and N more".
constexpr int kCarsNamed = 5;


// Folds only a to z. Every other byte, accented letters included, passes through unchanged and so
// must match exactly.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many bytes from b as a
  // has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

QString Quote(std::string_view bytes) {
  return QLatin1Char('"') + host::FromGameText(bytes) + QLatin1Char('"');
}

// Overwrites four bytes, lowest first, so the string keeps its length: 258 is stored as 02 01 00
// 00. The string must already reach offset + 4.
void PutInt32(std::string& bytes, size_t offset, int32_t value) {
  const uint32_t v = uint32_t(value);
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = char(uint8_t(v >> (8 * i)));
}

QString Places(const std::vector<int32_t>& places) {
  if (places.empty()) return QStringLiteral("none");
  QStringList out;
  for (int32_t p : places) out << QString::number(p);
  return out.join(QStringLiteral(", "));
}

// The first kCarsNamed items, then "and N more".
QString Named(const QStringList& items) {
  // With 7 items this shows the first 5 and "and 2 more"; with 5 or fewer, mid returns them all
  // and nothing is added.
  QStringList shown = items.mid(0, kCarsNamed);
  if (items.size() > kCarsNamed) shown << QStringLiteral("and %1 more").arg(items.size() - kCarsNamed);
  return shown.join(QStringLiteral(", "));
}

// ---- the same car ---------------------------------------------------------------------

// The values a car is known by, each with its length so that no two cars share
// a key by chance.
std::string KeyOf(const CarRecord& car, bool allValues) {
  // The length prefix keeps the field borders in the key: "ab" and "c" give "2:ab1:c", while "a"
  // and "bc" give "1:a2:bc". Without it both would read "abc".
  std::string key;
  const auto add = [&key](const std::string& field) {
    key += std::to_string(field.size());
    key += ':';
    key += field;
  };
  if (allValues) {
    for (int f = 0; f < CarRecord::kFieldCount; ++f) add(car.field(f));
  } else {
    add(car.FileName);
    add(car.CarName);
  }
  return key;
}

// Maps the cars of before not yet mapped to the cars of after not yet taken
// whose key is theirs, the k-th to the k-th.
void MapByKey(const std::vector<CarRecord>& before, const std::vector<CarRecord>& after,
              bool allValues, std::vector<int>& map, std::vector<bool>& taken) {
  // Each key holds a queue of places in after, filled in rising order, so taking from the front
  // pairs equal cars in list order.
  std::unordered_map<std::string, std::deque<int>> free;
  for (size_t j = 0; j < after.size(); ++j) {
    if (!taken[j]) free[KeyOf(after[j], allValues)].push_back(int(j));
  }
  for (size_t i = 0; i < before.size(); ++i) {
    // A car mapped by an earlier pass keeps its partner.
    if (map[i] >= 0) continue;
    const auto it = free.find(KeyOf(before[i], allValues));
    if (it == free.end() || it->second.empty()) continue;
    map[i] = it->second.front();
    // Marked here for the next pass, which builds its own queues from taken; the pop below keeps
    // the place from being given out twice within this pass.
    taken[size_t(map[i])] = true;
    it->second.pop_front();
  }
}

// The two lists and the map between them.
struct Lineup {
  // Both lists are held by reference and must outlive the Lineup.
  const std::vector<CarRecord>& before;
  const std::vector<CarRecord>& after;
  // One entry for each car of before: its place in after, or -1 when it leaves.
  std::vector<int> map;

  // The place names a car of the list on disk.
  bool onDisk(int32_t place) const { return place >= 0 && size_t(place) < before.size(); }
  bool inNext(int32_t place) const { return place >= 0 && size_t(place) < after.size(); }
  // Neither this nor carAfter checks its place: callers test onDisk or inNext first, or pass a
  // place taken from the map.
  QString carBefore(int32_t place) const { return Quote(before[size_t(place)].CarName); }
  QString carAfter(int32_t place) const { return Quote(after[size_t(place)].CarName); }
};

// ---- in step ---------------------------------------------------------------------------

// Why the save does not drive the car at its driven place (letter case
// aside); empty when it does.
std::optional<QString> OutOfStep(const SaveRecord& r, const Lineup& l) {
  const QString held = Quote(r.carFileName);
  // Tested before the list is indexed. PlanRecord and RewriteText index by r.driven without a test
  // of their own and rely on this one having passed.
  if (!l.onDisk(r.driven)) {
    return QStringLiteral("it drives %1 at place %2, which lies past the end of the list of %3 "
                          "cars on disk: it is out of step with the list, and VELK leaves it as "
                          "it is")
        .arg(held)
        .arg(r.driven)
        .arg(l.before.size());
  }
  const CarRecord& car = l.before[size_t(r.driven)];
  // Only the first token of the list's FileName is compared, the same part ApplyRewrite stores in
  // a save.
  if (SameNoCase(r.carFileName, FirstToken(car.FileName))) return std::nullopt;
  return QStringLiteral("it drives %1, but place %2 of the list on disk holds %3 (%4): it is "
                        "out of step with the list, and VELK leaves it as it is")
      .arg(held)
      .arg(r.driven)
      .arg(Quote(car.CarName), Quote(FirstToken(car.FileName)));
}

// ---- the save left as it is ------------------------------------------------------------

// The places a save holds: its owned cars, then the driven car when it owns
// it not; each with what the save does with it.
struct Held {
  int32_t place;
  QString role;  // "", " (the car it drives)"
};

std::vector<Held> HeldPlaces(const SaveRecord& r) {
  std::vector<Held> held;
  const QString drives = QStringLiteral(" (the car it drives)");
  for (int32_t q : r.owned) held.push_back({q, q == r.driven ? drives : QString()});
  // The driven car is added only when it is not among the owned ones, so that it is reported once.
  if (std::find(r.owned.begin(), r.owned.end(), r.driven) == r.owned.end()) {
    held.push_back({r.driven, drives});
  }
  return held;
}

// Judges the record as if it were left untouched under the new list. Say A, B, C becomes A, C and
// the save owns places 1 and 2: place 1 would hold C in place of B, place 2 would lie past the
// end, and B is lost. That gives one finding of each of the three kinds, however many places are
// involved.
void FindAsItIs(const SaveRecord& r, int index, const Lineup& l, std::vector<SaveFinding>& out) {
  QStringList other, past, loses;
  for (const Held& h : HeldPlaces(r)) {
    const bool now = l.onDisk(h.place);
    // Tested apart from the branches below, since a car that leaves also has its place either
    // filled by another car or cut off the end.
    if (now && l.map[size_t(h.place)] < 0) loses << l.carBefore(h.place) + h.role;
    if (now && !l.inNext(h.place)) {
      past << QStringLiteral("place %1, %2%3").arg(h.place).arg(l.carBefore(h.place), h.role);
    } else if (now && l.map[size_t(h.place)] != h.place) {
      // Reached also when the car leaves, as its map entry of -1 never equals its place.
      other << QStringLiteral("place %1 would hold %2 in place of %3%4")
                   .arg(h.place)
                   .arg(l.carAfter(h.place), l.carBefore(h.place), h.role);
    } else if (!now && l.inNext(h.place)) {
      other << QStringLiteral("place %1, past the end of the list now, would hold %2%3")
                   .arg(h.place)
                   .arg(l.carAfter(h.place), h.role);
    }
  }
  const QString save = r.describe(index);
  const auto add = [&](SaveFindingKind kind, const QString& what) {
    out.push_back(SaveFinding{kind, index, save, what});
  };
  if (!other.isEmpty()) {
    add(SaveFindingKind::OtherCar,
        QStringLiteral("with the new list as it is, it would own or drive other cars than now: %1")
            .arg(Named(other)));
  }
  if (!past.isEmpty()) {
    add(SaveFindingKind::PastEnd,
        QStringLiteral("with the new list as it is, places it holds would lie past the end of "
                       "the list of %1 cars: %2")
            .arg(l.after.size())
            .arg(Named(past)));
  }
  if (!loses.isEmpty()) {
    add(SaveFindingKind::LosesCar,
        QStringLiteral("it would lose cars that leave Cars Installed: %1").arg(Named(loses)));
  }
}

// ---- the rewrite -----------------------------------------------------------------------

struct Rewrite {
  std::vector<int32_t> owned;
  int32_t driven = 0;
  int drivenAfter = -1;     // where the car it drives now goes; -1: it leaves
  bool drivesOther = false;  // it drives another car than now
  // Also set when the save owned no listed car and the car it drives leaves. The owned list is
  // then replaced by place 0 alone.
  bool ownsPlaceZero = false;  // it was left owning no car
  QStringList dropped;       // the owned cars that leave
  QString refused;           // why the update cannot keep it
};

// Needs r.driven to be a place of the list on disk. Example: owned 2, 5, 7, driving 5, and the car
// at 5 is removed. The owned places become 2, 6, firstStaying is 2, and the save drives 2.
Rewrite PlanRecord(const SaveRecord& r, const Lineup& l) {
  Rewrite w;
  std::optional<int32_t> firstStaying;
  bool ownedCar = false;
  for (int32_t q : r.owned) {
    if (!l.onDisk(q)) {  // names no car: nothing to follow
      w.owned.push_back(q);
      continue;
    }
    // Tells a save that lost all its cars from one that owned none to begin with; the latter may
    // go on driving a car that stays without being given place 0.
    ownedCar = true;
    const int m = l.map[size_t(q)];
    if (m < 0) {
      w.dropped << l.carBefore(q);
      continue;
    }
    w.owned.push_back(m);
    // First in the save's own order of owned cars, which need not be the lowest place.
    if (!firstStaying) firstStaying = m;
  }
  w.drivenAfter = l.map[size_t(r.driven)];
  w.driven = w.drivenAfter >= 0 ? w.drivenAfter : firstStaying.value_or(-1);
  // When every owned car leaves, the save is moved to place 0 even if a car it drives but does not
  // own stays. Place 0 exists only if the new list has a car, hence the test for an empty list
  // inside.
  if ((ownedCar && !firstStaying) || w.driven < 0) {
    if (l.after.empty()) {
      w.refused = QStringLiteral("the new list holds no car for it to drive");
      return w;
    }
    w.owned = {0};
    w.driven = 0;
    w.ownsPlaceZero = true;
  }
  // Compared with where the present car goes, not with its old place: a car that merely moves from
  // 7 to 6 is still the same car, and its stored FileName is left alone.
  w.drivesOther = w.driven != w.drivenAfter;
  const std::string_view token = FirstToken(l.after[size_t(w.driven)].FileName);
  // The length matters only when a name is to be written: a token of 31 bytes fits, one of 32
  // refuses the update.
  if (w.drivesOther && token.size() > kMostFileNameBytes) {
    w.refused = QStringLiteral("it would drive %1, whose FileName %2 is longer than the %3 bytes "
                               "the save has room for")
                    .arg(l.carAfter(w.driven), Quote(token))
                    .arg(kMostFileNameBytes);
  }
  return w;
}

std::string ApplyRewrite(const SaveRecord& r, const Rewrite& w, const Lineup& l) {
  std::string bytes = r.bytes;
  // Only as many slots as the new count are written. If owned 2, 5, 7 becomes 2, 6, the count is 2
  // and the third slot still holds its old 7, now beyond the count.
  PutInt32(bytes, off::kOwnedCount, int32_t(w.owned.size()));
  for (size_t i = 0; i < w.owned.size(); ++i) PutInt32(bytes, off::kOwned + 4 * i, w.owned[i]);
  PutInt32(bytes, off::kDriven, w.driven);
  if (w.drivesOther) {
    std::string name(FirstToken(l.after[size_t(w.driven)].FileName));
    // Padding to the full room wipes what a longer old name would leave behind. PlanRecord has
    // refused tokens over 31 bytes, so nothing is cut and at least one NUL remains. The
    // replacement is as long as what it replaces, so the record keeps its size.
    name.resize(off::kCarFileNameRoom, '\0');
    bytes.replace(off::kCarFileName, off::kCarFileNameRoom, name);
  }
  return bytes;
}

// "place 7", "places 3, 7, 12", "no place".
QString PlacesText(const std::vector<int32_t>& places) {
  if (places.empty()) return QStringLiteral("no place");
  return (places.size() == 1 ? QStringLiteral("place ") : QStringLiteral("places ")) + Places(places);
}

// Describes the difference between record and plan, with parts joined by semicolons. The place 0
// case skips the list of owned places because it has a sentence of its own below.
QString RewriteText(const SaveRecord& r, const Rewrite& w, const Lineup& l) {
  QStringList parts;
  if (!w.ownsPlaceZero && w.owned != r.owned) {
    parts << QStringLiteral("owned %1 %2 %3")
                 .arg(PlacesText(r.owned),
                      r.owned.size() == 1 ? QStringLiteral("becomes") : QStringLiteral("become"),
                      Places(w.owned));
  }
  for (const QString& car : w.dropped) {
    parts << QStringLiteral("no longer owns %1, which leaves Cars Installed").arg(car);
  }
  const QString drivenNow = l.carBefore(r.driven);
  if (w.ownsPlaceZero) {
    parts << QStringLiteral("owns no car any more, so it owns and drives %1 at place 0 in place "
                            "of %2")
                 .arg(l.carAfter(0), drivenNow);
  } else if (w.drivesOther) {
    // The driven car leaves: say so unless it was named as an owned car.
    const QString leaves = w.dropped.contains(drivenNow)
                               ? QString()
                               : QStringLiteral(", which leaves Cars Installed");
    parts << QStringLiteral("drives %1 at place %2 in place of %3%4")
                 .arg(l.carAfter(w.driven))
                 .arg(w.driven)
                 .arg(drivenNow, leaves);
  } else if (w.driven != r.driven) {
    parts << QStringLiteral("the car it drives, %1, moves from place %2 to %3")
                 .arg(drivenNow)
                 .arg(r.driven)
                 .arg(w.driven);
  }
  return parts.join(QStringLiteral("; "));
}

QString Capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

SaveUpdate UpdateRecord(const SaveRecord& r, int index, const Lineup& l,
                        std::vector<SaveFinding>& findings) {
  SaveUpdate u;
  u.record = index;
  // Starting from the bytes as read means that each early return below leaves the record
  // unchanged.
  u.bytes = r.bytes;
  const QString save = r.describe(index);
  // Must come before PlanRecord, which indexes the list by the driven place. A save out of step
  // gets this one finding and none about the new list, as its places cannot be matched to its
  // cars.
  if (std::optional<QString> why = OutOfStep(r, l)) {
    u.outcome = SaveUpdate::Outcome::OutOfStep;
    findings.push_back(SaveFinding{SaveFindingKind::OutOfStep, index, save, *why});
    u.text = Capitalised(save + QStringLiteral(": ") + *why);
    return u;
  }
  // Recorded even when the record is then rewritten: these findings tell what would happen without
  // the update.
  FindAsItIs(r, index, l, findings);
  const Rewrite w = PlanRecord(r, l);
  if (!w.refused.isEmpty()) {
    const QString why = QStringLiteral("VELK cannot keep its cars and leaves it as it is: ") + w.refused;
    u.outcome = SaveUpdate::Outcome::Refused;
    findings.push_back(SaveFinding{SaveFindingKind::Refused, index, save, why});
    u.text = Capitalised(save + QStringLiteral(": ") + why);
    return u;
  }
  const std::string bytes = ApplyRewrite(r, w, l);
  // Kept is decided by comparing bytes, so a change that touches none of the save's places, such
  // as a car removed after all of them, leaves the outcome and the empty text at their defaults.
  if (bytes == r.bytes) return u;
  u.outcome = SaveUpdate::Outcome::Rewritten;
  u.bytes = bytes;
  u.text = Capitalised(save + QStringLiteral(": ") + RewriteText(r, w, l));
  return u;
}

}  // namespace

// ---- the same car ---------------------------------------------------------------------

std::vector<CarRecord> CarsAsGameHolds(const GameListReading& list) {
  std::vector<CarRecord> cars;
  cars.reserve(list.opponents.size());
  for (const GameOpponent& o : list.opponents) cars.push_back(o.values);
  return cars;
}

std::vector<CarRecord> CarsAsGameHolds(std::string_view listBytes) {
  return CarsAsGameHolds(ReadListAsGame(listBytes));
}

std::vector<int> MapCars(const std::vector<CarRecord>& before,
                         const std::vector<CarRecord>& after) {
  std::vector<int> map(before.size(), -1);
  std::vector<bool> taken(after.size(), false);
  // Full matches go first so that a near twin cannot take an unchanged car's partner. If two cars
  // share FileName and CarName but differ in other values and the first is deleted, this pass maps
  // the second to its new place and the first stays at -1. By names alone, the first would have
  // claimed it.
  MapByKey(before, after, true, map, taken);
  MapByKey(before, after, false, map, taken);
  return map;
}

QString SaveFinding::text() const { return Capitalised(save + QStringLiteral(": ") + what); }

// ---- the update ------------------------------------------------------------------------

bool SavesPlan::rewrites() const {
  return std::any_of(updates.begin(), updates.end(), [](const SaveUpdate& u) {
    return u.outcome == SaveUpdate::Outcome::Rewritten;
  });
}

std::vector<QString> SavesPlan::texts() const {
  std::vector<QString> out;
  for (const SaveUpdate& u : updates) {
    if (!u.text.isEmpty()) out.push_back(u.text);
  }
  return out;
}

SavesPlan PlanSavesUpdate(SavesReading saves, const std::vector<CarRecord>& onDisk,
                          const std::vector<CarRecord>& next) {
  SavesPlan plan;
  plan.saves = std::move(saves);
  // Copied from plan.saves, since the parameter has been moved from. A file that cannot be
  // followed returns with exactly these bytes.
  plan.bytes = plan.saves.bytes;
  if (!plan.saves.followable()) return plan;
  const Lineup lineup{onDisk, next, MapCars(onDisk, next)};
  const std::vector<SaveRecord>& records = plan.saves.records;
  for (size_t i = 0; i < records.size(); ++i) {
    SaveUpdate u = UpdateRecord(records[i], int(i), lineup, plan.findings);
    if (u.outcome == SaveUpdate::Outcome::Rewritten) {
      // Record i starts at i * kSaveRecordBytes, with no header before the first. ApplyRewrite
      // keeps a record's length, so the offsets of later records hold.
      plan.bytes.replace(i * kSaveRecordBytes, kSaveRecordBytes, u.bytes);
    }
    plan.updates.push_back(std::move(u));
  }
  return plan;
}

QString SaveUpdateLines(const SavesPlan& plan, int most) {
  const std::vector<QString> texts = plan.texts();
  QStringList lines;
  // The closing count comes on top of the limit: 23 texts with a limit of 20 give 20 lines and
  // then "and 3 more".
  const int shown = std::min(int(texts.size()), most);
  for (int i = 0; i < shown; ++i) lines << QStringLiteral("\u2022 ") + texts[size_t(i)];
  if (int(texts.size()) > shown) {
    lines << QStringLiteral("and %1 more").arg(int(texts.size()) - shown);
  }
  return lines.join(QLatin1Char('\n'));
}

// ---- at the commit ---------------------------------------------------------------------

SavesPlan ReplanSavesUpdate(const QString& gameDir, const SavesPlan& asked,
                            const std::vector<CarRecord>& onDisk,
                            const std::vector<CarRecord>& next, bool& changedSinceQuestion) {
  SavesReading now = ReadSavesFile(gameDir);
  // Worked out before now is moved into the plan below. Besides the bytes it compares whether the
  // file exists and whether reading failed, but not the reason for a failure.
  changedSinceQuestion = now.exists != asked.saves.exists || now.bytes != asked.saves.bytes ||
                         bool(now.error) != bool(asked.saves.error);
  return PlanSavesUpdate(std::move(now), onDisk, next);
}

host::FileStatus PrepareSavesFile(const SavesPlan& plan, host::PreparedFile& prepared) {
  const QString& path = plan.saves.path;
  if (!plan.saves.followable()) {
    // Later assignments win: an unfollowable file gives its own reason even if an error was
    // recorded too, and the first text stands only when neither applies.
    QString why = QStringLiteral("there is no saves file");
    if (plan.saves.error) why = plan.saves.error->reason;
    if (plan.saves.unfollowable) why = QStringLiteral("it is not one VELK can follow");
    return host::FileError{QStringLiteral("write"), path, why};
  }
  if (!plan.rewrites()) {
    return host::FileError{QStringLiteral("write"), path,
                           QStringLiteral("the update changes no saved game")};
  }
  host::TextWriter writer;
  if (host::FileStatus error = writer.Open(path)) return error;
  // Writes the whole file, unchanged records included. WriteLine would not do here, as it adds CR
  // LF after the bytes.
  writer.Write(plan.bytes);
  return writer.Prepare(prepared);
}

}  // namespace velk
