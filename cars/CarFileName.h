// Whether a car's name can name its car file. Car names come from files
// that players pass around, so a name is checked before it becomes part of
// a path: a car file is only ever written inside the game's data directory.
#pragma once

#include <QString>

#include <string_view>

namespace velk {

// The longest file name the file system takes, in its (UTF-8) bytes.
inline constexpr int kMaxFileNameBytes = 255;

// False when TidyName(carName) holds '/', '\', one of : * ? " < > |, or a
// control character, when it is "." or "..", when it with ".C2C" makes a
// file name longer than kMaxFileNameBytes, or when it is a device name that
// Windows reserves (IsReservedDeviceName). An empty tidied name is allowed:
// its car file is ".C2C".
bool CanBeCarFileName(std::string_view carName);

// True when a file name (decoded, any extension) names a Windows device:
// CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 and COM or LPT followed by one of
// the superscript digits 1, 2, 3, in any letter case. The part before the
// first '.' is tested, less trailing blanks and dots ("con.txt", "CON ",
// "Com1.x" are devices).
bool IsReservedDeviceName(const QString& fileName);

// True when a file name or path ends in ".C2C", in any letter case: a car
// file, to the imports and the check.
inline bool IsCarFileName(const QString& name) {
  return name.endsWith(QLatin1String(".C2C"), Qt::CaseInsensitive);
}

}  // namespace velk
