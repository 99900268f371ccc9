/*
 * Turns the journal of an install or uninstall into lines of tab-separated fields and reads such
 * text back, taking nothing it does not fully recognise. ParseInstallJournal splits the text and
 * hands each line after the head to Parser::Line, which checks it alone and stores it;
 * Parser::Whole then checks what depends on several lines. A refusal at any step leaves an empty
 * journal and a reason in why. FormatInstallJournal makes no such checks, and its keys and field
 * order must stay in step with Parser::Line.
 */
#include "session/InstallJournal.h"

#include "files/Files.h"
#include "session/AddonNames.h"

#include <QByteArray>
#include <QUrl>

#include <charconv>

namespace velk {
namespace {

constexpr std::string_view kHead = "velk-install 1";
// More lines than an install of the most entries an add-on may hold makes.
constexpr size_t kMaxLines = 200000;

// Encoding keeps tabs and line ends in a name from being read as separators: "data/cars/My
// Car.txt" becomes "data%2Fcars%2FMy%20Car.txt".
std::string Encode(const QString& s) { return QUrl::toPercentEncoding(s).toStdString(); }

// The result may hold any character, slashes included, so paths are checked after decoding and not
// before.
QString Decode(std::string_view text) {
  return QUrl::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())));
}

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
  // Twenty digits are enough for the largest 64-bit number, 18446744073709551615.
  if (text.empty() || text.size() > 20) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12x" stops early and is refused, as is "-5". Zero passes,
  // so callers that need a positive number test for it themselves.
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Empty fields are kept, and an empty text gives one empty part, so the result has at least one
// element and Parser::Line may read f[0]. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Folders on the way are held to the same tests as the last part, so one bad part refuses the
// whole path.
bool PlainParts(const QStringList& parts) {
  for (const QString& part : parts) {
    if (!IsHoldablePart(part) || IsOursName(part)) return false;
  }
  return !parts.isEmpty();
}

// Letter case is ignored, so "DATA/Cars" counts as data/cars.
bool Is(const QString& part, const char* name) {
  return part.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// How many of the parts are the game's folders an install writes under:
// 2 for data/cars, 3 for data/intrface/carimage, 1 for data alone, 0 when
// the path does not begin with data.
int RootLength(const QStringList& p) {
  if (p.isEmpty() || !Is(p[0], "data")) return 0;
  if (p.size() >= 2 && Is(p[1], "cars")) return 2;
  if (p.size() >= 3 && Is(p[1], "intrface") && Is(p[2], "carimage")) return 3;
  return 1;
}

// The temporary file's name, of the journal's run.
bool IsTempOf(const QString& name, int64_t pid) {
  int64_t of = 0;
  return !name.contains(QLatin1Char('/')) && host::IsTemporaryName(name, &of) && of == pid;
}

// Fills the caller's journal line by line, so a refusal midway leaves it partly filled until
// ParseInstallJournal resets it. The seen flags make the single lines appear once: a second "pid"
// fails its condition and falls through to the last branch of Line.
struct Parser {
  InstallJournal& j;
  QString& why;
  bool seenKind = false, seenPhase = false, seenRecord = false, seenPid = false;

  // Returns false so that a check can set the reason and leave in one statement.
  bool Refuse(const char* reason) {
    why = QString::fromLatin1(reason);
    return false;
  }

  bool Identity(std::string_view dev, std::string_view ino, std::string_view size,
                uint64_t& d, uint64_t& i, int64_t& s) {
    return ParseNumber(dev, d) && ParseNumber(ino, i) && ParseNumber(size, s);
  }

  bool Line(const std::vector<std::string_view>& f) {
    const std::string_view key = f[0];
    if (key == "kind" && f.size() == 2 && !seenKind) {
      seenKind = true;
      if (f[1] == "install") j.kind = JournalKind::Install;
      else if (f[1] == "uninstall") j.kind = JournalKind::Uninstall;
      else return Refuse("it names a kind of change VELK does not make");
    } else if (key == "phase" && f.size() == 2 && !seenPhase) {
      seenPhase = true;
      if (f[1] == "prepare") j.phase = JournalPhase::Prepare;
      else if (f[1] == "commit") j.phase = JournalPhase::Commit;
      else return Refuse("it names a phase VELK does not have");
    } else if (key == "record" && f.size() == 3 && !seenRecord) {
      seenRecord = true;
      j.token = Decode(f[2]);
      // ParseNumber lets 0 through, so it is excluded here.
      if (!ParseNumber(f[1], j.record) || j.record <= 0 || j.token.isEmpty()) {
        return Refuse("it does not name the install's record");
      }
    } else if (key == "pid" && f.size() == 2 && !seenPid) {
      seenPid = true;
      if (!ParseNumber(f[1], j.pid) || j.pid <= 0) return Refuse("it names no run of VELK");
    } else if ((key == "temps" || key == "made" || key == "rmdir") && f.size() == 2) {
      const QString dir = Decode(f[1]);
      if (!IsJournalFolder(dir)) return Refuse("it names a folder outside the game's car folders");
      (key == "temps" ? j.tempFolders : key == "made" ? j.madeFolders : j.removedFolders) << dir;
    } else if (key == "put" && f.size() == 6) {
      // The temporary name is not checked yet, because the pid it must match may stand on a later
      // line; Whole does it.
      JournalPut put{Decode(f[1]), Decode(f[2])};
      if (!IsJournalTarget(put.target)) return Refuse("it names a file outside the game's car folders");
      if (!Identity(f[3], f[4], f[5], put.device, put.inode, put.size)) {
        return Refuse("it does not say which prepared file each step puts in place");
      }
      j.puts.push_back(put);
    } else if (key == "drop" && f.size() == 5) {
      JournalDrop drop{Decode(f[1])};
      if (!IsJournalTarget(drop.target)) return Refuse("it names a file outside the game's car folders");
      if (!Identity(f[2], f[3], f[4], drop.device, drop.inode, drop.size)) {
        return Refuse("it does not say which file each step removes");
      }
      j.drops.push_back(drop);
    } else {
      // Reached by an unknown key, a known key with the wrong number of fields, a repeated single
      // line, or an empty line between others.
      return Refuse("a line of it is not one an install of VELK writes");
    }
    return true;
  }

  // The lines together.
  bool Whole() {
    // Without this a missing line would silently leave the field's default value in force.
    if (!seenKind || !seenPhase || !seenRecord || !seenPid) {
      return Refuse("it lacks a line every journal of VELK has");
    }
    for (const JournalPut& put : j.puts) {
      if (!IsTempOf(put.temp, j.pid)) {
        return Refuse("a file it would put in place is not a temporary file of that run");
      }
    }
    // In the prepare phase a journal may list just the folders for temporary files and the folders
    // made.
    if (j.phase == JournalPhase::Prepare &&
        (!j.puts.empty() || !j.drops.empty() || !j.removedFolders.isEmpty())) {
      return Refuse("it changes files before they are prepared");
    }
    if (j.kind == JournalKind::Install && (!j.drops.empty() || !j.removedFolders.isEmpty())) {
      return Refuse("an install of VELK removes nothing");
    }
    if (j.kind == JournalKind::Uninstall && !j.madeFolders.isEmpty()) {
      return Refuse("an uninstall of VELK makes no folder");
    }
    return true;
  }
};

}  // namespace

