/*
 * Builds an invented add-on car as a zip in memory and writes it to disk. The car's record
 * supplies the names: its FileName without the extension names the two folders, and its short
 * driver name goes into the face picture. These entries pass through libarchive into a fixed
 * buffer, and an empty result stands for failure until the writer turns it into a file error.
 */
#include "tools/DemoAddon.h"

#include "cars/CarFile.h"
#include "tools/DemoGame.h"

#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <utility>
#include <vector>

namespace velk::demo {
namespace {

// Ends in '/' because it is both the prefix of every path and the top folder's own entry.
const char kTop[] = "Kestrel Seven/";
// Every entry's time: the archive's bytes are the same on every run.
constexpr time_t kTime = 1700000000;

// The entries in archive order: folders end in '/'.
std::vector<std::pair<std::string, std::string>> Entries() {
  const CarRecord car = AddonCar();
  // Cuts a four-character ending, so "KESTREL7.TXT" gives "KESTREL7"; a FileName with an extension
  // of another length would misname both folders.
  const std::string base = car.FileName.substr(0, car.FileName.size() - 4);
  const std::string folder = kTop + base + "/";
  const std::string pictures = kTop + base + "CI/";
  std::vector<std::pair<std::string, std::string>> out{{kTop, ""}, {folder, ""}};
  for (const PackMember& m : CarMembers(car.FileName)) out.emplace_back(folder + m.name, m.bytes);
  out.emplace_back(pictures, "");
  out.emplace_back(pictures + base + "A.TIF", PictureBytes(90));
  out.emplace_back(pictures + car.ShortDriverName + "64.TIF", PictureBytes(200));
  out.emplace_back(std::string(kTop) + "Kestrel Seven.C2C", CarFileText(car));
  return out;
}

}  // namespace

CarRecord AddonCar() {
  CarRecord car;
  car.DriverName = "Wren Halloway";
  car.ShortDriverName = "WREN";
  car.CarName = "Kestrel Seven";
  car.Strength = "3";
  car.CostToBuy = "95000";
  car.NetAvailability = "all";
  car.FileName = "KESTREL7.TXT";
  car.Line8 = "Top speed 215 km/h";
  car.Line9 = "Weight 1240 kg";
  car.Line10 = "0-100 km/h 4.9 s";
  car.Line11 = "An invented add-on car of the VELK demo, for trying an install.";
  return car;
}

QString AddonArchiveName() { return QStringLiteral("Kestrel Seven.zip"); }

std::string AddonArchiveBytes() {
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                           &archive_write_free);
  archive_write_set_format_zip(a.get());
  // The memory writer cannot grow this 1 MiB buffer: an archive that outgrows it makes a
  // libarchive call fail, and the result is empty.
  std::string buffer(size_t(1) << 20, '\0');
  size_t used = 0;
  if (archive_write_open_memory(a.get(), buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    return {};
  }
  for (const auto& [path, bytes] : Entries()) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                   &archive_entry_free);
    const bool folder = path.back() == '/';
    archive_entry_set_pathname(e.get(), path.c_str());
    archive_entry_set_filetype(e.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e.get(), folder ? 0755 : 0644);
    archive_entry_set_mtime(e.get(), kTime, 0);
    // The size has to be set before the header is written; folders carry no bytes and get 0.
    archive_entry_set_size(e.get(), la_int64_t(bytes.size()));
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK) return {};
    if (!bytes.empty() &&
        archive_write_data(a.get(), bytes.data(), bytes.size()) != la_ssize_t(bytes.size())) {
      return {};
    }
  }
  // Closing writes the zip's central directory, so only after it does used hold the full length to
  // cut the buffer to.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return {};
  buffer.resize(used);
  return buffer;
}

host::FileStatus WriteDemoAddon(const QString& path) {
  const std::string bytes = AddonArchiveBytes();
  if (bytes.empty()) {
    return host::FileError{QStringLiteral("write"), path,
                           QStringLiteral("the archive could not be made")};
  }
  QSaveFile f(path);
  // QSaveFile puts the bytes in a temporary file, and commit() moves it to path, so a failed write
  // leaves an earlier archive in place.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
      !f.commit()) {
    return host::FileError{QStringLiteral("write"), path, f.errorString()};
  }
  return std::nullopt;
}

}  // namespace velk::demo
