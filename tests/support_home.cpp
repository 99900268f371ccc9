#include "tests/support_home.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::tests {
namespace {

std::string& Home() {
  static std::string home;
  return home;
}

void RemoveHome() {
  // QDir takes an empty path for the current directory, which must not be removed.
  if (!Home().empty()) QDir(QString::fromStdString(Home())).removeRecursively();
}

// A new folder for a test home in dir; empty, with the system's reason in
// error, when none can be made there.
std::string MakeHomeIn(const std::string& dir, int* error) {
  std::string pattern = dir + "/velk-test-home-XXXXXX";
  if (::mkdtemp(pattern.data())) return pattern;
  *error = errno;
  return {};
}

// The test home, in the faster folder the tests were pointed at when a
// folder can be made there (which then takes the tests' other files too),
// else in TMPDIR or /tmp.
std::string MakeHome() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  const char* fast = std::getenv("VELK_TEST_FAST_TMPDIR");
  int error = 0;
  if (fast && *fast) {
    std::string home = MakeHomeIn(fast, &error);
    if (!home.empty()) {
      ::setenv("TMPDIR", fast, 1);
      return home;
    }
    std::fprintf(stderr, "tests: cannot make a folder in %s (%s); the tests' files go to %s\n",
                 fast, std::strerror(error), base.c_str());
  }
  std::string home = MakeHomeIn(base, &error);
  if (home.empty()) {
    throw std::runtime_error("cannot make a test home in " + base + ": " + std::strerror(error));
  }
  return home;
}

}  // namespace

void IsolateHome() {
  const std::string home = MakeHome();
  Home() = home;
  const struct {
    const char* variable;
    const char* folder;
  } places[] = {{"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                {"XDG_CACHE_HOME", "/.cache"},   {"XDG_STATE_HOME", "/.local/state"},
                {"XDG_RUNTIME_DIR", "/runtime"}};
  ::setenv("HOME", home.c_str(), 1);
  for (const auto& place : places) {
    const std::string dir = home + place.folder;
    QDir().mkpath(QString::fromStdString(dir));
    ::chmod(dir.c_str(), 0700);
    ::setenv(place.variable, dir.c_str(), 1);
  }
  ::unsetenv("WINEPREFIX");
  std::atexit(RemoveHome);
}

QString IsolatedHome() { return QString::fromStdString(Home()); }

}  // namespace velk::tests
