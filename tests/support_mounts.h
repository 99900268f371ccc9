// File systems mounted for a test: a small tmpfs, a read-only bind mount,
// NTFS (ntfs-3g) and exFAT (exfat-fuse) on loop files. Mounting needs root
// and the tools; where either is missing the mount is not made and why()
// says why, for GTEST_SKIP().
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace velk::tests {

class TestMount {
 public:
  enum class Kind {
    Tmpfs,         // tmpfs of `kib` KiB
    ReadOnlyBind,  // a read-only view of source()
    Ntfs,          // a fresh NTFS of `kib` KiB (at least 1 MiB) in a file, through ntfs-3g
    Exfat,         // a fresh exFAT of `kib` KiB in a file, on a loop device, through exfat-fuse
  };

  // Mounts a new file system of that kind on a fresh directory. kib is the
  // size where the kind has one.
  explicit TestMount(Kind kind, int kib = 4096);
  // Unmounts and removes the directory, the image and the loop device.
  ~TestMount();
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

  bool ok() const { return mounted_; }
  // Why the file system is not there (empty when it is).
  const std::string& why() const { return why_; }
  // The mount point, with a final '/'.
  QString root() const { return mountPoint_ + QLatin1Char('/'); }
  // ReadOnlyBind: the writable directory the mount shows, with a final '/'.
  QString source() const { return source_ + QLatin1Char('/'); }

 private:
  bool Run(const QString& program, const QStringList& args);

  QTemporaryDir work_;
  QString mountPoint_;
  QString source_;
  QString image_;
  QString loop_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace velk::tests
