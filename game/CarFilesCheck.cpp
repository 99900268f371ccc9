/*
 * Turns what CarFilesIndex and ReadDataArchive see on disk into findings and short messages. The
 * cars' findings come from PlacedCarFindings and the archive's from DataArchiveFindings, whether
 * they are gathered before a write or for the data check, so both report the same problems in the
 * same words. The data check also puts a path on each finding, while the findings before a write
 * name the file in their text alone. ReadRacesAsTheGameReads picks the race list by the same
 * archive reading, and the last two functions word a look's errors for one line.
 */
#include "game/CarFilesCheck.h"

#include "cars/OpponentListFile.h"
#include "files/Files.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <utility>

namespace velk {
namespace {

// A finding of a car's files and the file it names, relative to the game
// directory.
struct PlacedFinding {
  GameFinding finding;
  QString path;
};

// Walks the first count slots in list order, stopping at the end of the store if count is larger.
// Two cars that share a FileName each get the findings, under their own name and place.
std::vector<PlacedFinding> PlacedCarFindings(CarFilesIndex& index, const CarStore& cars,
                                             int count) {
  std::vector<PlacedFinding> out;
  for (int i = 0; i < count && i < cars.count(); ++i) {
    const CarView car = cars.slot(i);
    // The reference holds until the index is refreshed, so nothing inside this loop may call
    // Refresh.
    const CarFilesLook& look = index.Look(car.FileName);
    for (const CarFileProblem& problem : look.problems) {
      const std::optional<FindingKind> kind = FindingKindOf(problem.kind);
      if (!kind) continue;
      GameFinding f = MakeGameFinding(*kind, 0, problem.what);
      f.car = std::string(car.CarName);
      // Counted from 1 because GameFinding::describe takes 0 as no place; it falls back on this
      // number when the car's name is empty.
      f.carNumber = i + 1;
      out.push_back(PlacedFinding{std::move(f), problem.path});
    }
  }
  return out;
}

// The archive as the player finds it in the game folder: "data.twt".
QString ArchiveName(const DataArchiveReading& archive) {
  return QFileInfo(archive.path).fileName();
}

}  // namespace

std::optional<FindingKind> FindingKindOf(CarFileProblemKind kind) {
  switch (kind) {
    case CarFileProblemKind::FileNameTooShort:
      return std::nullopt;
    case CarFileProblemKind::NoFolderOrPack:
      return FindingKind::CarFilesNoFolder;
    case CarFileProblemKind::CarFileMissing:
      return FindingKind::CarFilesNoCarFile;
    case CarFileProblemKind::ActorMissing:
      return FindingKind::CarFilesNoActor;
    case CarFileProblemKind::NoModel:
      return FindingKind::CarFilesNoModel;
    case CarFileProblemKind::NameLineDiffers:
      return FindingKind::CarFilesNameLine;
    case CarFileProblemKind::NoMaterial:
      return FindingKind::CarFilesNoMaterial;
    case CarFileProblemKind::CannotTell:
      return FindingKind::CarFilesCannotTell;
  }
  // The switch has no default, so a compiler can warn when a new kind is not handled; this line
  // answers for a value outside the enumeration.
  return std::nullopt;
}

std::vector<GameFinding> DataArchiveFindings(const DataArchiveReading& archive) {
  std::vector<GameFinding> out;
  if (!archive.exists()) return out;
  const QString name = ArchiveName(archive);
  // Without a table nothing is known of either list, so this finding stands alone. A readable
  // archive can give both findings below, the error first.
  if (archive.cannotTell()) {
    out.push_back(MakeGameFinding(
        FindingKind::ArchiveUnreadable, 0,
        QStringLiteral("VELK cannot read the game's archive %1 (%2): the game may read the "
                       "archive's own OPPONENT.TXT and RACES.TXT and ignore data/opponent.txt "
                       "and data/races.txt; move %1 aside (rename it to DATA.OLD) to be sure")
            .arg(name, archive.problem)));
    return out;
  }
  if (archive.hidesOpponentList()) {
    out.push_back(MakeGameFinding(
        FindingKind::ArchiveHoldsList, 0,
        QStringLiteral("the game reads %1's copy of OPPONENT.TXT and ignores data/opponent.txt, "
                       "so it races none of the cars of \"Cars Installed\": move %1 aside "
                       "(rename it to DATA.OLD; VELK offers to when it starts)")
            .arg(name)));
  }
  if (archive.hidesRaces()) {
    out.push_back(MakeGameFinding(
        FindingKind::ArchiveHoldsRaces, 0,
        QStringLiteral("the game reads %1's copy of RACES.TXT and ignores data/races.txt: the "
                       "places its races name are checked against that copy")
            .arg(name)));
  }
  return out;
}

void AddArchiveFindingsBeforeWrite(const QString& gameDir, KeptFindings<GameFinding>& out) {
  // The reading is gone once the vector is made, but the findings hold their own text and can be
  // moved out.
  for (GameFinding& f : DataArchiveFindings(ReadDataArchive(gameDir))) out.Add(std::move(f));
}

void AddCarFilesFindingsBeforeWrite(const QString& gameDir, const CarStore& installed, int count,
                                    CarFilesIndex* index, KeptFindings<GameFinding>& out) {
  // Declared outside the branch so that an index made here outlives the loop that uses it through
  // the raw pointer.
  std::unique_ptr<CarFilesIndex> own;
  if (index) {
    // Without this the index would answer from looks it kept, and files added or removed since
    // then would go unnoticed. A new index has kept nothing and needs no refresh.
    index->Refresh();
  } else {
    own = std::make_unique<CarFilesIndex>(gameDir);
    index = own.get();
  }
  for (PlacedFinding& placed : PlacedCarFindings(*index, installed, count)) {
    out.Add(std::move(placed.finding));
  }
}

void CheckCarsCanRace(const QString& gameDir, KeptFindings<Finding>& out) {
  const DataArchiveReading archive = ReadDataArchive(gameDir);
  for (const GameFinding& f : DataArchiveFindings(archive)) {
    out.Add(Finding(f.kind, archive.path, 0, f.what));
  }
  const QString listPath = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
  auto cars = std::make_unique<CarStore>();
  const ListReadReport read = ReadOpponentList(listPath, *cars, ListVariant::Installed);
  // The archive's findings are already in out at this point, so they are reported even when the
  // list cannot be read.
  if (read.error || read.tooLarge || read.longLine) return;
  CarFilesIndex index(gameDir);
  for (const PlacedFinding& placed : PlacedCarFindings(index, *cars, cars->count())) {
    // The path is relative and gameDir ends in a separator, so the two simply join. A Finding has
    // no field for the car, hence describe(), which puts the car's name or place in the text.
    out.Add(Finding(placed.finding.kind, gameDir + placed.path, 0, placed.finding.describe()));
  }
}

RacesReading ReadRacesAsTheGameReads(const QString& gameDir) {
  const DataArchiveReading archive = ReadDataArchive(gameDir);
  // Also taken when the archive is there but its table could not be read: hidesRaces() needs a
  // readable one, so the loose file is read then.
  if (!archive.hidesRaces()) return ReadRacesFile(gameDir);
  RacesReading races;
  if (archive.racesBytes) {
    races = ReadRaces(*archive.racesBytes);
  } else {
    // The archive lists a copy but its bytes are not there, so the reason kept in racesProblem
    // becomes the finding that marks the races unreadable.
    GameFinding f = MakeGameFinding(FindingKind::RacesUnreadable, 0, archive.racesProblem);
    f.file = GameFindingFile::Races;
    races.unreadable = f;
  }
  // Set for both branches: a copy that could not be read still exists, and is not the same as
  // having no race list.
  races.exists = true;
  races.path = archive.path + QLatin1Char('/') + QString::fromLatin1(archive.races);
  return races;
}

// ---- in brief ----------------------------------------------------------------------

QString MissingInBrief(const CarFileProblem& problem) {
  switch (problem.kind) {
    case CarFileProblemKind::FileNameTooShort:
      return QStringLiteral("its FileName is shorter than 5 characters, so its files cannot be "
                            "found");
    case CarFileProblemKind::NoFolderOrPack: {
      QString pack = problem.path;
      // The folder's path ends in a slash and the pack lies beside the folder: "data/cars/RAM/"
      // becomes "data/cars/RAM", and the text adds ".TWT".
      if (pack.endsWith(QLatin1Char('/'))) pack.chop(1);
      return QStringLiteral("its folder %1 (or its pack %2.TWT) is missing").arg(problem.path, pack);
    }
    case CarFileProblemKind::CarFileMissing:
    case CarFileProblemKind::ActorMissing:
      return QStringLiteral("%1 is missing").arg(problem.path);
    case CarFileProblemKind::NoModel:
      return QStringLiteral("its model (a .DAT file in %1) is missing").arg(problem.path);
    case CarFileProblemKind::NameLineDiffers:
      return QStringLiteral("its car file (%1) does not name the car").arg(problem.path);
    case CarFileProblemKind::NoMaterial:
    case CarFileProblemKind::CannotTell:
      return QString();
  }
  return QString();
}

QString CannotRaceBrief(const CarFilesLook& look) {
  QStringList parts;
  for (const CarFileProblem& problem : look.problems) {
    // Warnings are left out here because their brief text is empty and would leave a stray "; " in
    // the joined line.
    if (problem.isError()) parts << MissingInBrief(problem);
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace velk
