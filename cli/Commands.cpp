/*
 * Maps the command of a request to its Run function and executes it on a CommandRun made for that
 * one request, giving back the exit status and, if asked, whether a list file was written in full.
 */
#include "cli/Commands.h"

#include "cli/AddonCommands.h"
#include "cli/ChangingCommands.h"
#include "cli/CommandRun.h"
#include "cli/HistoryCommands.h"
#include "cli/ReadingCommands.h"
#include "cli/ShowCommand.h"
#include "cli/UnpackCommands.h"

#include <memory>

namespace velk::cli {
namespace {

// The function that runs the command.
CommandFunction FunctionOf(Command command) {
  switch (command) {
    case Command::List:
      return RunList;
    case Command::Import:
      return RunImport;
    case Command::Move:
      return RunMove;
    case Command::Delete:
      return RunDelete;
    case Command::Check:
      return RunCheck;
    case Command::History:
      return RunHistory;
    case Command::Restore:
      return RunRestore;
    case Command::Saves:
      return RunSaves;
    case Command::Unpack:
      return RunUnpack;
    case Command::Install:
      return RunInstall;
    case Command::Uninstall:
      return RunUninstall;
    case Command::Installed:
      return RunInstalled;
    case Command::Show:
      return RunShow;
  }
  // Reached for a Command value that no case names; RunRequest turns the null into kFailed.
  return nullptr;
}

}  // namespace

int RunRequest(const Request& request, QTextStream& out, QTextStream& err, bool* changed) {
  const CommandFunction command = FunctionOf(request.command);
  // Returns before a run exists, so *changed keeps whatever the caller put there.
  if (!command) return kFailed;
  // The session is large (two stores of 4097 cars): it lives on the heap.
  auto run = std::make_unique<CommandRun>(request, out, err);
  const int status = run->Execute(command);
  // Told apart from status, since kFailed can also mean a complete change that could not be
  // reported.
  if (changed) *changed = run->changed();
  return status;
}

}  // namespace velk::cli
