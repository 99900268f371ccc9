#include "tools/DemoGame.h"

#include "cars/CarFile.h"
#include "cars/CarName.h"
#include "cars/CarStore.h"
#include "cars/OpponentListFile.h"
#include "tools/DemoSaves.h"
#include "game/Pack.h"

#include <QDir>
#include <QSaveFile>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace velk::demo {
namespace {

// One line of the car tables below; the eleven fields are made from it.
struct Entry {
  const char* driver;
  const char* shortName;
  const char* car;
  int strength;
  int cost;
  const char* net;
  const char* file;
  int topSpeed;
  int weight;
  const char* motto;
};

// Driver names are Windows-1252 bytes: "Ren\xE9e S\xF8nderby" is Renée
// Sønderby, so the decoding of what is shown can be seen.
const Entry kInstalled[] = {
    {"Dita Vortex", "Dita", "Ironclad", 4, 62000, "all", "IRONCLAD.TXT", 176, 2300, "Never brakes, never apologises."},
    {"Barnaby Crunch", "Barney", "Rust Bucket", 1, 8000, "all", "RUSTBUCK.TXT", 131, 1650, "Held together by paint."},
    {"Mags O'Malley", "Mags", "Hot Tin", 2, 21000, "eagle", "HOTTIN.TXT", 158, 1200, "Loud, small and everywhere."},
    {"Ren\xE9" "e S\xF8nderby", "Ren\xE9" "e", "Velvet Hammer", 5, 95000, "all", "VELVETHM.TXT", 212, 1900, "Smooth until the moment of impact."},
    {"Otto Klank", "Otto", "Tractor Beam", 3, 40000, "all", "TRACTORB.TXT", 120, 3900, "Ploughs straight through."},
    {"Sal Vage", "Sal", "Junkyard Dog", 2, 18500, "hawk", "JUNKDOG.TXT", 149, 2100, "Built from the last three losers."},
    {"Percy Plunge", "Percy", "Dunk Tank", 1, 9500, "never", "DUNKTANK.TXT", 118, 3100, "Floats, mostly."},
    {"Ivy Thorne", "Ivy", "Bramble", 3, 37000, "all", "BRAMBLE.TXT", 171, 1500, "Covered in spikes and bad temper."},
    {"Gus Bellows", "Gus", "Foghorn", 2, 24000, "eagle", "FOGHORN.TXT", 139, 2600, "You hear him long before you see him."},
    {"Trixie Lash", "Trix", "Whiplash", 4, 71000, "all", "WHIPLASH.TXT", 198, 1350, "Turns on a coin, and on you."},
    {"Hank Ballast", "Hank", "Ballast Barge", 3, 33000, "hawk", "BALLASTB.TXT", 112, 4400, "Slow as a barge, heavy as two."},
    {"Zora Quill", "Zora", "Porcupine", 4, 58000, "all", "PORCUPIN.TXT", 167, 1750, "Do not hug."},
    {"Lev Torque", "Lev", "Torque Wrench", 3, 43000, "all", "TORQUEWR.TXT", 184, 1800, "Twists the road his way."},
    {"Nell Brackish", "Nell", "Swamp Wagon", 2, 16000, "eagle", "SWAMPWAG.TXT", 127, 2500, "Smells like it sounds."},
    {"Moe Tumbler", "Moe", "Tumbleweed", 1, 6500, "all", "TUMBLEWD.TXT", 144, 900, "Goes where the wind goes."},
    {"Clara Voyant", "Clara", "Crystal Ball", 5, 88000, "all", "CRYSTALB.TXT", 205, 1600, "Saw you coming."},
    {"Dusty Cinder", "Dusty", "Ashcan", 2, 19000, "hawk", "ASHCAN.TXT", 152, 1700, "Leaves a grey trail."},
    {"Fitz Gearly", "Fitz", "Clockwork", 3, 46000, "all", "CLOCKWRK.TXT", 163, 1450, "Wound up and let go."},
    {"Wanda Skid", "Wanda", "Skidmark", 4, 66000, "eagle", "SKIDMARK.TXT", 191, 1300, "Leaves her signature on every bend."},
    {"Bertram Bolt", "Bert", "Lightning Rod", 5, 99000, "all", "LIGHTROD.TXT", 221, 1250, "Strikes twice, same place."},
};

const Entry kAvailable[] = {
    {"Pip Squeak", "Pip", "Go Kart", 1, 4000, "all", "GOKART.TXT", 102, 450, "Small enough to hide under you."},
    {"Olga Ironside", "Olga", "Battering Ram", 4, 74000, "all", "BATTRAM.TXT", 141, 4800, "Doors are optional."},
    // The game has room for a driver's name of 23 bytes: this one is longer,
    // so Export warns of it once the car is in "Cars Installed".
    {"Rex Ruckus the Unstoppable", "Rex", "Demolisher", 5, 91000, "hawk", "DEMOLISH.TXT", 188, 3600, "Came to wreck, stayed to wreck more."},
};

// The list inside the archive. Four of its cars are already in a list, two
// of them under a name that differs only in case or in blanks and TABs.
const Entry kArchive[] = {
    {"Dita Vortex", "Dita", "IRONCLAD", 4, 62000, "all", "IRONCLAD.TXT", 176, 2300, "Never brakes, never apologises."},
    {"Luna Crater", "Luna", "Moon Rover", 3, 52000, "all", "MOONROVR.TXT", 159, 1100, "Bounces over everything."},
    {"Ivy Thorne", "Ivy", "\tBramble ", 3, 37000, "all", "BRAMBLE.TXT", 171, 1500, "Covered in spikes and bad temper."},
    {"Buzz Kerfin", "Buzz", "Sawtooth", 4, 69000, "eagle", "SAWTOOTH.TXT", 183, 1700, "Cuts corners, and cars."},
    {"Pip Squeak", "Pip", "Go Kart", 1, 4000, "all", "GOKART.TXT", 102, 450, "Small enough to hide under you."},
    {"Dill Brine", "Dill", "Pickle Jar", 2, 14000, "all", "PICKLEJR.TXT", 133, 2000, "Green, sour and hard to open."},
    {"Gus Bellows", "Gus", "Foghorn", 2, 24000, "eagle", "FOGHORN.TXT", 139, 2600, "You hear him long before you see him."},
    {"Ozzie Hollow", "Ozzie", "Night Owl", 3, 47000, "hawk", "NIGHTOWL.TXT", 174, 1400, "Drives with the lights off."},
};

const Entry kLoose[] = {
    {"Fen Reedley", "Fen", "Marsh Buggy", 2, 17500, "all", "MARSHBUG.TXT", 137, 1150, "Happiest up to the axles."},
    {"Wick Tallow", "Wick", "Lamplighter", 3, 41000, "eagle", "LAMPLITE.TXT", 166, 1550, "Sets the night on fire."},
};

CarRecord Make(const Entry& e) {
  CarRecord r;
  r.DriverName = e.driver;
  r.ShortDriverName = e.shortName;
  r.CarName = e.car;
  r.Strength = std::to_string(e.strength);
  r.CostToBuy = std::to_string(e.cost);
  r.NetAvailability = e.net;
  r.FileName = e.file;
  // Top speed, weight, acceleration and description, each within the
  // game's room (31 bytes for the first three, 119 for the description).
  r.Line8 = "Top speed " + std::to_string(e.topSpeed) + " km/h";
  r.Line9 = "Weight " + std::to_string(e.weight) + " kg";
  const int tenths = 2400000 / (e.topSpeed * e.topSpeed);
  r.Line10 = "0-100 km/h in " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  r.Line11 = e.motto;
  return r;
}

template <size_t N>
std::vector<CarRecord> MakeAll(const Entry (&entries)[N]) {
  std::vector<CarRecord> out;
  for (const Entry& e : entries) out.push_back(Make(e));
  return out;
}

// ---- the game's own list layout ----------------------------------------

// An opponent list as the game writes its own: comment lines, the count,
// and per car a comment, a header with one blank before the number, the
// eleven fields and a blank line; "END" after the last car. No comment may
// begin with "OP": a reader takes every line that starts with "// OP" for a
// header.
std::string GameStyleList(const std::vector<CarRecord>& cars, const char* title) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line(std::string("// ") + title);
  line("// Strength runs from 1 (easy meat) to 5 (run for it).");
  line("// Net availability: never, eagle, hawk or all.");
  line("");
  line(std::to_string(cars.size()));
  line("");
  for (size_t k = 0; k < cars.size(); ++k) {
    line("// ---- " + TidyName(cars[k].CarName) + " ----");
    line("// OPPONENT " + std::to_string(k));
    for (int f = 0; f < CarRecord::kFieldCount; ++f) line(cars[k].field(f));
    line("");
  }
  line("END");
  return out;
}

