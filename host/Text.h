// The game's files are 8-bit text in the Windows-1252 code page. Everything
// read from them is kept as the file's bytes; text is decoded to Unicode only
// where it is shown or made into a file name.
#pragma once

#include <QString>

#include <string_view>

namespace velk::host {

// Decodes Windows-1252 bytes to Unicode.
QString FromGameText(std::string_view bytes);

}  // namespace velk::host
