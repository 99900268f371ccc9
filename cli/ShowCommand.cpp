/*
 * Resolves the names of the request to cars in the two lists, then reports on each car as text and
 * as JSON. All names are resolved before any car is printed, so a name without a match ends the
 * command with no partial report. The car file index is refreshed and the races are read once,
 * ahead of the loop, and each car's files and pictures are looked up once and handed to both the
 * printer and the JSON builder, which keeps the two forms in agreement. Text output escapes
 * control characters, while the JSON builders pass the strings on unescaped.
 */
#include "cli/ShowCommand.h"

#include "cars/CarJson.h"
#include "cars/CarQuery.h"
#include "cars/GameTextEncoding.h"
#include "cli/Commands.h"
#include "files/Text.h"
#include "game/CarFilesCheck.h"
#include "game/Races.h"

#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velk::cli {
namespace {

// A car shown: its list and its index there.
struct ShownCar {
  Side side = Side::Installed;
  // Counted from 0 within side. For Side::Installed it is also the place by which the races name
  // the car.
  int index = 0;
};

// The cars the names give, Cars Installed's before Cars Available's for
// each name, each car once; false with the failure told when a name
// matches none.
bool FindShown(CommandRun& run, std::vector<ShownCar>& shown) {
  // The first name without a match ends the search. Cars found for earlier names are still in
  // shown then, so a caller must not use it after false.
  for (const QString& name : run.request().arguments) {
    // Composing first lets a letter typed as a base and a combining mark match the single
    // character: e followed by U+0301 becomes U+00E9 before the conversion. No bytes come back for
    // a name that cannot be written in the game's encoding.
    const std::optional<std::string> bytes =
        ToGameText(name.normalized(QString::NormalizationForm_C));
    bool any = false;
    for (const Side side : {Side::Installed, Side::Available}) {
      // Without bytes nothing can match, so any stays false and the name gets the same failure as
      // an unknown one.
      if (!bytes) break;
      for (const int index : FindCarsByName(run.game().Store(side), *bytes)) {
        // Set before the test for a repeat: a name whose cars were all added by an earlier name
        // adds nothing but still counts as matched, so giving the same name twice is no failure.
        any = true;
        bool seen = false;
        // List and index together identify a car, so index 3 of one list and index 3 of the other
        // are both kept, even under the same name.
        for (const ShownCar& car : shown) seen = seen || (car.side == side && car.index == index);
        if (!seen) shown.push_back(ShownCar{side, index});
      }
    }
    if (!any) {
      run.Fail(QStringLiteral("no car \"%1\" in either list; nothing shown")
                   .arg(host::EscapeControls(name)));
      return false;
    }
  }
  return true;
}

QString RoleName(CarFileFound::Role role) {
  switch (role) {
    case CarFileFound::Role::CarFile:
      return QStringLiteral("car file");
    case CarFileFound::Role::Actor:
      return QStringLiteral("actor");
    case CarFileFound::Role::Model:
      return QStringLiteral("model");
    case CarFileFound::Role::Material:
      return QStringLiteral("material");
  }
  // Reached only for a value that is none of the roles above. The switch has no default, so
  // compilers that check enum switches can point out a role added later.
  return QString();
}

// "data/cars/IRONCLAD/IRONCLAD.ACT", "IRONCLAD.DAT in data/cars/IRONCLAD.TWT".
QString FoundAt(const CarFileFound& file) {
  return file.inPack ? QStringLiteral("%1 in %2").arg(file.name, file.path) : file.path;
}

QString PictureAt(const CarPicture& picture) {
  // The picture's name is in the game's encoding and is decoded here, whereas a CarFileFound
  // carries a name that is ready to show.
  const QString name = host::FromGameText(picture.name);
  return picture.inPack ? QStringLiteral("%1 in %2").arg(name, picture.path) : picture.path;
}

// path relative to the game directory when it lies in it.
QString InGame(const QString& gameDir, const QString& path) {
  // Exactly the text of gameDir is cut off, so the result starts without a slash only if gameDir
  // ends with one. A path that does not begin with it comes back whole.
  return path.startsWith(gameDir) ? path.mid(gameDir.size()) : path;
}

// The races naming place, as "Quarry Quarrel" (data/races.txt:13).
QStringList RacesNaming(const QString& gameDir, const RacesReading& races, int place) {
  // Keeps the order of the reading and does not merge repeats: a race that names the place on two
  // lines gives two entries, each with its own line number.
  QStringList out;
  for (const RacePlace& p : races.places) {
    if (p.place != place) continue;
    out << QStringLiteral("%1 (%2:%3)%4")
               .arg(Quoted(p.race), host::EscapeControls(InGame(gameDir, races.path)))
               .arg(p.line)
               .arg(p.target ? QStringLiteral(" as a car to waste") : QString());
  }
  return out;
}

// The files found, the car file first, then the actor, models, materials.
std::vector<CarFileFound> InRoleOrder(std::vector<CarFileFound> found) {
  // Roles compare by enumerator value, so the order in the enum decides the order of the output.
  // Names within a role sort without regard to case, and the stable sort keeps names that compare
  // equal in the order found. The list is taken by value, which leaves the caller's look as it
  // was.
  std::stable_sort(found.begin(), found.end(), [](const CarFileFound& a, const CarFileFound& b) {
    return a.role != b.role ? a.role < b.role : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  return found;
}

void PrintFiles(QTextStream& out, const CarFilesLook& look) {
  out << "  files the game finds:" << (look.found.empty() ? " none\n" : "\n");
  for (const CarFileFound& file : InRoleOrder(look.found)) {
    out << "    " << host::EscapeControls(FoundAt(file)) << " (" << RoleName(file.role) << ")\n";
  }
  // Problems of both levels are listed here, each with its level in front, so "none" means there
  // was not even a warning.
  out << "  files the game would miss:" << (look.problems.empty() ? " none\n" : "\n");
  for (const CarFileProblem& p : look.problems) {
    out << "    " << (p.isError() ? "error: " : "warning: ")
        << host::EscapeControlsInMessage(p.what) << '\n';
  }
}

void PrintCar(CommandRun& run, const ShownCar& shown, const CarFilesLook& look,
              const std::vector<CarPicture>& pictures, const RacesReading& races) {
  QTextStream& out = run.out();
  const CarView car = run.game().Car(shown.side, shown.index);
  out << Quoted(std::string(car.CarName)) << " in " << ListName(shown.side) << '\n';
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    out << "    " << kCarFieldNames[f] << ": " << Shown(car.field(f)) << '\n';
  }
  if (shown.side == Side::Installed) {
    out << "  place " << shown.index << " of data/opponent.txt (counted from 0)"
        << (shown.index == 0 ? ": the car every new game starts with\n" : "\n");
    // Races that could not be read are told as not known with the reason, since "none" would
    // wrongly say that no race names the car.
    if (races.unreadable) {
      out << "  races naming it: not known ("
          << host::EscapeControls(InGame(run.game().GameDir(), races.path)) << ": "
          << host::EscapeControlsInMessage(races.unreadable->what) << ")\n";
    } else {
      const QStringList naming = RacesNaming(run.game().GameDir(), races, shown.index);
      out << "  races naming it: "
          << (naming.isEmpty() ? QStringLiteral("none") : naming.join(QStringLiteral(", ")))
          << '\n';
    }
  } else {
    out << "  no place: the game races only the cars of " << ListName(Side::Installed) << '\n';
  }
  PrintFiles(out, look);
  out << "  pictures: " << PicturesLine(pictures) << '\n';
}

QJsonObject FilesToJson(const CarFilesLook& look) {
  QJsonArray found;
  for (const CarFileFound& file : InRoleOrder(look.found)) {
    found.append(QJsonObject{{QStringLiteral("name"), file.name},
                             {QStringLiteral("role"), RoleName(file.role)},
                             {QStringLiteral("path"), file.path},
                             {QStringLiteral("inPack"), file.inPack}});
  }
  QJsonArray missing;
  for (const CarFileProblem& p : look.problems) {
    missing.append(QJsonObject{
        {QStringLiteral("level"), p.isError() ? QStringLiteral("error") : QStringLiteral("warning")},
        {QStringLiteral("path"), p.path},
        {QStringLiteral("what"), p.what}});
  }
  // An empty path in the look stands for no pack or no folder and becomes null, so readers of the
  // JSON need not test for an empty string.
  const auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
  return QJsonObject{{QStringLiteral("pack"), orNull(look.packPath)},
                     {QStringLiteral("folder"), orNull(look.folderPath)},
                     {QStringLiteral("found"), found},
                     {QStringLiteral("missing"), missing},
                     {QStringLiteral("racable"), look.racable()}};
}

QJsonObject CarToShowJson(CommandRun& run, const ShownCar& shown, const CarFilesLook& look,
                          const std::vector<CarPicture>& pictures, const RacesReading& races) {
  const CarView car = run.game().Car(shown.side, shown.index);
  QJsonArray naming;
  const bool installed = shown.side == Side::Installed;
  for (const RacePlace& p : races.places) {
    // Races name places of the installed list only. Without the test on installed, a car at index
    // 3 of Cars Available would be given the races of the installed car at place 3.
    if (!installed || p.place != shown.index) continue;
    naming.append(QJsonObject{{QStringLiteral("race"), host::FromGameText(p.race)},
                              {QStringLiteral("file"), InGame(run.game().GameDir(), races.path)},
                              {QStringLiteral("line"), qint64(p.line)},
                              {QStringLiteral("target"), p.target}});
  }
  // The value of races has three cases: null when an installed car's races could not be read, an
  // empty array when no race names it or the car is not installed, otherwise the races. place is
  // null for a car that is not installed, while index is set for both lists.
  return QJsonObject{
      {QStringLiteral("car"), host::FromGameText(car.CarName)},
      {QStringLiteral("list"), ListKey(shown.side)},
      {QStringLiteral("index"), shown.index},
      {QStringLiteral("place"), installed ? QJsonValue(shown.index) : QJsonValue()},
      {QStringLiteral("fields"), CarToJson(car)},
      {QStringLiteral("races"), installed && races.unreadable ? QJsonValue() : QJsonValue(naming)},
      {QStringLiteral("files"), FilesToJson(look)},
      {QStringLiteral("pictures"), PicturesToJson(pictures)}};
}

}  // namespace

// Both halves are printed even when one is empty, and each keeps the order of pictures. With A
// found and B and C not, the result is "found A; missing B, C".
QString PicturesLine(const std::vector<CarPicture>& pictures) {
  QStringList found, missing;
  for (const CarPicture& picture : pictures) {
    const QString name = host::EscapeControls(host::FromGameText(picture.name)) +
                         (picture.face ? QStringLiteral(" (face)") : QString());
    (picture.found ? found : missing) << name;
  }
  const auto listed = [](const QStringList& names) {
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
  };
  return QStringLiteral("found %1; missing %2").arg(listed(found), listed(missing));
}

// Found and missing pictures stay in one array in the order given, told apart by found. The path
// is asked for only when the picture was found.
QJsonArray PicturesToJson(const std::vector<CarPicture>& pictures) {
  QJsonArray out;
  for (const CarPicture& picture : pictures) {
    out.append(QJsonObject{
        {QStringLiteral("name"), host::FromGameText(picture.name)},
        {QStringLiteral("face"), picture.face},
        {QStringLiteral("found"), picture.found},
        {QStringLiteral("path"), picture.found ? QJsonValue(PictureAt(picture)) : QJsonValue()}});
  }
  return out;
}

int RunShow(CommandRun& run) {
  if (!run.Open()) return kFailed;
  std::vector<ShownCar> shown;
  if (!FindShown(run, shown)) return kFailed;
  Game& game = run.game();
  CarFilesIndex& index = game.CarFiles();
  // Comes before the first lookup, so that all cars of this run are judged from the same refreshed
  // index.
  index.Refresh();
  const RacesReading races = ReadRacesAsTheGameReads(game.GameDir());
  QJsonArray cars;
  for (size_t i = 0; i < shown.size(); ++i) {
    const CarView car = game.Car(shown[i].side, shown[i].index);
    const CarFilesLook look = index.Look(car.FileName);
    // The pictures depend on the driver's short name as well as on the file name, so two cars that
    // share a FileName can still differ here.
    const std::vector<CarPicture> pictures = index.Pictures(car.FileName, car.ShortDriverName);
    if (i > 0) run.out() << '\n';
    PrintCar(run, shown[i], look, pictures, races);
    cars.append(CarToShowJson(run, shown[i], look, pictures, races));
  }
  // An array even for a single car. Missing files or pictures do not make the command fail; they
  // are part of what it reports.
  run.SetJson(QJsonDocument(cars));
  return kDone;
}

}  // namespace velk::cli
