#include "cli/ReadingCommands.h"

#include "cars/CarJson.h"
#include "cli/Commands.h"
#include "files/Text.h"
#include "game/GameCheck.h"

namespace velk::cli {

int RunList(CommandRun& run) {
  if (!run.Open()) return kFailed;
  const Request& request = run.request();
  Game& game = run.game();
  QTextStream& out = run.out();
  std::vector<Side> sides{Side::Installed, Side::Available};
  if (request.side) sides = {*request.side};
  // --match: the cars whose decoded name holds the text.
  const auto shown = [&](CarView car) {
    return request.match.isEmpty() ||
           host::FromGameText(car.CarName).contains(request.match, Qt::CaseInsensitive);
  };
  const auto toJson = [&](const CarStore& store) {
    QJsonArray cars;
    for (int i = 0; i < store.count(); ++i) {
      if (shown(store.slot(i))) cars.append(CarToJson(store.slot(i)));
    }
    return cars;
  };
  if (request.json) {
    QJsonDocument doc;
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
      for (int i = 0; i < store.count(); ++i) matching += shown(store.slot(i));
      out << ListName(side) << ": " << matching << " of " << store.count()
          << (store.count() == 1 ? " car" : " cars") << " match \"" << request.match << "\"\n";
    }
    for (int i = 0; i < store.count(); ++i) {
      const CarView car = store.slot(i);
      if (!shown(car)) continue;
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
  const int errors = report.errors();
  const int warnings = report.warnings();
  out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
      << (warnings == 1 ? " warning\n" : " warnings\n");
  run.SetJson(
      QJsonDocument(QJsonObject{{QStringLiteral("findings"), FindingsToJson(report.findings)},
                                {QStringLiteral("errors"), errors},
                                {QStringLiteral("warnings"), warnings}}));
  return errors > 0 ? kFailed : kDone;
}

}  // namespace velk::cli