// The game's race list: the settings, then races, three of which name
// opponents by their place in the opponent list (counted from 0), and
// "END". Moving or deleting the car at such a place gives the race another.
std::string RaceList() {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line("// The demo game's races");
  line("1\t\t\t// version");
  line("5\t\t\t// opponents in the first race");
  line("9\t\t\t// opponents in the last race");
  line("1,2\t\t\t// first race");
  line("4,5\t\t\t// last race");
  line("2\t\t\t// first race");
  line("3\t\t\t// last race");
  struct Race {
    const char* name;
    const char* file;
    std::vector<int> named;  // places; -1 lets the game pick
    int type;
  };
  const Race races[] = {
      {"Harbour Havoc", "HARBOUR.TXT", {}, 0},
      {"Quarry Quarrel", "QUARRY.TXT", {3, -1}, 0},
      {"Bramble Hill Climb", "BRAMBLE.TXT", {7}, 1},
      {"Night of the Ram", "NIGHTRAM.TXT", {12, 3}, 4},
  };
  for (const Race& race : races) {
    line("");
    line(race.name);
    line(race.file);
    line("INTERFACE");
    line("-1\t\t\t// opponents: the default");
    line(std::to_string(race.named.size()) + "\t\t\t// named opponents");
    for (int place : race.named) line(std::to_string(place));
    line("2\t\t\t// nastiness");
    line("0,0,0\t\t\t// power-up exclusions");
    line("0\t\t\t// time awards off");
    line("0\t\t\t// boundary race");
    line(std::to_string(race.type) + "\t\t\t// race type");
    line("120,90,60\t\t// timers");
    switch (race.type) {
      case 0: line("3\t\t\t// laps"); break;
      case 1: line("-1\t\t\t// every opponent wasted"); break;
      case 4:
        line("50");
        line("2");
        break;
      default: break;
    }
    line("1000,2000,3000\t\t// completion bonus");
    if (race.type == 0) {
      line("100,200,300");
      line("10,20,30");
    }
    line("none");
    line("0\t\t\t// expansion");
  }
  line("");
  line("END");
  return out;
}

