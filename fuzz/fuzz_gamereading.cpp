// The game's reading of a list (game/GameReading) on any bytes: it agrees
// with the reference reader written from the game's facts (lines end at
// LF only), its findings are in line order, one for a line, and name real
// lines, and a list written from what
// VELK reads is read by the game as VELK shows it when the check of that
// list finds no error but a number (and not when it finds an error on a
// line within the game's length). The race list reader and the limits take
// the same bytes without harm.
#include "FuzzSupport.h"
#include "cars/CarStore.h"
#include "game/GameReading.h"
#include "game/Limits.h"
#include "game/Races.h"
#include "cars/OpponentListFile.h"
#include "reference/GameReference.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace velk {
namespace {

bool SameOpponents(const GameListReading& model, const tests::ReferenceGameList& reference) {
  if (model.starts != reference.starts) return false;
  if (model.opponents.size() != reference.opponents.size()) return false;
  for (size_t i = 0; i < model.opponents.size(); ++i) {
    for (int f = 0; f < CarRecord::kFieldCount; ++f) {
      if (model.opponents[i].values.field(f) != reference.opponents[i].values[size_t(f)]) {
        return false;
      }
    }
  }
  return true;
}

// A car of VELK's as the game holds it when it reads the same lines. A
// number that does not parse leaves the game's value undefined: it is held
// as the reference holds it (empty), or, with `undefinedDiffers`, as a value
// no reading can equal.
tests::ReferenceOpponent AsTheGameHolds(CarView car, bool undefinedDiffers) {
  tests::ReferenceOpponent held;
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    std::string text(car.field(f));
    const size_t lead = text.find_first_not_of(" \t");
    text.erase(0, lead == std::string::npos ? text.size() : lead);
    if (f == 1 || f == 5 || f == 6) text = tests::ReferenceToken(text);
    if (f == 3 || f == 4) {
      const auto number = tests::ReferenceNumber(tests::ReferenceToken(text));
      text = number ? std::to_string(*number)
                    : undefinedDiffers ? std::string("\0undefined", 10) : std::string();
    }
    held.values[size_t(f)] = text;
  }
  return held;
}

// The findings name real lines, in line order, at most one for a line;
// the counts cover them.
void CheckFindings(const GameListCheck& check, std::string_view bytes) {
  const uint64_t lines = fuzz::SplitLines(bytes).size();
  uint64_t last = 0;
  for (const GameFinding& f : check.findings) {
    VELK_FUZZ_CHECK(f.line > last || (f.line == 0 && last == 0));
    VELK_FUZZ_CHECK(f.line <= lines);
    VELK_FUZZ_CHECK(!f.what.isEmpty());
    last = f.line;
  }
  VELK_FUZZ_CHECK(check.findings.size() <= kMostFindingsKept);
  VELK_FUZZ_CHECK(check.findings.tally().total() ==
                  int64_t(check.findings.size()) + check.findings.leftOut());
}

}  // namespace
}  // namespace velk

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velk;
  static CarStore store;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const GameListReading model = ReadListAsGame(bytes);
  VELK_FUZZ_CHECK(SameOpponents(model, tests::ReferenceReadGameList(bytes)));
  const GameListCheck check = CheckListForGame(bytes);
  VELK_FUZZ_CHECK(SameOpponents(check.game, tests::ReferenceReadGameList(bytes)));
  CheckFindings(check, bytes);
  // Start-up's one-pass look says "no error" exactly when the check does.
  VELK_FUZZ_CHECK(GameReadsAsVelk(bytes) == (check.errors() == 0));
  // The race reader and the limits take the same bytes without harm.
  (void)CheckLimits(check.velk, ReadRaces(bytes));

  // What VELK reads of the bytes, written again: the game reads it as VELK
  // shows it unless the check of the written list finds an error.
  const QString input = fuzz::ScratchRoot() + QStringLiteral("input.txt");
  fuzz::WriteBytes(input, bytes);
  const ListReadReport read = ReadOpponentList(input, store, ListVariant::Installed);
  VELK_FUZZ_CHECK(!read.error);
  const std::string written = OpponentListText(store, store.count());
  const GameListCheck writtenCheck = CheckListForGame(written);
  CheckFindings(writtenCheck, written);
  const tests::ReferenceGameList game = tests::ReferenceReadGameList(written);
  const auto heldAsShown = [&](bool undefinedDiffers) {
    if (!game.starts || game.opponents.size() != size_t(store.count())) return false;
    for (int i = 0; i < store.count(); ++i) {
      if (!(game.opponents[size_t(i)] == AsTheGameHolds(store.slot(i), undefinedDiffers))) {
        return false;
      }
    }
    return true;
  };
  // A line over the game's 255 bytes is always told as an error, and so is
  // what the game then makes of its pieces, though the game may by chance
  // still hold the car as shown: when the field keeps only its first token,
  // and one piece is read where VELK reads the whole line while the other is
  // skipped. Any other error means the game does not hold the list as shown,
  // its undefined numbers counted as held otherwise.
  std::set<uint64_t> longLines;
  for (const GameFinding& f : writtenCheck.findings) {
    if (f.kind == FindingKind::LongLine) longLines.insert(f.line);
  }
  bool onlyNumbers = true;
  bool onlyOnLongLines = true;
  for (const GameFinding& f : writtenCheck.findings) {
    if (!f.isError() || f.kind == FindingKind::NumberNotParsing) continue;
    onlyNumbers = false;
    if (longLines.count(f.line) == 0) onlyOnLongLines = false;
  }
  if (onlyNumbers) VELK_FUZZ_CHECK(heldAsShown(false));
  if (heldAsShown(true)) VELK_FUZZ_CHECK(onlyOnLongLines);
  return 0;
}
