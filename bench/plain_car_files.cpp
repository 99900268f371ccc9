/* plain-car-files: the floor for the import's car files. A plain C loop
 * (libc calls only; C, built as C++) that writes a set of car files the way
 * the import writes them, in batches of at most 256 open files: for each
 * file of a batch a temporary file beside its name (created exclusively),
 * one write, and the start of its writeback (sync_file_range); then each
 * file of the batch flushed with fsync and closed; then each given its name
 * with link(2), which never replaces a file, and its temporary name
 * unlinked. The directory is flushed once after the last batch. velk-import
 * is timed beside it.
 *
 *   plain-car-files --pack SOURCE_DIR PACK   packs the .C2C files of
 *                                            SOURCE_DIR (names and bytes)
 *                                            into one file
 *   plain-car-files PACK PARENT              writes them into a fresh
 *                                            PARENT/plain-XXXXXX/data/,
 *                                            prints the count and removes
 *                                            the directory
 *
 * The pack is one file so that the timed run reads its input with one
 * read, not with thousands of small ones. Any failure ends it with status
 * 1 and a message; run.sh checks the status. */
#include "fresh_dir.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBatch = 256 };

static int Fail(const char* what, const char* path) {
  fprintf(stderr, "plain-car-files: %s %s: %s\n", what, path, strerror(errno));
  return 1;
}

/* The whole file at path in a malloc'ed buffer; NULL on failure. */
static char* ReadWhole(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  struct stat st;
  char* data = NULL;
  if (fstat(fd, &st) == 0 && (data = (char*)malloc((size_t)st.st_size + 1)) != NULL) {
    size_t got = 0;
    while (got < (size_t)st.st_size) {
      const ssize_t n = read(fd, data + got, (size_t)st.st_size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += (size_t)n;
    }
    if (got != (size_t)st.st_size) {
      free(data);
      data = NULL;
    }
    *size = got;
  }
  close(fd);
  return data;
}

static int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

static int EndsWithC2C(const char* name) {
  const size_t n = strlen(name);
  return n > 4 && strcmp(name + n - 4, ".C2C") == 0;
}

/* Pack format, per file: its name, LF, its length in decimal, LF, its bytes. */
static int Pack(const char* sourceDir, const char* packPath) {
  DIR* dir = opendir(sourceDir);
  if (!dir) return Fail("cannot read", sourceDir);
  FILE* out = fopen(packPath, "wb");
  if (!out) return Fail("cannot create", packPath);
  int count = 0;
  char path[4096];
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (!EndsWithC2C(e->d_name)) continue;
    snprintf(path, sizeof path, "%s/%s", sourceDir, e->d_name);
    size_t size = 0;
    char* data = ReadWhole(path, &size);
    if (!data) return Fail("cannot read", path);
    fprintf(out, "%s\n%zu\n", e->d_name, size);
    fwrite(data, 1, size, out);
    free(data);
    ++count;
  }
  closedir(dir);
  if (fclose(out) != 0) return Fail("cannot write", packPath);
  printf("packed: %d\n", count);
  return 0;
}

static int WriteFiles(const char* packPath, const char* parent, int keep) {
  size_t packSize = 0;
  char* pack = ReadWhole(packPath, &packSize);
  if (!pack) return Fail("cannot read", packPath);
  pack[packSize] = '\0';

  char root[4096];
  if (MakeFreshDir(parent, "plain", root, sizeof root) != 0) return Fail("cannot make", parent);
  char data[4096 + 8];
  snprintf(data, sizeof data, "%s/data", root);
  if (mkdir(data, 0777) != 0) return Fail("cannot make", data);

  const long pid = (long)getpid();
  static char targets[kBatch][4096 + 256];
  static char temps[kBatch][4096 + 64];
  int fds[kBatch];
  int count = 0;
  char* p = pack;
  char* const end = pack + packSize;
  while (p < end) {
    /* Write up to kBatch files, each to its temporary file. */
    int n = 0;
    while (n < kBatch && p < end) {
      char* name = p;
      char* nl = (char*)memchr(p, '\n', (size_t)(end - p));
      if (!nl) return Fail("cannot parse", packPath);
      *nl = '\0';
      char* after = NULL;
      const size_t size = strtoul(nl + 1, &after, 10);
      const char* bytes = after + 1;
      p = (char*)bytes + size;
      snprintf(targets[n], sizeof targets[n], "%s/%s", data, name);
      snprintf(temps[n], sizeof temps[n], "%s/.velk-%ld-%x.tmp", data, pid, (unsigned)(count + n));
      fds[n] = open(temps[n], O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fds[n] < 0) return Fail("cannot create", temps[n]);
      if (WriteAll(fds[n], bytes, size) != 0) return Fail("cannot write", temps[n]);
      (void)sync_file_range(fds[n], 0, 0, SYNC_FILE_RANGE_WRITE);
      ++n;
    }
    /* Flush them all, then give each its name. */
    for (int i = 0; i < n; ++i) {
      if (fsync(fds[i]) != 0) return Fail("cannot flush", temps[i]);
      if (close(fds[i]) != 0) return Fail("cannot close", temps[i]);
    }
    for (int i = 0; i < n; ++i) {
      if (link(temps[i], targets[i]) != 0) return Fail("cannot link", targets[i]);
      if (unlink(temps[i]) != 0) return Fail("cannot remove", temps[i]);
    }
    count += n;
  }
  const int dfd = open(data, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || fsync(dfd) != 0) return Fail("cannot flush", data);
  close(dfd);
  free(pack);
  printf("car files: %d\n", count);
  if (keep) {
    printf("kept: %s\n", root);
  } else if (RemoveTree(root) != 0) {
    return Fail("cannot remove", root);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--pack") == 0) return Pack(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "--keep") == 0) return WriteFiles(argv[2], argv[3], 1);
  if (argc == 3) return WriteFiles(argv[1], argv[2], 0);
  fprintf(stderr,
          "usage: plain-car-files --pack SOURCE_DIR PACK\n"
          "       plain-car-files [--keep] PACK PARENT\n");
  return 2;
}
