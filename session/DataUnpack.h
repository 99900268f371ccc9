// The game's own archive DATA.TWT (game/DataArchive.h) unpacked into data\,
// as a game folder holds it when it is installed: every file of the pack
// written into data\ under its name in the pack. It is installed as an
// add-on is (session/AddonInstall.h): each name passes the rules of
// AddonNames.h (the game's lists OPPONENT.TXT and RACES.TXT, which the
// unpack is for, aside), nothing is written over a file that is there,
// every file goes to a temporary name beside its place and all are renamed
// under one journal, so that a kill leaves none of them or all; and it is
// recorded as an install, so that RemoveUnpacked takes the files out again.
//
// The caller holds the game's lock (Game::Lock) for each call.
#pragma once

#include "files/Files.h"
#include "session/AddonInstall.h"
#include "session/AddonPlan.h"

#include <QString>
#include <QStringList>

namespace velk {

// The plan for unpacking the archive of the game in gameDir (ending in a
// separator): one file a table entry, to data\ (in the letter case of the
// folder and the files on disk). A file of the same name there is kept
// (TargetState::Differs: the unpack leaves it and records it as found when
// its bytes are the pack's). A name the rules refuse, two names equal but
// for letter case, or something else than a file in the way refuses the
// whole unpack (CanInstall is false). No archive, or one VELK cannot read:
// plan.error says so. Nothing is written.
AddonPlan PlanDataUnpack(const QString& gameDir, const AddonLimits& limits = AddonLimits{});

struct DataUnpackReport {
  AddonPlan plan;
  AddonInstallReport install;  // when the plan allowed the unpack

  bool unpacked() const { return plan.CanInstall() && install.installed(); }
  // Why nothing (or, when install.pending, not yet everything) was
  // unpacked, in a player's words; empty when it was.
  QString Problem() const;
};

// Plans and makes the unpack; files already there stay as they are.
DataUnpackReport UnpackDataArchive(const QString& gameDir, const InstallProgress& progress = {});

struct UnpackedRemoval {
  UninstallReport uninstall;
  int record = 0;  // the unpack's record; 0 when there is none
  // The archive moved aside to DATA.OLD was put back as DATA.TWT, for the
  // game to read its files from it again.
  bool archiveBack = false;
  host::FileStatus error;  // no record, or the archive could not be put back
};

// Takes out the files the latest unpack of the game in gameDir wrote, as an
// uninstall does (a file changed since is kept and named), and then, when
// DATA.TWT is not there and DATA.OLD is, puts the archive back.
UnpackedRemoval RemoveUnpacked(const QString& gameDir);

}  // namespace velk