// ---- the archive --------------------------------------------------------

// Bytes that look like packed game data: NULs, stray CR and LF, high bytes.
// No '/', so no line in them can look like a block header.
std::string Noise(std::mt19937& rng, size_t size) {
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    const uint32_t r = rng();
    char c;
    switch (r % 8) {
      case 0: c = '\0'; break;
      case 1: c = (r >> 8) % 2 ? '\r' : '\n'; break;
      default: c = char((r >> 8) & 0xFF); break;
    }
    if (c != '/') out += c;
  }
  return out;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void PutU16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}

}  // namespace

std::vector<CarRecord> InstalledCars() { return MakeAll(kInstalled); }
std::vector<CarRecord> AvailableCars() { return MakeAll(kAvailable); }
std::vector<CarRecord> ArchiveCars() { return MakeAll(kArchive); }
std::vector<CarRecord> LooseCars() { return MakeAll(kLoose); }

std::string ArchiveBytes() {
  std::mt19937 rng(20240611u);  // fixed: the archive is the same every time

  // The archive is a pack in the game's layout: packed data, a text file
  // that mentions options (its "// OPTIONS" lines come before the opponent
  // list and are never taken for cars), the opponent list the game reads in
  // place of data\opponent.txt while the archive is there, more packed
  // data. It holds no RACES.TXT: the game reads the loose race list.
  const std::string settings =
      "// OPTIONS FOR THE RACES\r\n"
      "// OPPOSITION LEVEL: see the opponent list\r\n"
      "laps 3\r\nweather dry\r\n";
  return PackBytes({
      {"TRACKS.PAK", Noise(rng, 2900)},
      {"OPTIONS.TXT", settings},
      {"SOUNDS.PAK", Noise(rng, 1700)},
      {"OPPONENT.TXT", GameStyleList(ArchiveCars(), "Line-up packed in the game data")},
      {"MODELS.PAK", Noise(rng, 2400)},
  });
}

