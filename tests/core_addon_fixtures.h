// Shared pieces of the add-on tests: an invented car and its files as an
// add-on lays them out, a game folder to install it into, and the views of
// a folder that tell what an install or uninstall changed.
#pragma once

#include "session/AddonInstall.h"
#include "session/AddonPlan.h"
#include "tests/support_archives.h"
#include "tests/support_core.h"

#include <QDir>
#include <QDirIterator>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Paths print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velk::tests {

// A car file (".C2C") of a car whose FileName is fileName.
inline std::string AddonCarFile(const std::string& name, const std::string& fileName) {
  return "// OPPONENT \r\nDriver of " + name + "\r\nDRIVR.\r\n" + name +
         "\r\n3\r\n120000\r\nall\r\n" + fileName +
         "\r\n190 km/h\r\n1100 kg\r\n4.5 s\r\nAn invented car.\r\n";
}

// Bytes that stand for a binary file of the car: different for each name.
inline std::string Binary(const std::string& name, size_t size = 3000) {
  std::string bytes;
  uint32_t x = 2166136261u;
  for (char c : name) x = (x ^ uint8_t(c)) * 16777619u;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(char(x >> 24));
  }
  return bytes;
}

// Where an add-on keeps the car's folder and its pictures.
struct AddonLayout {
  const char* name;      // for test names
  std::string cars;      // before the car's folder: "", "data/cars/", "Zephyr Nine/"
  std::string pictures;  // before the pictures' folder
};

inline const std::vector<AddonLayout>& AddonLayouts() {
  static const std::vector<AddonLayout> layouts{
      {"at_the_top", "", ""},
      {"under_data_cars", "data/cars/", "data/intrface/carimage/"},
      {"under_a_top_folder", "Zephyr Nine v2/", "Zephyr Nine v2/"},
      // As tar writes a folder's content: "./" first.
      {"under_dot_slash", "./", "./"},
  };
  return layouts;
}

// The add-on of the car "Zephyr Nine" (FileName ZEPHYR9.TXT), its names in
// lower case: the car's folder of five files, its pictures, its ".C2C" and
// a readme of no car.
inline std::vector<ArchiveItem> ZephyrAddon(const AddonLayout& layout,
                                            const std::string& base = "zephyr9") {
  const std::string car = layout.cars + base + "/";
  const std::string pics = layout.pictures + base + "ci/";
  std::string upper = base;
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  std::vector<ArchiveItem> items;
  if (!layout.cars.empty()) items.push_back({layout.cars, "", ArchiveItem::Folder, 0});
  std::vector<ArchiveItem> rest{
      {car, "", ArchiveItem::Folder, 0},
      ArchiveItem::MakeFile(car + base + ".txt", "VERSION 1\r\n" + upper + ".TXT\r\n"),
      ArchiveItem::MakeFile(car + base + ".act", Binary(base + ".act")),
      ArchiveItem::MakeFile(car + base + ".dat", Binary(base + ".dat", 20000)),
      ArchiveItem::MakeFile(car + base + ".mat", Binary(base + ".mat")),
      ArchiveItem::MakeFile(car + "64x48x8/" + base + ".txt", "VERSION 1\r\n" + upper + ".TXT\r\n"),
      ArchiveItem::MakeFile(pics + base + "a.tif", Binary(base + "a.tif")),
      ArchiveItem::MakeFile(pics + "drivr64.tif", Binary(base + "face")),
      ArchiveItem::MakeFile(layout.cars + "Zephyr Nine.C2C", AddonCarFile("Zephyr Nine", upper + ".TXT")),
      ArchiveItem::MakeFile(layout.cars + "readme.txt", "An invented add-on.\r\n"),
  };
  items.insert(items.end(), rest.begin(), rest.end());
  return items;
}

// The item whose path ends with suffix (the first one).
inline ArchiveItem& ItemEnding(std::vector<ArchiveItem>& items, const std::string& suffix) {
  for (ArchiveItem& item : items) {
    if (item.path.size() >= suffix.size() &&
        item.path.compare(item.path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return item;
    }
  }
  throw std::runtime_error("no item " + suffix);
}
inline std::string BytesEnding(std::vector<ArchiveItem> items, const std::string& suffix) {
  return ItemEnding(items, suffix).bytes;
}

// A game folder: the program, its lists, a car of its own in data/CARS/
// (the folder in upper case, as some installs have it).
struct AddonGame {
  AddonGame() {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    dir.write(QStringLiteral("data/opponent.txt"), "0\r\nEND\r\n");
    dir.write(QStringLiteral("data/CARS/EAGLE3/EAGLE3.TXT"), "VERSION 1\r\nEAGLE3.TXT\r\n");
  }
  QString root() const { return dir.root(); }
  QString archive(ArchiveKind kind, const std::string& stem = "addon") const {
    return scratch.path(QString::fromStdString(stem) + QLatin1String(KindEnding(kind)));
  }

  TempDir dir;
  TempDir scratch;  // the archives, outside the game
};

// Every file with its bytes and every folder (a final '/') under root.
inline std::map<QString, std::string> Snapshot(const TempDir& dir) {
  std::map<QString, std::string> all = dir.files();
  QDirIterator it(dir.root(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) all[it.next().mid(dir.root().size()) + QLatin1Char('/')] = "";
  return all;
}

// The names under root that are VELK's temporary files, journals or
// markers.
inline QStringList Leftovers(const TempDir& dir) {
  QStringList left;
  for (const auto& [path, bytes] : Snapshot(dir)) {
    const QString name = QDir::cleanPath(path).section(QLatin1Char('/'), -1);
    if (name.startsWith(QLatin1String(".velk"))) left << path;
  }
  return left;
}

inline std::string Joined(const QStringList& list) { return list.join(QLatin1String(", ")).toStdString(); }

}  // namespace velk::tests
