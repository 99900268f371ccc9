// velk-cli show: a car as the game meets it (its fields, its place, the
// races naming its place, its own files and its pictures); and the lines
// of a car's pictures that check --verbose prints too.
#pragma once

#include "cli/CommandRun.h"
#include "game/CarFiles.h"

#include <QJsonArray>
#include <QString>

#include <vector>

namespace velk::cli {

// show: each car a NAME matches, in either list, Cars Installed first: its
// eleven fields, its place in the game's list (none for a car of Cars
// Available), the races naming that place, the files the game finds and
// those it would miss, and its pictures found and missing. kFailed, with
// nothing shown, when a NAME matches no car. With --json an array of cars.
int RunShow(CommandRun& run);

// "found IRONCLADA.TIF, DITA64.TIF (face); missing IRONCLADB.TIF, ...",
// "found none; missing ...", "... missing none".
QString PicturesLine(const std::vector<CarPicture>& pictures);

// The pictures as JSON: an array of objects with name, face, found and
// path (null when not found).
QJsonArray PicturesToJson(const std::vector<CarPicture>& pictures);

}  // namespace velk::cli
