/*
 * Puts three views of the game on the command's output: the cars of the lists, the findings of the
 * data check, and the saved games with the cars they refer to. Each command opens the session
 * through CommandRun first and stops with kFailed when that does not succeed. The listing then
 * builds either text or JSON, while the other two write their lines and set a JSON document in the
 * same pass. For the saves, the installed list is first turned into the cars as the game holds
 * them, because a save names cars by place in that list alone.
 */
#include "cli/ReadingCommands.h"

#include "cars/CarJson.h"
#include "cli/Commands.h"
#include "files/Text.h"
#include "game/GameCheck.h"
#include "game/SavesChange.h"

namespace velk::cli {
namespace {

// A place of a save, by the car the list holds there.
struct PlaceShown {
  QString text;  // 7 "Car 7", 25 (past the end of the list of 20 cars)
  // The keys are the same whether or not the place has a car; car is null when it has none.
  QJsonObject json;
};

// Places count from 0. With 20 cars, 19 is the last one shown by name, 20 gives "20 (past the end
// of the list of 20 cars)" and -1 gives "-1 (no place of the list of 20 cars)".
PlaceShown ShowPlace(int32_t place, const std::vector<CarRecord>& cars) {
  PlaceShown shown;
  shown.json.insert(QStringLiteral("place"), place);
  if (place >= 0 && size_t(place) < cars.size()) {
    const std::string& name = cars[size_t(place)].CarName;
    shown.text = QString::number(place) + QLatin1Char(' ') + Quoted(name);
    shown.json.insert(QStringLiteral("car"), host::FromGameText(name));
    shown.json.insert(QStringLiteral("pastEnd"), false);
    return shown;
  }
  shown.text = QStringLiteral("%1 (%2 the list of %3 cars)")
                   .arg(place)
                   .arg(place < 0 ? QStringLiteral("no place of") : QStringLiteral("past the end of"))
                   .arg(cars.size());
  shown.json.insert(QStringLiteral("car"), QJsonValue());
  // A negative place has no car either but is not past the end, so a null car with pastEnd false
  // means a place below 0.
  shown.json.insert(QStringLiteral("pastEnd"), place >= 0);
  return shown;
}

// One save's lines, and its JSON object; outOfStep says why, when it is.
QJsonObject ShowSave(QTextStream& out, const SaveRecord& r, int index,
                     const std::vector<CarRecord>& cars, const QString& outOfStep) {
  // A value other than 0 and 1 is printed as its number, so an unusual save stays visible instead
  // of passing for yes or no; the JSON carries the number in each case.
  const QString completed = r.completed == 0   ? QStringLiteral("no")
                            : r.completed == 1 ? QStringLiteral("yes")
                                               : QString::number(r.completed);
  out << index + 1 << "  " << Quoted(r.player) << "  " << Shown(r.date) << ' ' << Shown(r.time)
      << "  credits " << r.credits << "  completed: " << completed << '\n';
  const PlaceShown driven = ShowPlace(r.driven, cars);
  out << "   drives " << driven.text << '\n';
  QStringList owned;
  QJsonArray ownedJson;
  for (int32_t place : r.owned) {
    const PlaceShown shown = ShowPlace(place, cars);
    owned << shown.text;
    ownedJson.append(shown.json);
  }
  out << "   owns " << (owned.isEmpty() ? QStringLiteral("no car") : owned.join(QStringLiteral(", ")))
      << '\n';
  if (!outOfStep.isEmpty()) out << "   out of step: " << outOfStep << '\n';
  // The record number counts from 1, as on the printed line, while the places inside the record
  // count from 0.
  return QJsonObject{{QStringLiteral("record"), index + 1},
                     {QStringLiteral("player"), host::FromGameText(r.player)},
                     {QStringLiteral("date"), host::FromGameText(r.date)},
                     {QStringLiteral("time"), host::FromGameText(r.time)},
                     {QStringLiteral("credits"), r.credits},
                     {QStringLiteral("completed"), r.completed},
                     {QStringLiteral("driven"), driven.json},
                     {QStringLiteral("drivenFileName"), host::FromGameText(r.carFileName)},
                     {QStringLiteral("owned"), ownedJson},
                     {QStringLiteral("inStep"), outOfStep.isEmpty()}};
}

}  // namespace

int RunList(CommandRun& run) {
  if (!run.Open()) return kFailed;
  const Request& request = run.request();
  Game& game = run.game();
  QTextStream& out = run.out();
  std::vector<Side> sides{Side::Installed, Side::Available};
  if (request.side) sides = {*request.side};
  // --match: the cars whose decoded name holds the text.
  const auto shown = [&](CarView car) {
    // The comparison is made on decoded text, since the stored name is in the game's own encoding.
    // An empty match lets each car through, so callers need no case of their own for it.
    return request.match.isEmpty() ||
           host::FromGameText(car.CarName).contains(request.match, Qt::CaseInsensitive);
  };
  const auto toJson = [&](const CarStore& store) {
    // Cars that do not match leave no gap, so with --match a position in this array is not the
    // car's index in its list.
    QJsonArray cars;
    for (int i = 0; i < store.count(); ++i) {
      if (shown(store.slot(i))) cars.append(CarToJson(store.slot(i)));
    }
    return cars;
  };
  if (request.json) {
    QJsonDocument doc;
    // The shape depends on whether a side was named, not on what matched: one side gives an array
    // even when it is empty, no side gives an object with both keys.
    if (request.side) {
      doc.setArray(toJson(game.Store(*request.side)));
    } else {
      QJsonObject both;
      both.insert(QStringLiteral("installed"), toJson(game.Store(Side::Installed)));
      both.insert(QStringLiteral("available"), toJson(game.Store(Side::Available)));
      doc.setObject(both);
    }
    run.SetJson(doc);
    return kDone;
  }
  for (const Side side : sides) {
    const CarStore& store = game.Store(side);
    if (request.match.isEmpty()) {
      out << ListName(side) << ": " << store.count() << (store.count() == 1 ? " car\n" : " cars\n");
    } else {
      int matching = 0;
      // Each bool adds 0 or 1. The matches are counted in a pass of their own because the heading
      // with the count comes before the cars.
      for (int i = 0; i < store.count(); ++i) matching += shown(store.slot(i));
      out << ListName(side) << ": " << matching << " of " << store.count()
          << (store.count() == 1 ? " car" : " cars") << " match \"" << request.match << "\"\n";
    }
    for (int i = 0; i < store.count(); ++i) {
      const CarView car = store.slot(i);
      if (!shown(car)) continue;
      // The index is the slot in the whole list, not a count of the matches: if only slots 3 and 9
      // match, the lines begin with 3 and 9.
      out << i << ": " << Shown(car.CarName) << '\n';
      for (int f = 0; f < CarRecord::kFieldCount; ++f) {
        out << "    " << kCarFieldNames[f] << ": " << Shown(car.field(f)) << '\n';
      }
    }
  }
  return kDone;
}

int RunCheck(CommandRun& run) {
  if (!run.Open()) return kFailed;
  QTextStream& out = run.out();
  const CheckReport report = CheckGame(run.game().GameDir());
  for (const Finding& finding : report.findings) {
    out << host::EscapeControlsInMessage(finding.text()) << '\n';
  }
  // The report can hold fewer findings than it met; the number left out is told here and as
  // notShown in the JSON, so a shortened list is not taken for a full one.
  if (report.leftOut() > 0) out << MoreFindings(report.leftOut()) << '\n';
  const int errors = report.errors();
  const int warnings = report.warnings();
  out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
      << (warnings == 1 ? " warning\n" : " warnings\n");
  run.SetJson(
      QJsonDocument(QJsonObject{{QStringLiteral("findings"), FindingsToJson(report.findings)},
                                {QStringLiteral("notShown"), double(report.leftOut())},
                                {QStringLiteral("errors"), errors},
                                {QStringLiteral("warnings"), warnings}}));
  // Warnings alone leave the command successful; a script sees a failure only when there is at
  // least one error.
  return errors > 0 ? kFailed : kDone;
}

int RunSaves(CommandRun& run) {
  if (!run.Open()) return kFailed;
  Game& game = run.game();
  QTextStream& out = run.out();
  const SavesReading saves = ReadSavesFile(game.GameDir());
  const QString file = run.InGame(saves.path);
  // Only a file that exists and cannot be followed fails. A game without one goes on with no
  // records and ends in kDone with an empty saves array.
  if (saves.exists && !saves.followable()) return run.Fail(saves.problem());
  // Right after loading, the Installed store holds the file's bytes as read.
  const std::vector<CarRecord> cars = CarsAsGameHolds(game.Store(Side::Installed).text());
  // The list is planned against itself, so no car moves and an OutOfStep finding tells how a save
  // stands now, not what a change would do to it. Only the findings of the plan are used here.
  const SavesPlan same = PlanSavesUpdate(saves, cars, cars);
  // One entry per record at the same index; an empty one means the save is in step. When several
  // OutOfStep findings name one record, the last is the one shown.
  std::vector<QString> outOfStep(saves.records.size());
  for (const SaveFinding& f : same.findings) {
    if (f.kind == SaveFindingKind::OutOfStep) outOfStep[size_t(f.record)] = f.what;
  }
  const size_t n = saves.records.size();
  if (!saves.exists) {
    out << "no saved games: " << file << " does not exist\n";
  } else {
    out << file << ": " << n << (n == 1 ? " save" : " saves") << ", places in data/opponent.txt\n";
  }
  QJsonArray list;
  for (size_t i = 0; i < n; ++i) {
    list.append(ShowSave(out, saves.records[i], int(i), cars, outOfStep[i]));
  }
  run.SetJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), file},
                                        {QStringLiteral("exists"), saves.exists},
                                        {QStringLiteral("saves"), list}}));
  return kDone;
}

}  // namespace velk::cli
