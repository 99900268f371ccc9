// velk-demo DIR: writes a fresh demo game into DIR (see tools/DemoGame.h).
#include "tools/DemoGame.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velk-demo DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (auto error = velk::demo::WriteDemoGame(dir)) {
    std::fprintf(stderr, "velk-demo: %s\n", qPrintable(error->message()));
    return 1;
  }
  std::printf("demo game written to %s\n", argv[1]);
  return 0;
}
