/*
 * Looks up the two lists in the archive's table, and loads only the race list's bytes.
 */
#include "game/DataArchive.h"

#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "game/Pack.h"

namespace velk {

DataArchiveReading ReadDataArchive(const QString& gameDir) {
  DataArchiveReading out;
  const QString path = host::ResolvePath(gameDir + QStringLiteral("DATA.TWT"));
  if (!host::Exists(path)) return out;
  out.path = path;
  const std::optional<PackTable> table = ReadPackTableFile(path, &out.problem);
  if (!table) return out;
  out.readable = true;
  out.problem.clear();
  if (const PackEntry* list = table->Find("OPPONENT.TXT")) out.opponentList = list->name;
  const PackEntry* races = table->Find("RACES.TXT");
  if (!races) return out;
  // Set before the bytes are read, so hidesRaces() holds even when the copy proves too long or
  // unreadable.
  out.races = races->name;
  // Checked against the table's size first, so an oversized copy is never loaded.
  if (races->size > uint64_t(kMaxListFileBytes)) {
    out.racesProblem = QStringLiteral("the archive's RACES.TXT is longer than %1 bytes").arg(kMaxListFileBytes);
    return out;
  }
  std::string bytes;
  if (auto error = ReadPackEntry(path, *races, bytes)) {
    out.racesProblem = error->message();
    return out;
  }
  out.racesBytes = std::move(bytes);
  return out;
}

}  // namespace velk
