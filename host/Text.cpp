#include "host/Text.h"

#include <QStringDecoder>

#include <array>

namespace velk::host {
namespace {

// The code page maps each byte to one character, so the decoder is asked
// once for all 256 bytes and every later text is decoded from that table.
std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  QStringDecoder decoder("windows-1252");
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString one = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1))
                                          : QString(QChar(b));
    table[b] = one.size() == 1 ? one.at(0).unicode() : char16_t(0xFFFD);
  }
  return table;
}

}  // namespace

QString FromGameText(std::string_view bytes) {
  static const std::array<char16_t, 256> table = MakeTable();
  QString text(qsizetype(bytes.size()), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (unsigned char b : bytes) *out++ = table[b];
  return text;
}

}  // namespace velk::host
