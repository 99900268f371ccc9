// The benchmark program: Google Benchmark's runner with a Qt application
// around it (the start-up benchmark makes the real main window) on the
// offscreen platform, and the data folder taken from --data=DIR.
#include "bench/BenchData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velk::bench {
namespace {
QString& Dir() {
  static QString dir;
  return dir;
}
}  // namespace

const QString& DataDir() { return Dir(); }
void SetDataDir(const QString& dir) { Dir() = dir; }
QString DataPath(const char* relative) { return Dir() + QLatin1Char('/') + QLatin1String(relative); }

}  // namespace velk::bench

int main(int argc, char** argv) {
  // Our own flag goes before Google Benchmark sees the rest.
  std::vector<char*> args;
  QString data;
  for (int a = 0; a < argc; ++a) {
    if (std::strncmp(argv[a], "--data=", 7) == 0) {
      data = QString::fromLocal8Bit(argv[a] + 7);
    } else {
      args.push_back(argv[a]);
    }
  }
  int count = int(args.size());
  args.push_back(nullptr);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(count, args.data());

  if (data.isEmpty()) data = qEnvironmentVariable("VELK_BENCH_DATA");
  if (data.isEmpty()) data = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
  if (!QFileInfo::exists(data + QStringLiteral("/archive.twt"))) {
    std::fprintf(stderr,
                 "no benchmark data in %s: run bench/run.sh, or velk-benchdata DIR and pass "
                 "--data=DIR\n",
                 qPrintable(data));
    return 2;
  }
  velk::bench::SetDataDir(data);

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
