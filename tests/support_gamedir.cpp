/*
 * Turns a text description into real files under a root folder, so a test can state a game folder
 * in a few lines. BuildGameDir cuts the text into lines and hands each to BuildLine, which picks
 * the kind and splits the rest into items. Items become name and bytes pairs, which are either
 * written as loose files or joined into one pack. Nothing is kept between lines, so a later line
 * can add to or overwrite what an earlier one wrote. A refusal throws at once and leaves the files
 * written so far on disk.
 */
#include "tests/support_gamedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace velk::tests {
namespace {

// A '\r' is dropped at the end only, so a description with CRLF line ends reads the same as one
// with plain '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Refuse(std::string_view line, const std::string& why) {
  throw std::runtime_error("game folder description, line \"" + std::string(line) + "\": " + why);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves escapes in the bytes after a '='. Blanks right after the '=' are kept, but those at the
// end of an item were already trimmed, so a final blank has to be written as \x20.
std::string Unescape(std::string_view text, std::string_view line) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) Refuse(line, "a '\\' ends the bytes");
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case ';': out += ';'; break;
      case 'x': {
        // The bounds are tested before each digit is read, so an escape cut short counts as a bad
        // digit. For \x41, hi is 4 and lo is 1, giving 4 * 16 + 1 = 65, the letter A.
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) Refuse(line, "\\x needs two hex digits");
        out += char(hi * 16 + lo);
        // Leaves i on the second digit; the loop's own ++i then moves past it.
        i += 2;
        break;
      }
      default: Refuse(line, std::string("unknown escape \\") + text[i]);
    }
  }
  return out;
}

