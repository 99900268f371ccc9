// Text typed by the player (Unicode, from the terminal's UTF-8) turned into
// the bytes of the game's files: the inverse of host::FromGameText, so that a
// name given on a command line can be compared with the names in the lists.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace velk {

// The Windows-1252 bytes of text: each character becomes the byte that
// host::FromGameText decodes to it. Empty (no value) when a character has no
// such byte (a Chinese letter, an emoji, U+FFFD), so that no name is
// silently changed. FromGameText(*ToGameText(t)) == t whenever it succeeds.
std::optional<std::string> ToGameText(const QString& text);

}  // namespace velk
