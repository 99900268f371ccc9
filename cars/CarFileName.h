// Whether a car's name can name its car file. Car names come from files
// that players pass around, so a name is checked before it becomes part of
// a path: a car file is only ever written inside the game's data directory.
#pragma once

#include <string_view>

namespace velk {

// The longest file name the file system takes, in its (UTF-8) bytes.
inline constexpr int kMaxFileNameBytes = 255;

// False when TidyName(carName) holds '/', '\', one of : * ? " < > |, or a
// control character, when it is "." or "..", or when it with ".C2C" makes a
// file name longer than kMaxFileNameBytes. An empty tidied name is allowed:
// its car file is ".C2C".
bool CanBeCarFileName(std::string_view carName);

}  // namespace velk
