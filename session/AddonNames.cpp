/*
 * Decides from an entry's path and type alone, without touching the disk, whether it may go into
 * the game's folders. CheckEntryName splits the path and runs the tests of single parts over the
 * pieces, stopping at the first fault; CheckEntryType judges the kind of entry separately, so a
 * caller needs both. DescribeFault turns either result into text for the player.
 */
#include "session/AddonNames.h"

#include "cars/CarFileName.h"

#include <QRegularExpression>

namespace velk {

bool IsGameOwnFileName(const QString& name) {
  for (const char* own : {"OPPONENT.TXT", "AVAILABLE.TXT", "RACES.TXT", "SAVEDGAMES.ARS",
                          "OPPONENT.OLD", "AVAILABLE.OLD", "RACES.OLD", "SAVEDGAMES.OLD"}) {
    if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool IsOursName(const QString& name) {
  return name.startsWith(QLatin1String(".velk"), Qt::CaseInsensitive);
}

bool IsHoldablePart(const QString& part) {
  if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  // Counted in UTF-8 bytes, not characters: 128 letters "é" take 256 bytes and are refused.
  if (part.toUtf8().size() > kMaxNamePartBytes) return false;
  if (part.endsWith(QLatin1Char(' ')) || part.endsWith(QLatin1Char('.'))) return false;
  for (const QChar c : part) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) {
      return false;
    }
    switch (c.unicode()) {
      case '/': case '\\': case ':': case '*': case '?':
      case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  return !IsReservedDeviceName(part);
}

EntryFault CheckEntryName(const QString& path, QStringList& parts) {
  parts.clear();
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  // "a//b/./c" gives a, b, c; a ".." stays in, so that the test below can see it.
  for (const QString& part : path.split(separators)) {
    if (!part.isEmpty() && part != QLatin1String(".")) parts << part;
  }
  // The raw path is tested because the split has dropped the empty part before a leading slash:
  // "/etc/x" is already etc, x in parts. "C:x" counts as absolute too, though no slash follows the
  // colon.
  if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')) ||
      drive.match(path).hasMatch()) {
    return EntryFault::Absolute;
  }
  if (parts.contains(QStringLiteral(".."))) return EntryFault::ParentStep;
  if (parts.isEmpty()) return EntryFault::Unholdable;
  // This pass goes over the parts before the next one starts, so CON/.velk1 is reported as
  // OursName, not DeviceName.
  for (const QString& part : parts) {
    if (IsOursName(part)) return EntryFault::OursName;
  }
  for (const QString& part : parts) {
    // Must come before IsHoldablePart, which refuses device names too and would have them reported
    // as Unholdable.
    if (IsReservedDeviceName(part)) return EntryFault::DeviceName;
    if (!IsHoldablePart(part)) return EntryFault::Unholdable;
  }
  // Only the last part counts, in whatever folder it lies: cars/RACES.TXT is refused, a folder
  // named RACES.TXT is not.
  if (IsGameOwnFileName(parts.last())) return EntryFault::GameFile;
  return EntryFault::None;
}

EntryFault CheckEntryType(ArchiveEntryType type) {
  switch (type) {
    case ArchiveEntryType::File:
    case ArchiveEntryType::Directory: return EntryFault::None;
    case ArchiveEntryType::SymbolicLink:
    case ArchiveEntryType::HardLink: return EntryFault::Link;
    default: return EntryFault::Special;
  }
}

QString DescribeFault(EntryFault fault) {
  switch (fault) {
    case EntryFault::None: return QString();
    case EntryFault::Absolute: return QStringLiteral("its path begins at the root of a disk");
    case EntryFault::ParentStep: return QStringLiteral("its path leaves the archive's folder (\"..\")");
    case EntryFault::Link: return QStringLiteral("it is a link, not a file");
    case EntryFault::Special:
      return QStringLiteral("it is a device, a FIFO or a socket, not a file");
    case EntryFault::Unholdable:
      return QStringLiteral("its name cannot be a name in the game's folders");
    case EntryFault::DeviceName:
      return QStringLiteral("its name is one Windows keeps for a device");
    case EntryFault::GameFile:
      return QStringLiteral("it has the name of one of the game's own files in data\\");
    case EntryFault::OursName: return QStringLiteral("its name is one of VELK's own files");
  }
  return QString();
}

}  // namespace velk
