/*
 * Decodes game bytes to Unicode through a 256-entry table built on first use, and separately
 * writes control characters as visible escapes, with one routine behind both public escape
 * functions and a flag to tell them apart.
 */
#include "files/Text.h"

#include <QStringDecoder>

#include <algorithm>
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
    // Without a decoder for the code page, each byte becomes the code point of equal value: 0x80
    // gives U+0080, not the euro sign.
    const QString one = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1))
                                          : QString(QChar(b));
    table[b] = one.size() == 1 ? one.at(0).unicode() : char16_t(0xFFFD);
  }
  return table;
}

}  // namespace

QString FromGameText(std::string_view bytes) {
  static const std::array<char16_t, 256> table = MakeTable();
  // One byte gives one UTF-16 unit, so the loop below fills every uninitialized element.
  QString text(qsizetype(bytes.size()), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  // The unsigned type keeps bytes from 0x80 up from becoming negative indexes.
  for (unsigned char b : bytes) *out++ = table[b];
  return text;
}

namespace {

QString Escaped(const QString& text, bool message) {
  const auto special = [message](QChar c) {
    // With message set, the backslash and LF branches below are never reached.
    if (message) return c != QLatin1Char('\n') && c.category() == QChar::Other_Control;
    return c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
  };
  if (std::none_of(text.begin(), text.end(), special)) return text;
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (!special(c)) {
      out += c;
    } else if (c == QLatin1Char('\\')) {
      out += QStringLiteral("\\\\");
    } else if (c == QLatin1Char('\t')) {
      out += QStringLiteral("\\t");
    } else if (c == QLatin1Char('\n')) {
      out += QStringLiteral("\\n");
    } else if (c == QLatin1Char('\r')) {
      out += QStringLiteral("\\r");
    } else if (c.unicode() < 0x100) {
      // Padded to two hex digits: ESC (27) becomes \x1b, NUL \x00.
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    } else {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
  }
  return out;
}

}  // namespace

QString EscapeControls(const QString& text) { return Escaped(text, false); }

QString EscapeControlsInMessage(const QString& text) { return Escaped(text, true); }

}  // namespace velk::host
