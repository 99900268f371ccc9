// Where the benchmarks find the data velk-benchdata wrote, and small helpers
// shared by the benchmark files.
#pragma once

#include <QString>

namespace velk::bench {

// The folder given by --data=DIR, else by VELK_BENCH_DATA, else
// "bench-data" beside the benchmark program. Set once by main.
const QString& DataDir();
void SetDataDir(const QString& dir);

// DataDir() + "/" + relative.
QString DataPath(const char* relative);

}  // namespace velk::bench
