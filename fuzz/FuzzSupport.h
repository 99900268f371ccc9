// Shared pieces of the fuzz targets: a scratch directory for the input
// files, byte-exact file reads and writes, a plain line splitter to check
// the readers against, and a check that stops the run with a message.
#pragma once

#include "reference/Lines.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velk::fuzz {

// Prints what failed and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

#define VELK_FUZZ_CHECK(cond) \
  ((cond) ? (void)0 : ::velk::fuzz::Fail(#cond, __FILE__, __LINE__))

// One directory per process under $TMPDIR, removed when the process ends
// normally. The path ends in '/'.
inline const QString& ScratchRoot() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velk-fuzz-XXXXXX"));
  static const QString root = [] {
    if (!dir.isValid()) {
      std::fprintf(stderr, "cannot create a scratch directory under %s\n",
                   qPrintable(QDir::tempPath()));
      std::abort();
    }
    return dir.path() + QLatin1Char('/');
  }();
  return root;
}

// Replaces the file at path with exactly these bytes.
inline void WriteBytes(const QString& path, std::string_view bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::abort();
  }
}

// The whole file's bytes; "<missing>" when it cannot be opened.
inline std::string ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  const QByteArray all = f.readAll();
  return std::string(all.constData(), size_t(all.size()));
}

// Removes a file if it is there.
inline void RemoveFile(const QString& path) { QFile::remove(path); }

using tests::SplitLines;

}  // namespace velk::fuzz
