#include "host/Text.h"

#include <QStringDecoder>

namespace velk::host {

QString FromGameText(std::string_view bytes) {
  // A decoder keeps no state between calls that matters for single-byte
  // text, but it is cheap to make and keeps this function reentrant.
  QStringDecoder decoder("windows-1252");
  if (!decoder.isValid()) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  }
  return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

}  // namespace velk::host
