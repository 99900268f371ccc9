// Invented cars as the bytes of list files: the field lines of four cars,
// list files in the game's own loose style and in the style the tool
// writes. No widgets: the session tests and the window tests share them.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace velk::tests {

// The eleven field lines of each invented car, CR LF after each, as they
// stand in a list file, in words the game knows. Blanks at the ends, a TAB
// and a Windows-1252 letter must all come through byte for byte.
inline const std::string kFieldsA =
    "Anna Axe\r\nAxe\r\nAlpha Arrow\r\n3\r\n12000\r\nall\r\nalpha.txt\r\n  l8 a\r\n\tl9a\r\n"
    " l10a\r\nl11a \r\n";
inline const std::string kFieldsB =
    "Bo Bolt\r\nBolt\r\nBeta \xE9" "clair\r\n5\r\n30000\r\neagle\r\nbeta.txt\r\nl8b\r\nl9b\r\n"
    "l10b\r\nl11b\r\n";
inline const std::string kFieldsC =
    "Cy Crank\r\nCrank\r\nGamma Grinder \r\n1\r\n 800\r\nhawk\r\ngamma.txt\r\nl8c\r\nl9c\r\n"
    "l10c\r\nl11c\r\n";
inline const std::string kFieldsD =
    "Di Dent\r\nDent\r\nDelta Dozer\r\n4\r\n45000\r\nnever\r\ndelta.txt\r\nl8d\r\nl9d\r\n"
    "l10d\r\nl11d\r\n";

// The names the list boxes show for them.
inline const QString kNameA = QStringLiteral("Alpha Arrow");
inline const QString kNameB = QStringLiteral("Beta \u00E9clair");
inline const QString kNameC = QStringLiteral("Gamma Grinder ");
inline const QString kNameD = QStringLiteral("Delta Dozer");

// A list file in the game's own loose style: the count, a comment,
// one-blank headers, no separator lines and "END". A backup must keep these
// bytes; a rewrite would not.
inline std::string GameStyleList(const std::vector<std::string>& cars) {
  std::string out = std::to_string(cars.size()) + "\r\n; opponents of the invented league\r\n";
  for (size_t k = 0; k < cars.size(); ++k) {
    out += "// OPPONENT " + std::to_string(k) + "\r\n" + cars[k];
  }
  return out + "END\r\n";
}

// The list file the tool writes: the count, then per car the two-blank
// header, the fields and two " " lines; then "END".
inline std::string WrittenList(const std::vector<std::string>& cars) {
  std::string out = std::to_string(cars.size()) + "\r\n";
  for (size_t k = 0; k < cars.size(); ++k) {
    out += "// OPPONENT  " + std::to_string(k) + "\r\n" + cars[k] + " \r\n \r\n";
  }
  return out + "END\r\n";
}

// Cars A and C as the tool writes them, spelled out byte by byte.
inline const std::string kWrittenAAndC =
    "2\r\n"
    "// OPPONENT  0\r\n"
    "Anna Axe\r\nAxe\r\nAlpha Arrow\r\n3\r\n12000\r\nall\r\nalpha.txt\r\n  l8 a\r\n"
    "\tl9a\r\n l10a\r\nl11a \r\n"
    " \r\n \r\n"
    "// OPPONENT  1\r\n"
    "Cy Crank\r\nCrank\r\nGamma Grinder \r\n1\r\n 800\r\nhawk\r\ngamma.txt\r\nl8c\r\n"
    "l9c\r\nl10c\r\nl11c\r\n"
    " \r\n \r\n"
    "END\r\n";

}  // namespace velk::tests
