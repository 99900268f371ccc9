// The marker a write of the lists leaves in the data directory while it puts
// its files in place (session/ListCommit.h): which prepared file goes over which
// list or backup, and which file goes. The next run obeys it only when it is
// one a commit of this program could have written, and only when each
// prepared file it names is still the very file the commit prepared (the
// same device, inode and size): a marker that arrived from elsewhere (hidden
// in a car pack, say) never deletes or installs anything.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// A marker longer than this is not one of ours and is not read: a real one
// names at most six files.
inline constexpr int64_t kMaxCommitMarkerBytes = 4096;

struct MarkerStep {
  QString temp;    // the prepared file's name in the data directory; empty for a deletion
  QString target;  // the name it goes to (or the name deleted)
  // The prepared file as the commit wrote it; for an install only.
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
};

// The marker's lines for the steps of a commit, without their line ends.
std::vector<std::string> FormatCommitMarker(const std::vector<MarkerStep>& steps);

// Reads the marker's text into steps. False, with why saying what is amiss,
// unless it has the shape a commit of this program gives it: its heading,
// one to six steps in the order a write of the lists makes them (the
// game's list after its backup, then the Available list after its backup,
// then the saved games "SAVEDGAMES.ARS" after theirs, "SAVEDGAMES.OLD"),
// each file at most once, prepared files that are temporary files of one run
// of ours, a deletion only of the Available list right after its backup,
// and no backup without its file (the game's list and its backup always
// together).
bool ParseCommitMarker(std::string_view text, std::vector<MarkerStep>& steps, QString& why);

// What stands at exactly this path (not looked up in any other letter
// case; a link is not followed).
struct FileIdentity {
  bool exists = false;
  bool regular = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
};
FileIdentity IdentityOf(const QString& path);

// True when the identity is the prepared file the step recorded.
bool IsPreparedFile(const FileIdentity& identity, const MarkerStep& step);

}  // namespace velk
