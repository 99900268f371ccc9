// The scan against a plain step-by-step reading of a game data file: the
// whole file split into lines, every line examined in turn, every car
// compared with every car of both lists. Random files and small read blocks
// put headers and line ends across block boundaries; the results must be
// the same in every respect.
#include "cars/CarFileName.h"
#include "cars/CarName.h"
#include "core_import_fixtures.h"
#include "reference/ImportReference.h"
#include "support_core.h"
#include "files/LineReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velk {
namespace {

using tests::Block;
using tests::ImportBench;

using tests::ExpectedScan;
using tests::ReferenceScan;

// Random data files made of the pieces the scan must tell apart.
class ArchiveMaker {
 public:
  explicit ArchiveMaker(unsigned seed) : rng_(seed) {}

  std::string Name() { return Pick(kNames); }
  unsigned Below(unsigned n) { return rng_() % n; }

  std::string Make() {
    std::string out;
    const unsigned lines = Below(70);
    for (unsigned k = 0; k < lines; ++k) {
      if (Below(4) == 0) {
        out += Pick(kHeaders) + End();
        for (int f = 0; f < CarRecord::kFieldCount; ++f) {
          out += (f == 2 ? Name() : FieldLine()) + End();
        }
      } else {
        out += Pick(kLines) + End();
      }
    }
    if (Below(2) && !out.empty()) out.resize(out.size() - Below(3));  // cut the last line end
    return out;
  }

 private:
  static inline const std::vector<std::string> kHeaders = {
      "// OPPONENT 0", "// opponent 0", "// OPPONENT 0x", "// OP", "// op", "// Op more",
      "// OPPONENT  0", "// OPPONENT 1"};
  static inline const std::vector<std::string> kLines = {
      "",  " ",   "x", "// OP", "// OPPONENT 0", " // OP", "\t// OP", "//OP", "/", "/ /",
      "// O", "\xEF\xF0", std::string("\0\0", 2), "\xF0PPONENT 0", "// \xEFP"};
  static inline const std::vector<std::string> kNames = {
      "Eagle", "eagle", " Eagle\t", "Bus", "Big Bus", "Big  Bus", "Tank", "TANK ", "a/b", "..",
      "",      "\xD6lf", "\xF6LF"};

  const std::string& Pick(const std::vector<std::string>& v) { return v[Below(unsigned(v.size()))]; }
  std::string End() {
    static const char* ends[] = {"\r\n", "\r\n", "\n", "\r"};
    return ends[Below(4)];
  }
  std::string FieldLine() {
    switch (Below(12)) {
      case 0: return "// OP";
      case 1: return Below(25) == 0 ? std::string(kMaxFieldBytes + Below(2), 'w') : "";
      case 2: {
        std::string junk;
        for (unsigned i = Below(20); i > 0; --i) junk += char(rng_());
        return junk;  // may hold line ends of its own
      }
      default: return "f" + std::to_string(Below(100));
    }
  }

  std::mt19937 rng_;
};

TEST(ImportReferenceTest, RandomFilesScanAsStepByStep) {
  const size_t sizes[] = {16, 17, 18, 19, 20, 23, 29, 32, 64, 100, 333, kImportBufferSize};
  for (unsigned round = 0; round < 250; ++round) {
    ArchiveMaker maker(round * 7919 + 1);
    std::string bytes = maker.Make();
    // Some files are long enough for the wide search to run many times.
    for (unsigned more = maker.Below(4) == 0 ? 8 : 0; more > 0; --more) bytes += maker.Make();
    ImportBench bench;
    for (unsigned i = maker.Below(3); i > 0; --i) AppendCar(bench.installed, tests::NamedCar(maker.Name()));
    for (unsigned i = maker.Below(3); i > 0; --i) AppendCar(bench.available, tests::NamedCar(maker.Name()));
    if (maker.Below(6) == 0) {
      // Nearly full: only a car or two fits.
      for (int i = 0; bench.available.count() < CarStore::kCapacity - int(maker.Below(3)); ++i) {
        AppendCar(bench.available, tests::NamedCar("Filler " + std::to_string(i)));
      }
    }
    const bool tankFile = maker.Below(3) == 0;
    if (tankFile) bench.game.write("data/tank.C2C", "kept");

    std::vector<CarRecord> installed, available;
    for (int i = 0; i < bench.installed.count(); ++i) installed.push_back(bench.installed.slot(i).ToRecord());
    for (int i = 0; i < bench.available.count(); ++i) available.push_back(bench.available.slot(i).ToRecord());
    const ExpectedScan want = ReferenceScan(bytes, installed, available, tankFile ? std::optional<std::string>("TANK") : std::nullopt);

    const size_t bufferSize = sizes[maker.Below(std::size(sizes))];
    const ImportReport got = bench.Run(bytes, bufferSize);
    const std::string trail = "round " + std::to_string(round) + ", block " +
                              std::to_string(bufferSize) + ", " + std::to_string(bytes.size()) +
                              " bytes";
    ASSERT_EQ(got.outcome, want.outcome) << trail;
    EXPECT_EQ(got.added, want.added) << trail;
    EXPECT_EQ(got.duplicates, want.duplicates) << trail;
    EXPECT_EQ(got.didNotFit, want.didNotFit) << trail;
    EXPECT_EQ(got.tooLong, want.tooLong) << trail;
    EXPECT_EQ(got.cutShort, want.cutShort) << trail;
    EXPECT_EQ(bench.listener.events, want.events) << trail;
    ASSERT_EQ(bench.available.count(), int(want.available.size())) << trail;
    for (size_t i = 0; i < want.available.size(); ++i) {
      ASSERT_EQ(bench.available.slot(int(i)), want.available[i]) << trail << ", car " << i;
    }
    EXPECT_EQ(bench.installed.count(), int(installed.size())) << trail;
  }
}

// An archive as the game ships it: binary bytes with NULs, CRs and LFs all
// around, the opponent list somewhere in the middle.
TEST(ImportReferenceTest, SyntheticArchiveImportsExactlyItsList) {
  std::mt19937 rng(4242);
  auto junk = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) {
      const unsigned r = rng() % 64;
      c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : r == 3 ? '/' : char(rng());
    }
    return s;
  };
  std::string list = "12\r\n";
  std::vector<std::string> names;
  for (int k = 0; k < 12; ++k) {
    names.push_back("Car " + std::to_string(k));
    list += Block(names.back(), k == 0 ? "// OPPONENT 0" : "// OPPONENT " + std::to_string(k));
    list += " \r\n \r\n";
  }
  // Header-like text in the junk before the list is never examined.
  const std::string archive = junk(300000) + "\r\n" + Block("Before", "// OP") + list +
                              "\r\n" + junk(300000);
  for (size_t bufferSize : {size_t(4096), kImportBufferSize}) {
    ImportBench bench;
    const ImportReport r = bench.Run(archive, bufferSize);
    ASSERT_EQ(r.outcome, ImportOutcome::Scanned);
    std::string expected;
    for (const auto& n : names) expected += (expected.empty() ? "" : ",") + n;
    // The junk after the list holds no line that starts with "// OP".
    EXPECT_EQ(tests::Names(bench.available), expected) << "block " << bufferSize;
    EXPECT_EQ(r.added, 12);
    EXPECT_EQ(bench.game.list("data").size(), 12);
    EXPECT_EQ(bench.available.slot(11).Line11, "11 Car 11");
  }
}

}  // namespace
}  // namespace velk
