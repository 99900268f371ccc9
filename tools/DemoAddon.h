// The demo's add-on: a small invented car as players download one, an
// archive to install into the demo game (velk-cli install, or a drop on
// VELK's window). Everything it writes is the same on every run.
//
//   "Kestrel Seven.zip"
//     Kestrel Seven/KESTREL7/        the car's folder: its car file, actor,
//                                    model and material
//     Kestrel Seven/KESTREL7CI/      its pictures: KESTREL7A.TIF and the
//                                    driver's face, tiny TIFFs
//     Kestrel Seven/Kestrel Seven.C2C   the car's list lines
#pragma once

#include "cars/CarRecord.h"
#include "files/Files.h"

#include <QString>

#include <string>

namespace velk::demo {

// The add-on's car, as its .C2C file holds it.
CarRecord AddonCar();
// The archive's file name, written beside the demo game's .C2C files.
QString AddonArchiveName();
// The bytes of the archive (a zip).
std::string AddonArchiveBytes();
// Writes the archive at path, replacing what is there.
host::FileStatus WriteDemoAddon(const QString& path);

}  // namespace velk::demo
