/*
 * Gives the test program a private home: IsolateHome makes the directory, stores its path in a
 * function-local static and points the environment there. IsolatedHome and the exit handler read
 * the same static.
 */
#include "tests/support_home.h"

#include <QDir>

#include <cstdlib>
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

}  // namespace

void IsolateHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velk-test-home-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test home");
  Home() = pattern;
  const struct {
    const char* variable;
    const char* folder;
  } places[] = {{"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                {"XDG_CACHE_HOME", "/.cache"},   {"XDG_STATE_HOME", "/.local/state"},
                {"XDG_RUNTIME_DIR", "/runtime"}};
  ::setenv("HOME", pattern.c_str(), 1);
  for (const auto& place : places) {
    const std::string dir = pattern + place.folder;
    QDir().mkpath(QString::fromStdString(dir));
    ::chmod(dir.c_str(), 0700);
    ::setenv(place.variable, dir.c_str(), 1);
  }
  ::unsetenv("WINEPREFIX");
  // Home()'s string was constructed before this registration, so it is destroyed only after
  // RemoveHome has used it.
  std::atexit(RemoveHome);
}

QString IsolatedHome() { return QString::fromStdString(Home()); }

}  // namespace velk::tests
