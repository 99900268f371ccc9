// velk-demo DIR: writes a fresh demo game into DIR (see tools/DemoGame.h).
#include "tools/DemoAddon.h"
#include "tools/DemoGame.h"

#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: velk-demo DIR\n"
    "\n"
    "Writes a made-up Carmageddon 2 game directory to try VELK on into DIR (made\n"
    "when missing): a placeholder carma2.exe, data/opponent.txt with 20 cars,\n"
    "data/available.txt with 3, the game's archive data.twt, a pack holding a list\n"
    "of 8 cars (4 of them new), the cars' own files under data/cars/ (one car has\n"
    "none), one car's pictures, two car files and an add-on to install, the archive\n"
    "\"Kestrel Seven.zip\" (a car's folder, its pictures and its .C2C). Every car is\n"
    "invented; the files are the same on every run.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help and exit\n"
    "  --          ends the options: a DIR that starts with a dash follows\n";

}  // namespace

// Returns 0 after success or help, 2 for a command line it can't use and 1 when writing fails; the
// errors go to stderr, so stdout carries only the help or the final message.
int main(int argc, char** argv) {
  const char* dir = nullptr;
  bool options = true;
  // Arguments are judged left to right and the first decisive one ends the run: "-h a b" prints
  // the help, but "a b -h" stops at b with status 2.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options && std::strcmp(arg, "--") == 0) {
      // From here on dashes lose their meaning, so "-- -x" gives the DIR "-x" and a second "--" is
      // itself taken as DIR.
      options = false;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" doesn't get here: it is taken as a DIR name.
      std::fprintf(stderr, "velk-demo: unknown option %s\n%s", arg, kUsage);
      return 2;
    } else if (dir) {
      std::fprintf(stderr, "velk-demo: only one DIR can be given\n%s", kUsage);
      return 2;
    } else {
      dir = arg;
    }
  }
  // An empty argument still sets dir, so null means none was given and "" gets its own message.
  if (!dir || !*dir) {
    std::fprintf(stderr, "velk-demo: %s\n%s", dir ? "the DIR given is empty" : "no DIR given",
                 kUsage);
    return 2;
  }
  // A returned error is truthy and ends the run before the add-on is attempted.
  if (auto error = velk::demo::WriteDemoGame(QString::fromLocal8Bit(dir))) {
    std::fprintf(stderr, "velk-demo: %s\n", qPrintable(error->message()));
    return 1;
  }
  const QString addon =
      QDir(QString::fromLocal8Bit(dir)).filePath(velk::demo::AddonArchiveName());
  // A failure here leaves the game files already written in DIR.
  if (auto error = velk::demo::WriteDemoAddon(addon)) {
    std::fprintf(stderr, "velk-demo: %s\n", qPrintable(error->message()));
    return 1;
  }
  std::printf("demo game written to %s\n", dir);
  return 0;
}
