/*
 * Writes the steps of a commit as text lines and reads them back, accepting only text with the
 * shape such a commit has. Each target file has a rank, its index in kTargets, and the parser
 * checks order, repeats and pairs by comparing ranks. Parsing never looks at the disk: IdentityOf
 * and IsPreparedFile separately tell whether a prepared file is still the one a step recorded. A
 * caller therefore needs both checks before it acts on a step.
 */
#include "session/CommitMarker.h"

#include "files/Files.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <optional>

#include <sys/stat.h>

namespace velk {
namespace {

// Compared with the whole first line, so a marker with any other number after the name is refused
// unread.
constexpr std::string_view kHead = "velk-commit 2";
constexpr size_t kMaxSteps = 6;

// The files a commit may name, in the order it names them.
const char* const kTargets[] = {"opponent.old",  "opponent.txt",   "available.old",
                                "available.txt", "savedgames.old", "savedgames.ars"};
// The constants below are indexes into kTargets and must change with it, since a larger rank means
// a later step.
constexpr int kTargetCount = 6;
constexpr int kOpponentBackup = 0;
constexpr int kOpponentList = 1;
constexpr int kAvailableBackup = 2;
constexpr int kAvailableList = 3;
constexpr int kSavesBackup = 4;
constexpr int kSavesFile = 5;

// Letter case is ignored, so "SAVEDGAMES.ARS" gets rank 5 just as "savedgames.ars" does.
int TargetRank(const QString& name) {
  for (int i = 0; i < kTargetCount; ++i) {
    if (name.compare(QLatin1String(kTargets[i]), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// Percent-encoding keeps tabs and line ends out of the fields: a tab in a name becomes %09 and
// cannot split its line.
std::string Encode(const QString& name) { return QUrl::toPercentEncoding(name).toStdString(); }

QString Decode(std::string_view text) {
  return QUrl::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())));
}

// Must be given the decoded name: an encoded slash, %2F, shows as a slash only after Decode.
bool IsPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QStringLiteral(".") &&
         name != QStringLiteral("..");
}

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
  // Twenty characters are enough for the largest 64-bit value, 18446744073709551615.
  if (text.empty() || text.size() > 20) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be a number that fits: "12x" stops early, and an overflow sets ec. The
  // sign test matters for the signed size, where "-1" would parse.
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Keeps empty parts, and an empty text gives one empty part, so fields[0] exists for every line.
// The parts are views into text and must not outlive it.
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

}  // namespace

std::vector<std::string> FormatCommitMarker(const std::vector<MarkerStep>& steps) {
  std::vector<std::string> lines{std::string(kHead)};
  for (const MarkerStep& step : steps) {
    // An empty temp is what marks a deletion, here and in ParseCommitMarker.
    if (step.temp.isEmpty()) {
      lines.push_back("delete\t" + Encode(step.target));
    } else {
      lines.push_back("install\t" + Encode(step.temp) + "\t" + Encode(step.target) + "\t" +
                      std::to_string(step.device) + "\t" + std::to_string(step.inode) + "\t" +
                      std::to_string(step.size));
    }
  }
  return lines;
}

bool ParseCommitMarker(std::string_view text, std::vector<MarkerStep>& steps, QString& why) {
  steps.clear();
  // Each refusal also drops the steps already read, so a caller never gets the first part of a bad
  // marker.
  const auto refuse = [&](const char* reason) {
    steps.clear();
    why = QString::fromLatin1(reason);
    return false;
  };
  if (int64_t(text.size()) > kMaxCommitMarkerBytes) {
    return refuse("it is longer than a marker VELK writes");
  }
  std::vector<std::string_view> lines = Split(text, '\n');
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // An empty text ends up here with no lines, because the loop above removes its single empty
  // part.
  if (lines.empty() || lines.front() != kHead) {
    return refuse("it does not begin as a marker of this version of VELK does");
  }
  if (lines.size() < 2 || lines.size() - 1 > kMaxSteps) {
    return refuse("it names more or fewer files than a write of the lists does");
  }

  std::optional<int64_t> runOf;  // the process number in the prepared files' names
  int lastRank = -1;
  std::vector<int> ranks;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = Split(lines[i], '\t');
    MarkerStep step;
    if (fields[0] == "install" && fields.size() == 6) {
      step.temp = Decode(fields[1]);
      step.target = Decode(fields[2]);
      int64_t pid = 0;
      if (!IsPlainName(step.temp) || !host::IsTemporaryName(step.temp, &pid)) {
        return refuse("a file it would install is not a temporary file of VELK's");
      }
      // The first install sets the process number and later ones must repeat it; deletions carry
      // none and are not compared.
      if (runOf && *runOf != pid) {
        return refuse("its prepared files do not come from one run of VELK");
      }
      runOf = pid;
      if (!ParseNumber(fields[3], step.device) || !ParseNumber(fields[4], step.inode) ||
          !ParseNumber(fields[5], step.size)) {
        return refuse("it does not say which prepared file each step installs");
      }
    } else if (fields[0] == "delete" && fields.size() == 2) {
      step.target = Decode(fields[1]);
    } else {
      return refuse("a line of it is not a step a write of the lists makes");
    }
    const int rank = IsPlainName(step.target) ? TargetRank(step.target) : -1;
    if (rank < 0) {
      return refuse("it names a file that is neither a list, the saved games nor their backups");
    }
    // Ranks must strictly rise, which refuses a repeated target as well as a wrong order: 0, 1, 3
    // passes, while 1, 0 and 3, 3 do not.
    if (rank <= lastRank) return refuse("its steps are not in the order a write makes them");
    // A deletion passes only as rank 3 with rank 2 as the step just before it, so the list's last
    // contents are in its backup.
    if (step.temp.isEmpty() &&
        (rank != kAvailableList || ranks.empty() || ranks.back() != kAvailableBackup)) {
      return refuse("it deletes a file that a write of the lists never deletes");
    }
    lastRank = rank;
    ranks.push_back(rank);
    steps.push_back(step);
  }
  // These checks need the complete set of ranks. Rank 3 without rank 2 is allowed, as a new
  // Available list has no earlier file to back up.
  const auto has = [&](int rank) {
    return std::find(ranks.begin(), ranks.end(), rank) != ranks.end();
  };
  // A backup is made only with its list, and the game's list only after its
  // backup.
  if (has(kOpponentBackup) != has(kOpponentList) ||
      (has(kAvailableBackup) && !has(kAvailableList))) {
    return refuse("it replaces a list without its backup or a backup without its list");
  }
  // The saved games are backed up whenever there is a file to back up: a
  // backup comes only with the file.
  if (has(kSavesBackup) && !has(kSavesFile)) {
    return refuse("it replaces the backup of the saved games without the saved games");
  }
  return true;
}

// Any failure of lstat, not just a missing file, leaves exists false, and IsPreparedFile then says
// no.
FileIdentity IdentityOf(const QString& path) {
  FileIdentity identity;
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return identity;
  identity.exists = true;
  identity.regular = S_ISREG(st.st_mode);
  identity.device = uint64_t(st.st_dev);
  identity.inode = uint64_t(st.st_ino);
  identity.size = int64_t(st.st_size);
  return identity;
}

bool IsPreparedFile(const FileIdentity& identity, const MarkerStep& step) {
  return identity.exists && identity.regular && identity.device == step.device &&
         identity.inode == step.inode && identity.size == step.size;
}

}  // namespace velk
