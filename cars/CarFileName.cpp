/*
 * Decides whether a car's name may become a file name, testing the tidied and decoded form with
 * the extension added where that matters.
 */
#include "cars/CarFileName.h"

#include "cars/CarName.h"
#include "files/Text.h"

#include <QString>

namespace velk {

bool IsReservedDeviceName(const QString& fileName) {
  // Only the text before the first dot counts: "con.x.C2C" gives "con".
  QString base = fileName.section(QLatin1Char('.'), 0, 0);
  while (base.endsWith(QLatin1Char(' ')) || base.endsWith(QLatin1Char('.'))) base.chop(1);
  if (base.size() == 3) {
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
      if (base.compare(QLatin1String(device), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  }
  if (base.size() != 4) return false;
  const QString stem = base.left(3);
  if (stem.compare(QLatin1String("COM"), Qt::CaseInsensitive) != 0 &&
      stem.compare(QLatin1String("LPT"), Qt::CaseInsensitive) != 0) {
    return false;
  }
  // The superscripts are compared as UTF-16 units, so the name must already be decoded.
  const char16_t digit = base[3].unicode();
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
         digit == u'\u00B3';
}

bool CanBeCarFileName(std::string_view carName) {
  const QString name = host::FromGameText(TidyName(carName));
  if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // An extension does not free a device name, so a car called "NUL" is refused.
  if (IsReservedDeviceName(name + QLatin1String(".C2C"))) return false;
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control) return false;
    switch (c.unicode()) {
      case '/': case '\\': case ':': case '*': case '?':
      case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  // The limit counts UTF-8 bytes, not characters: ".C2C" takes 4 of the 255, and an accented
  // letter such as "é" takes 2.
  return (name + QLatin1String(".C2C")).toUtf8().size() <= kMaxFileNameBytes;
}

}  // namespace velk
