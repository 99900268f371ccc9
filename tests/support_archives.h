// Archives made by the tests with libarchive's writer: zip, 7z, tar and
// tar compressed, holding files, folders, links, devices and FIFOs, and
// files of zeros of any declared size that the writer streams through its
// compressor without their bytes ever being held or written out whole.
// libarchive reads rar but cannot write it: a rar archive of files and
// folders stored unpacked is made here, by the layout of the format's
// version 4 blocks.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace velk::tests {

enum class ArchiveKind { Zip, SevenZip, Tar, TarGz, TarXz, TarZst, Rar };

// The name of a kind for test names ("zip", "7z", "tar_gz").
const char* KindName(ArchiveKind kind);
// The file name ending of a kind (".zip", ".7z", ".tar.gz").
const char* KindEnding(ArchiveKind kind);

struct ArchiveItem {
  enum Type { File, Folder, SymbolicLink, HardLink, Device, Fifo, Zeros };
  std::string path;
  std::string bytes;  // a file's bytes; a link's target
  Type type = File;
  int64_t zeros = 0;  // Zeros: the size of a file of zero bytes

  static ArchiveItem MakeFile(std::string path, std::string bytes) {
    return {std::move(path), std::move(bytes), File, 0};
  }
};

// Writes the items, in order, as an archive of the kind at path; false
// (with the writer's words on stderr) when libarchive refuses.
bool WriteArchive(const QString& path, ArchiveKind kind, const std::vector<ArchiveItem>& items);

}  // namespace velk::tests