std::string CarWithoutFiles() { return kAvailable[1].file; }

std::vector<CarFilesPlace> CarFilesPlaces() {
  std::vector<CarFilesPlace> out;
  std::set<std::string> seen = {CarWithoutFiles()};
  for (const auto& list : {InstalledCars(), AvailableCars(), ArchiveCars(), LooseCars()}) {
    for (const CarRecord& car : list) {
      const std::string& file = car.FileName;
      if (!seen.insert(file).second) continue;
      out.push_back(CarFilesPlace{file, out.size() % 2 == 1});
    }
  }
  return out;
}

std::vector<PackMember> CarMembers(const std::string& fileName) {
  const std::string base = fileName.substr(0, fileName.size() - 4);
  return {
      {fileName, "// A car of the VELK demo game, invented\r\nVERSION 1\r\n" + fileName +
                     "\r\n// (the rest of the car would follow here)\r\n"},
      {base + ".ACT", "VELK demo actor " + base + "\r\n"},
      {base + ".DAT", "VELK demo model " + base + "\r\n"},
      {base + ".MAT", "VELK demo material " + base + "\r\n"},
  };
}

std::vector<std::string> PictureNames() {
  const std::string base = InstalledCars()[0].FileName.substr(0, InstalledCars()[0].FileName.size() - 4);
  std::vector<std::string> out;
  for (char letter = 'A'; letter <= 'F'; ++letter) out.push_back(base + letter + ".TIF");
  out.push_back(InstalledCars()[0].ShortDriverName + "64.TIF");
  return out;
}

std::string PictureBytes(int shade) {
  // A TIFF of 4 x 3 pixels, 8-bit grey, uncompressed, little-endian: the
  // header, one directory of nine entries, then the pixels.
  constexpr uint16_t kWidth = 4, kHeight = 3;
  std::string out = "II";
  PutU16(out, 42);
  PutU32(out, 8);
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[] = {
      {256, 3, kWidth},   {257, 3, kHeight}, {258, 3, 8},   {259, 3, 1},           {262, 3, 1},
      {273, 4, 8 + 2 + 9 * 12 + 4},          {277, 3, 1},   {278, 3, kHeight},     {279, 4, kWidth * kHeight},
  };
  PutU16(out, uint16_t(std::size(entries)));
  for (const auto& e : entries) {
    PutU16(out, e.tag);
    PutU16(out, e.type);
    PutU32(out, 1);
    if (e.type == 3) {
      PutU16(out, uint16_t(e.value));
      PutU16(out, 0);
    } else {
      PutU32(out, e.value);
    }
  }
  PutU32(out, 0);  // no next directory
  for (int i = 0; i < kWidth * kHeight; ++i) out += char((shade + 20 * i) & 0xFF);
  return out;
}

