// Car names that Windows takes for a device: no car file is made for them.
#include "cars/CarFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

TEST(CarFileNameTest, WindowsDeviceNamesAreRefusedInAnyCaseAndWithAnyExtension) {
  struct Case {
    std::string name;  // a car name, Windows-1252
    bool ok;
  } cases[] = {
      {"CON", false},       {"con", false},          {"Prn", false},      {"aux", false},
      {"NUL", false},       {"COM0", false},         {"com1", false},     {"Com9", false},
      {"LPT0", false},      {"lpt5", false},         {"LpT9", false},     {"COM\xB9", false},
      {"com\xB2", false},   {"LPT\xB3", false},      {"con.txt", false},  {"Com1.x", false},
      {"NUL.tar.gz", false}, {"CON ", false},        {"CON.", false},     {"con . x", false},
      {"\tAUX\t", false},   {"  nul  ", false},     // blanks and TABs go in the tidying
      {"CONSOLE", true},    {"COM", true},           {"COM10", true},     {"LPT", true},
      {"COM\xB4", true},    {"LPT\xB9\xB9", true},   {"xCON", true},      {"CO N", true},
      {".CON", true},       {"NULL", true},          {"Aux Tank", true},  {"PRN-2", true},
      {"COMA", true},       {"LPT\xBC", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanBeCarFileName(c.name), c.ok) << "\"" << c.name << "\"";
  }
}

}  // namespace
}  // namespace velk
