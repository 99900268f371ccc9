// A file read line by line for the check, as VELK's readers read it: at
// most host::kMaxLineBytes of each line is held, and each longer line, and
// a file that cannot be read, is reported as a finding.
#pragma once

#include "files/LineReader.h"
#include "game/Findings.h"

#include <QString>

#include <string>
#include <vector>

namespace velk {

class CheckedLines {
 public:
  CheckedLines(const QString& path, std::vector<Finding>& out) : path_(path), out_(out) {}

  // False, with a finding, when the file cannot be opened.
  bool Open();
  bool AtEnd() { return reader_.AtEnd(); }
  // The next line into into, reporting it when it is over-long (false).
  bool Take(std::string& into);
  // The next line into into; false at the end of the file.
  bool Next(std::string& into);
  // Reports a read error that ended the file early.
  void Finish();
  int line() const { return line_; }
  // The file's length when it was opened.
  int64_t fileSize() const { return reader_.fileSize(); }
  void Add(FindingKind kind, int line, const QString& what);

 private:
  const QString path_;
  std::vector<Finding>& out_;
  host::LineReader reader_{64 * 1024};
  int line_ = 0;
};

}  // namespace velk