// The line cut at each ';' that is not escaped.
std::vector<std::string_view> Items(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // Runs one step past the last character, so that the end of the line closes the last item as a
  // ';' would. "A; B" is cut at i = 1 and i = 4. A final ';' yields an empty item, which the
  // callers skip.
  for (size_t i = 0; i <= line.size(); ++i) {
    // Steps over the escaped character without decoding it. The backslash stays in the item,
    // because Unescape needs it later.
    if (i < line.size() && line[i] == '\\') {
      ++i;
      continue;
    }
    if (i == line.size() || line[i] == ';') {
      out.push_back(Trim(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return out;
}

void WriteFile(const QString& path, const std::string& bytes, std::string_view line) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
    Refuse(line, "cannot write " + path.toStdString());
}

QString Path(const QString& root, std::string_view relative) {
  return root + QString::fromUtf8(relative.data(), qsizetype(relative.size()));
}

bool EndsWithTxt(std::string_view name) {
  return name.size() >= 4 && QByteArray(name.data() + name.size() - 4, 4).toUpper() == ".TXT";
}

// A file item: "NAME", "NAME=bytes".
PackMember Member(std::string_view item, std::string_view line) {
  // Only the first '=' divides name from bytes; later ones belong to the bytes. Without any, eq is
  // npos and substr takes the whole item as the name.
  const size_t eq = item.find('=');
  PackMember m;
  m.name = std::string(Trim(item.substr(0, eq)));
  if (m.name.empty()) Refuse(line, "a file without a name");
  if (eq != std::string_view::npos) {
    m.bytes = Unescape(item.substr(eq + 1), line);
  } else if (EndsWithTxt(m.name)) {
    m.bytes = FittingCarFile(m.name);
  } else {
    m.bytes = m.name + " bytes";
  }
  return m;
}

// The members of a car and the changes the items make to them.
std::vector<PackMember> ChangedCar(std::string_view fileName, const std::vector<std::string_view>& items,
                                   std::string_view line) {
  std::vector<PackMember> members = CarMembers(fileName);
  // Item 0 is the car's path, so the changes begin at 1. They apply in order, and a later item for
  // the same name wins.
  for (size_t i = 1; i < items.size(); ++i) {
    const std::string_view item = items[i];
    if (item.empty()) continue;
    const bool drop = item.front() == '-';
    const PackMember m = Member(drop ? item.substr(1) : item, line);
    auto it = members.begin();
    // Names match regardless of case, so "-ironclad.act" finds IRONCLAD.ACT.
    while (it != members.end() && QByteArray::fromStdString(it->name).compare(
                                      QByteArray::fromStdString(m.name), Qt::CaseInsensitive) != 0)
      ++it;
    if (drop) {
      if (it == members.end()) Refuse(line, "no file " + m.name + " to leave out");
      members.erase(it);
    } else if (it != members.end()) {
      // Only the bytes change: the member keeps its place and its spelling, which preserves the
      // order of a pack. New names go to the end.
      it->bytes = m.bytes;
    } else {
      members.push_back(m);
    }
  }
  return members;
}

void BuildLine(const QString& root, std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) Refuse(line, "no path");
  const std::string_view kind = line.substr(0, blank);
  const std::string_view rest = Trim(line.substr(blank + 1));
  // Handled before Items is called, so a ';' in a file's bytes stands for itself here, while the
  // other kinds need it escaped.
  if (kind == "file") {
    const size_t eq = rest.find('=');
    WriteFile(Path(root, Trim(rest.substr(0, eq))),
              eq == std::string_view::npos ? std::string() : Unescape(rest.substr(eq + 1), line), line);
    return;
  }
  const std::vector<std::string_view> items = Items(rest);
  const std::string_view path = items.front();
  if (kind == "car" || kind == "carpack") {
    // For "data/cars/IRONCLAD.TXT" the last slash is at 9, so parent is "data/cars/", fileName is
    // "IRONCLAD.TXT" and base is "IRONCLAD". Without a slash, parent is empty and the car lands
    // directly in root.
    const size_t slash = path.rfind('/');
    const std::string_view parent = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
    const std::string_view fileName = path.substr(parent.size());
    // Four characters are cut off below, and at least one must remain to name the folder or pack.
    if (fileName.size() < 5) Refuse(line, "a car's FileName needs 5 characters or more");
    const std::string base(fileName.substr(0, fileName.size() - 4));
    const std::vector<PackMember> members = ChangedCar(fileName, items, line);
    if (kind == "carpack") {
      WriteFile(Path(root, std::string(parent) + base + ".TWT"), PackBytes(members), line);
    } else {
      // Made explicitly so that the folder exists even when the items leave out every file.
      QDir().mkpath(Path(root, std::string(parent) + base));
      for (const PackMember& m : members)
        WriteFile(Path(root, std::string(parent) + base + "/" + m.name), m.bytes, line);
    }
    return;
  }
  std::vector<PackMember> members;
  for (size_t i = 1; i < items.size(); ++i)
    if (!items[i].empty()) members.push_back(Member(items[i], line));
  if (kind == "pack") {
    WriteFile(Path(root, path), PackBytes(members), line);
  } else if (kind == "dir") {
    QDir().mkpath(Path(root, path));
    for (const PackMember& m : members) WriteFile(Path(root, std::string(path) + "/" + m.name), m.bytes, line);
  } else {
    Refuse(line, "unknown kind " + std::string(kind));
  }
}

}  // namespace

std::string FittingCarFile(std::string_view fileName) {
  return "VERSION 1\r\n" + std::string(fileName) + "\r\n// the rest of an invented car\r\n";
}

std::vector<PackMember> CarMembers(std::string_view fileName) {
  // The size is unsigned, so for a name under four characters the subtraction would wrap to a huge
  // count and keep the whole name; such a name gets an empty base instead.
  const std::string base(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
  return {
      {std::string(fileName), FittingCarFile(fileName)},
      {base + ".ACT", "actor of " + base},
      {base + ".DAT", "model of " + base},
      {base + ".MAT", "material of " + base},
  };
}

void BuildGameDir(const QString& root, std::string_view description) {
  size_t start = 0;
  while (start <= description.size()) {
    size_t end = description.find('\n', start);
    if (end == std::string_view::npos) end = description.size();
    const std::string_view line = Trim(description.substr(start, end - start));
    // Moved on before the skip below, or a blank line would be read forever. After the last line
    // start is size + 1, which ends the loop.
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    BuildLine(root, line);
  }
}

}  // namespace velk::tests
