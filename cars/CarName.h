// Car names: the tidy form used for car file names and the key that decides
// whether two cars are the same car.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// Leaves out every TAB, then removes the blanks (code 32 only) at both ends.
// Any length.
std::string TidyName(std::string_view text);

// TidyName in upper case (the Windows-1252 letters, accented ones included).
// Two cars are the same car when their keys are equal byte for byte.
std::string CarKey(std::string_view name);

// The Windows-1252 upper case of one byte.
char UpperGameChar(char c);

}  // namespace velk
