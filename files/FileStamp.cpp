/*
 * Makes one stat(2) call per stamp: StampOf resolves the name first, StampAsSpelled passes its
 * bytes straight on, and both fill the result through FromStat.
 */
#include "files/FileStamp.h"

#include "files/Files.h"

#include <QFile>

#include <sys/stat.h>

namespace velk::host {

namespace {

FileStamp FromStat(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = uint64_t(st.st_dev);
  stamp.inode = uint64_t(st.st_ino);
  stamp.size = int64_t(st.st_size);
  // Widened before multiplying; 2 s and 5 ns give 2000000005.
  stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

}  // namespace

FileStamp StampOf(const QString& path) {
  struct stat st;
  // Every stat failure, such as a denied directory, also gives the default stamp, so two failures
  // compare equal.
  if (path.isEmpty() || ::stat(QFile::encodeName(ResolvePath(path)).constData(), &st) != 0) {
    return FileStamp{};
  }
  return FromStat(st);
}

FileStamp StampAsSpelled(const char* nativePath) {
  struct stat st;
  if (!nativePath || !*nativePath || ::stat(nativePath, &st) != 0) return FileStamp{};
  return FromStat(st);
}

}  // namespace velk::host
