// The game's files are 8-bit text in the Windows-1252 code page. Everything
// read from them is kept as the file's bytes; text is decoded to Unicode only
// where it is shown or made into a file name.
#pragma once

#include <QString>

#include <string_view>

namespace velk::host {

// Decodes Windows-1252 bytes to Unicode.
QString FromGameText(std::string_view bytes);

// The text with its control characters written out, for a terminal: TAB,
// LF and CR as \t, \n and \r, the others as \xHH (\uHHHH beyond U+00FF),
// and the backslash as \\, so that no byte of a file can move the cursor,
// change colours or hide what follows, and what is shown reads back
// unambiguously.
QString EscapeControls(const QString& text);
// The same for a message of several lines that may hold texts escaped
// already: LF and the backslash stay as they are.
QString EscapeControlsInMessage(const QString& text);

}  // namespace velk::host
