/* A fresh directory for one run of a bench program that writes files, and
 * its removal afterwards, with libc calls only, so that the programs timed
 * side by side (velk-import, plain-car-files) set up and clean up alike.
 * For C and C++. */
#ifndef VELK_BENCH_FRESH_DIR_H
#define VELK_BENCH_FRESH_DIR_H

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Makes PARENT/PREFIX-XXXXXX (mkdtemp) and writes its path into out (size
 * bytes). 0 on success, else -1 with errno set. */
static inline int MakeFreshDir(const char* parent, const char* prefix, char* out, size_t size) {
  if ((size_t)snprintf(out, size, "%s/%s-XXXXXX", parent, prefix) >= size) return -1;
  return mkdtemp(out) ? 0 : -1;
}

static inline int RemoveEntry(const char* path, const struct stat* st, int type, struct FTW* ftw) {
  (void)st;
  (void)type;
  (void)ftw;
  return remove(path);
}

/* Removes the directory and everything below it (links are removed, not
 * followed). 0 on success. */
static inline int RemoveTree(const char* dir) {
  return nftw(dir, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

#endif
