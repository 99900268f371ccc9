#include "cars/CarFileName.h"

#include "cars/CarName.h"
#include "host/Text.h"

#include <QString>

namespace velk {

bool CanBeCarFileName(std::string_view carName) {
  const QString name = host::FromGameText(TidyName(carName));
  if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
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
  return (name + QLatin1String(".C2C")).toUtf8().size() <= kMaxFileNameBytes;
}

}  // namespace velk
