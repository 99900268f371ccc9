#include "game/Findings.h"

#include <iterator>

namespace velk {
namespace {

using K = FindingKind;
constexpr FindingLevel kError = FindingLevel::Error;
constexpr FindingLevel kWarning = FindingLevel::Warning;

// The table, in the order of FindingKind.
constexpr FindingRow kRows[] = {
    // kind                      level     stops --strict
    {K::BadCount,               kError,   true},
    {K::TooFewOpponents,        kError,   true},
    {K::FileEndsEarly,          kError,   true},
    {K::EndMissing,             kError,   true},
    {K::SkippedFieldLine,       kError,   true},
    {K::LineReadAsField,        kError,   true},
    {K::CarAfterEnd,            kError,   true},
    {K::CarOnCountLine,         kError,   true},
    {K::LongLine,               kError,   true},
    {K::NumberNotParsing,       kError,   true},
    {K::TextOverRoom,           kWarning, false},
    {K::UnknownAvailability,    kWarning, false},
    {K::RacePlaceChanged,       kWarning, true},
    {K::RacePlacePastEnd,       kWarning, true},
    {K::RacesUnreadable,        kWarning, false},
    {K::CaseTwinNames,          kError,   true},
    {K::FileUnreadable,         kError,   true},
    {K::ListFileTooLong,        kError,   true},
    {K::LineOverReadersLimit,   kError,   true},
    {K::TooManyCars,            kError,   true},
    {K::CarCutShort,            kError,   true},
    {K::CarFileCutShort,        kError,   true},
    {K::NameNotFileName,        kWarning, false},
    {K::CarTwiceInList,         kWarning, false},
    {K::CarInBothLists,         kWarning, false},
};

constexpr bool TableIsWhole() {
  if (std::size(kRows) != size_t(kFindingKinds)) return false;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].kind != FindingKind(i)) return false;
    if (kRows[i].level == kError && !kRows[i].stopsStrict) return false;
  }
  return true;
}
static_assert(TableIsWhole(), "one row for each kind, in order; every error stops --strict");

}  // namespace

const FindingRow& RowOf(FindingKind kind) { return kRows[size_t(kind)]; }

}  // namespace velk
