// Which entries of an add-on's archive VELK takes at all, by their name
// and type alone. An archive comes from anywhere: an entry that would
// reach outside its folder, stand for something else than a file, carry a
// name that no file of the game can have, or take the name of one of the
// game's own files in data\ is refused, and an archive holding one is not
// installed.
#pragma once

#include "session/AddonArchive.h"

#include <QString>
#include <QStringList>

namespace velk {

enum class EntryFault {
  None,
  Absolute,        // "/etc/x", "\x", "C:\x"
  ParentStep,      // a ".." among its folders
  Link,            // a symbolic link or a hard link
  Special,         // a device, a FIFO, a socket, or of no type VELK knows
  Unholdable,      // empty, a control character, : * ? " < > |, a part over 255 bytes,
                   // or a part ending in a blank or a dot
  DeviceName,      // a part Windows keeps for a device: CON, NUL, COM1.txt, ...
  GameFile,        // the name of one of data\'s own files (OPPONENT.TXT, ...)
  OursName,        // a part beginning ".velk", the names of VELK's own files
};

// The longest part of a name, in its UTF-8 bytes.
inline constexpr int kMaxNamePartBytes = 255;

// Splits an entry's name into its parts at '/' and '\' (archives made on
// Windows use either), leaving out empty parts and ".", and tells what is
// wrong with it, the first fault found. parts is filled either way.
EntryFault CheckEntryName(const QString& path, QStringList& parts);

// The fault of an entry's type (None for files and folders).
EntryFault CheckEntryType(ArchiveEntryType type);

// True for the names of data\'s own files, in any letter case: OPPONENT.TXT,
// AVAILABLE.TXT, RACES.TXT, SAVEDGAMES.ARS and their backups ending ".OLD".
bool IsGameOwnFileName(const QString& name);

// True for a name of VELK's own files: one beginning ".velk", any case.
bool IsOursName(const QString& name);

// Whether one part (a folder's or a file's name) can be a name in the
// game's folders: not empty, ".", "..", a device name or over-long, and
// without a control character or : * ? " < > | / \, not ending in a blank
// or a dot.
bool IsHoldablePart(const QString& part);

// The reason, in a player's words: "its path leaves the archive's folder".
QString DescribeFault(EntryFault fault);

}  // namespace velk
