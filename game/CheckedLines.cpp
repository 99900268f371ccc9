/*
 * Reads a file line by line and turns what goes wrong into findings, in the order Open, then Next
 * or AtEnd with Take, then Finish.
 */
#include "game/CheckedLines.h"

namespace velk {

bool CheckedLines::Open() {
  if (auto error = reader_.Open(path_)) {
    Add(FindingKind::FileUnreadable, 0, error->message());
    return false;
  }
  return true;
}

bool CheckedLines::Take(std::string& into) {
  // At most the limit is stored, but the returned length is compared with it to detect a longer
  // line.
  const size_t length = reader_.ReadLinePrefix(into, size_t(host::kMaxLineBytes));
  ++line_;
  if (length <= size_t(host::kMaxLineBytes)) return true;
  Add(FindingKind::LineOverReadersLimit, line_,
      QStringLiteral("the line is %1 bytes long; the readers take at most %2")
          .arg(length)
          .arg(host::kMaxLineBytes));
  return false;
}

bool CheckedLines::Next(std::string& into) {
  if (AtEnd()) return false;
  // Take's result is dropped: an over-long line is reported, yet its prefix still counts as a
  // line.
  Take(into);
  return true;
}

void CheckedLines::Finish() {
  if (reader_.error()) Add(FindingKind::FileUnreadable, line_, reader_.error()->message());
}

void CheckedLines::Add(FindingKind kind, int line, const QString& what) {
  out_.emplace_back(kind, path_, line, what);
}

}  // namespace velk