namespace {

host::FileStatus WriteBytes(const QString& path, const std::string& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
      !f.commit())
    return host::FileError{QStringLiteral("write"), path, f.errorString()};
  return std::nullopt;
}

host::FileStatus WriteList(const std::vector<CarRecord>& cars, const QString& path) {
  CarStore store;
  for (const CarRecord& car : cars) AppendCar(store, car);
  return WriteOpponentList(store, store.count(), path);
}

host::FileStatus MakeFolder(const QString& path) {
  if (QDir().mkpath(path)) return std::nullopt;
  return host::FileError{QStringLiteral("create"), path, QStringLiteral("could not make the directory")};
}

// Each car's folder data/cars/B/ or pack data/cars/B.TWT, and the pictures
// of the first car in data/intrface/carimage/BCI/.
host::FileStatus WriteCarFiles(const QString& root) {
  const QString cars = root + QStringLiteral("data/cars/");
  if (auto e = MakeFolder(cars)) return e;
  for (const CarFilesPlace& place : CarFilesPlaces()) {
    const std::vector<PackMember> members = CarMembers(place.fileName);
    const QString base = QString::fromLatin1(place.fileName.substr(0, place.fileName.size() - 4));
    if (place.pack) {
      if (auto e = WriteBytes(cars + base + QStringLiteral(".TWT"), PackBytes(members))) return e;
      continue;
    }
    if (auto e = MakeFolder(cars + base)) return e;
    for (const PackMember& m : members)
      if (auto e = WriteBytes(cars + base + QLatin1Char('/') + QString::fromLatin1(m.name), m.bytes)) return e;
  }
  const std::vector<std::string> pictures = PictureNames();
  const std::string first = InstalledCars()[0].FileName;
  const QString folder = root + QStringLiteral("data/intrface/carimage/") +
                         QString::fromLatin1(first.substr(0, first.size() - 4)) + QStringLiteral("CI/");
  if (auto e = MakeFolder(folder)) return e;
  for (size_t i = 0; i < pictures.size(); ++i)
    if (auto e = WriteBytes(folder + QString::fromLatin1(pictures[i]), PictureBytes(int(i) * 30)))
      return e;
  return std::nullopt;
}

}  // namespace

host::FileStatus WriteDemoGame(const QString& dirPath) {
  QDir dir(dirPath);
  if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    return host::FileError{QStringLiteral("create"), dirPath,
                           QStringLiteral("the directory is not empty")};
  if (!QDir().mkpath(dir.filePath(QStringLiteral("data"))))
    return host::FileError{QStringLiteral("create"), dir.filePath(QStringLiteral("data")),
                           QStringLiteral("could not make the directory")};

  const QString root = dir.absolutePath() + QLatin1Char('/');
  if (auto e = WriteBytes(root + "carma2.exe",
                          "VELK demo game. This file stands where the game's program would "
                          "be; pick it in VELK's first dialog.\r\n"))
    return e;
  if (auto e = WriteBytes(root + "data/opponent.txt",
                          GameStyleList(InstalledCars(), "The demo game's line-up of computer-driven cars")))
    return e;
  if (auto e = WriteList(AvailableCars(), root + "data/available.txt")) return e;
  if (auto e = WriteBytes(root + "data/races.txt", RaceList())) return e;
  if (auto e = WriteBytes(root + "data.twt", ArchiveBytes())) return e;
  if (auto e = WriteDemoSaves(root)) return e;
  if (auto e = WriteCarFiles(root)) return e;
  for (const CarRecord& car : LooseCars())
    if (auto e = WriteCarFile(root + QString::fromLatin1(TidyName(car.CarName)) + ".C2C", car))
      return e;
  return std::nullopt;
}

}  // namespace velk::demo
