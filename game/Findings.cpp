/*
 * Holds the level of each kind of finding and whether it stops --strict, and puts findings into
 * words. The table is indexed by the kind's value, and a check at compile time keeps the two in
 * step. A GameFinding is worded around a car and a line of a list, and FindingLines gathers
 * several into a bulleted text. A Finding is worded as a path, a line, a level and a message.
 */
#include "game/Findings.h"

#include "files/Text.h"

#include <QStringList>

#include <algorithm>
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
    {K::LoneCr,                 kError,   true},
    {K::NumberNotParsing,       kError,   true},
    {K::TextOverRoom,           kWarning, false},
    {K::UnknownAvailability,    kWarning, false},
    {K::RacePlaceChanged,       kWarning, true},
    {K::RacePlacePastEnd,       kWarning, true},
    {K::RacesUnreadable,        kWarning, true},
    {K::RandomPickOverrun,      kError,   true},
    {K::RaceHangs,              kError,   true},
    {K::StrengthOverRoom,       kWarning, false},
    {K::NoCarToPick,            kWarning, false},
    {K::TooManyNotNever,        kWarning, false},
    {K::FileNameTooShort,       kError,   true},
    {K::FileNameOverRoom,       kWarning, false},
    {K::CarFolderNameOverRoom,  kWarning, false},
    {K::FaceNameOverRoom,       kWarning, false},
    {K::StartingCarChanged,     kWarning, false},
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
    {K::SavesUnreadable,        kWarning, false},
    {K::SavesUnfollowable,      kWarning, false},
    {K::SaveOutOfStep,          kWarning, false},
    {K::CarFilesNoFolder,       kError,   true},
    {K::CarFilesNoCarFile,      kError,   true},
    {K::CarFilesNoActor,        kError,   true},
    {K::CarFilesNoModel,        kError,   true},
    {K::CarFilesNameLine,       kError,   true},
    {K::CarFilesNoMaterial,     kWarning, false},
    {K::CarFilesCannotTell,     kWarning, false},
    {K::ArchiveHoldsList,       kError,   true},
    {K::ArchiveHoldsRaces,      kWarning, false},
    // VELK cannot know which list and races the game reads.
    {K::ArchiveUnreadable,      kWarning, true},
};

// RowOf indexes the table without searching, so row i must belong to the kind whose value is i. A
// kind added without a row, a row out of place, or an error that does not stop --strict fails the
// build. A warning may go either way: RacePlaceChanged stops --strict and TextOverRoom does not.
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

// There is no range check, so kind must be one of the enumerators.
const FindingRow& RowOf(FindingKind kind) { return kRows[size_t(kind)]; }

QString QuotedText(std::string_view bytes) {
  constexpr size_t kShown = 40;
  // Counted in bytes before conversion: 40 bytes are shown whole, while 41 give the first 40 and
  // three dots inside the closing quote.
  if (bytes.size() <= kShown) return QLatin1Char('"') + host::FromGameText(bytes) + QLatin1Char('"');
  return QLatin1Char('"') + host::FromGameText(bytes.substr(0, kShown)) + QStringLiteral("...\"");
}

GameFinding MakeGameFinding(FindingKind kind, uint64_t line, const QString& what) {
  // The car, its number and the file keep their defaults; a caller that knows them sets them
  // afterwards, as PlacedCarFindings does.
  GameFinding f;
  f.kind = kind;
  f.line = line;
  f.what = what;
  return f;
}

QString GameFinding::describe() const {
  // Both texts go in with one arg call, so a "%2" inside a car's name stays as it is. Two chained
  // calls would replace it with the message.
  if (!car.empty()) return QStringLiteral("car %1: %2").arg(QuotedText(car), what);
  if (carNumber > 0) {
    return QStringLiteral("car %1 of the list, whose name is empty: %2").arg(carNumber).arg(what);
  }
  return what;
}

QString GameFinding::text() const {
  if (file == GameFindingFile::WrittenList) {
    const QString where = QStringLiteral("data/opponent.txt as it would be written");
    if (line == 0) return where + QStringLiteral(": ") + describe();
    return where + QStringLiteral(", line %1, ").arg(line) + describe();
  }
  if (line == 0) return describe();
  const QString where = file == GameFindingFile::Races ? QStringLiteral("RACES.TXT line %1")
                                                      : QStringLiteral("Line %1");
  // The number is filled in before the description is appended, so a percent sign in a car's name
  // or message is never taken for a placeholder.
  return where.arg(line) + QStringLiteral(", ") + describe();
}

QString FindingLines(const std::vector<GameFinding>& findings, int most, int64_t leftOut) {
  QStringList lines;
  const int shown = std::min(int(findings.size()), most);
  for (int i = 0; i < shown; ++i) lines << QStringLiteral("\u2022 ") + findings[size_t(i)].text();
  // Adds those cut off here to those the caller had already dropped: 12 findings with most 10 and
  // leftOut 3 show 10 lines and "and 5 more".
  const int64_t more = int64_t(findings.size()) - shown + leftOut;
  if (more > 0) lines << QStringLiteral("and %1 more").arg(more);
  return lines.join(QLatin1Char('\n'));
}

// The level is not a parameter but follows from the kind, so a finding cannot carry a level that
// differs from its kind's.
Finding::Finding(FindingKind kind_, QString file_, int line_, QString what_)
    : kind(kind_), level(LevelOf(kind_)), file(std::move(file_)), line(line_),
      what(std::move(what_)) {}

QString Finding::text() const {
  const QString where = line > 0 ? file + QLatin1Char(':') + QString::number(line) : file;
  const QString level_ =
      level == Level::Error ? QStringLiteral("error") : QStringLiteral("warning");
  return where + QStringLiteral(": ") + level_ + QStringLiteral(": ") + what;
}

}  // namespace velk
