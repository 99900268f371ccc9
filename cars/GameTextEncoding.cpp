#include "cars/GameTextEncoding.h"

#include "files/Text.h"

#include <unordered_map>

namespace velk {
namespace {

// Built from the decoder itself, byte by byte, so that the two never
// disagree. A character the decoder gives for no byte stays out.
std::unordered_map<char16_t, char> MakeEncoderTable() {
  std::unordered_map<char16_t, char> table;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString one = host::FromGameText(std::string_view(&byte, 1));
    if (one.size() != 1 || one.at(0) == QChar::ReplacementCharacter) continue;
    table.emplace(one.at(0).unicode(), byte);
  }
  return table;
}

}  // namespace

std::optional<std::string> ToGameText(const QString& text) {
  static const std::unordered_map<char16_t, char> table = MakeEncoderTable();
  std::string out;
  out.reserve(size_t(text.size()));
  for (const QChar c : text) {
    const auto it = table.find(c.unicode());
    if (it == table.end()) return std::nullopt;
    out.push_back(it->second);
  }
  return out;
}

}  // namespace velk