bool IsJournalTarget(const QString& path) {
  const QStringList p = path.split(QLatin1Char('/'));
  if (!PlainParts(p)) return false;
  const int root = RootLength(p);
  // Directly under data a target has exactly two parts: "data/x.txt" passes, "data/other/x.txt"
  // does not.
  if (root == 1) return p.size() == 2;
  // At least one part must follow the root, so "data/cars" itself is no target while
  // "data/cars/x.txt" is.
  return root > 1 && p.size() > root;
}

bool IsJournalFolder(const QString& path) {
  const QStringList p = path.split(QLatin1Char('/'));
  if (!PlainParts(p)) return false;
  const int root = RootLength(p);
  // Data and data/intrface are taken because they lead to the car folders; another folder such as
  // "data/other" is refused.
  if (root == 1) return p.size() == 1 || (p.size() == 2 && Is(p[1], "intrface"));
  return root > 1;
}

// The lines carry no line ends; the parser expects them joined by "\n".
std::vector<std::string> FormatInstallJournal(const InstallJournal& j) {
  std::vector<std::string> lines{std::string(kHead)};
  lines.push_back(std::string("kind\t") + (j.kind == JournalKind::Install ? "install" : "uninstall"));
  lines.push_back(std::string("phase\t") + (j.phase == JournalPhase::Prepare ? "prepare" : "commit"));
  lines.push_back("record\t" + std::to_string(j.record) + "\t" + Encode(j.token));
  lines.push_back("pid\t" + std::to_string(j.pid));
  for (const QString& dir : j.tempFolders) lines.push_back("temps\t" + Encode(dir));
  for (const QString& dir : j.madeFolders) lines.push_back("made\t" + Encode(dir));
  for (const JournalPut& p : j.puts) {
    lines.push_back("put\t" + Encode(p.temp) + "\t" + Encode(p.target) + "\t" +
                    std::to_string(p.device) + "\t" + std::to_string(p.inode) + "\t" +
                    std::to_string(p.size));
  }
  for (const JournalDrop& d : j.drops) {
    lines.push_back("drop\t" + Encode(d.target) + "\t" + std::to_string(d.device) + "\t" +
                    std::to_string(d.inode) + "\t" + std::to_string(d.size));
  }
  for (const QString& dir : j.removedFolders) lines.push_back("rmdir\t" + Encode(dir));
  return lines;
}

bool ParseInstallJournal(std::string_view text, InstallJournal& journal, QString& why) {
  journal = InstallJournal{};
  // Tested before the split, so an oversized text costs no further work.
  if (int64_t(text.size()) > kMaxInstallJournalBytes) {
    why = QStringLiteral("it is longer than a journal VELK writes");
    return false;
  }
  std::vector<std::string_view> lines = Split(text, '\n');
  for (std::string_view& line : lines) {
    // One carriage return is dropped from each line, as otherwise "install\r" would not match its
    // word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Trailing empty lines are gone by now, so a text of nothing but line ends is refused here too.
  if (lines.empty() || lines.front() != kHead) {
    why = QStringLiteral("it does not begin as a journal of this version of VELK does");
    return false;
  }
  if (lines.size() > kMaxLines) {
    why = QStringLiteral("it names more files than an install of VELK does");
    return false;
  }
  Parser parser{journal, why};
  // Starts at 1 because the head has been compared above.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!parser.Line(Split(lines[i], '\t'))) {
      journal = InstallJournal{};
      return false;
    }
  }
  if (!parser.Whole()) {
    journal = InstallJournal{};
    return false;
  }
  return true;
}

}  // namespace velk
