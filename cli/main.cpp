// velk-cli: lists, checks and changes the opponent cars of the game from
// scripts, on the same game session as the window. No display is needed.
#include "cli/CommandLine.h"
#include "cli/Commands.h"

#include "files/Files.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard input, output and error that are closed are opened on
// /dev/null before anything else is opened, so that no file of the game
// takes their numbers (and no output lands in it). Returns whether
// standard output was closed.
bool HoldStandardStreams() {
  bool outClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) outClosed = true;
    const int held = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return outClosed;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool outClosed = HoldStandardStreams();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("velk-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));

  QTextStream out(stdout);
  QTextStream err(stderr);
  const velk::cli::ParsedCommandLine parsed =
      velk::cli::ParseCommandLine(QCoreApplication::arguments());
  int status = velk::cli::kDone;
  bool changed = false;
  switch (parsed.kind) {
    case velk::cli::ParsedCommandLine::Kind::Print:
      out << parsed.text;
      break;
    case velk::cli::ParsedCommandLine::Kind::Usage:
      err << "velk-cli: " << parsed.text << Qt::endl;
      return velk::cli::kUsage;
    case velk::cli::ParsedCommandLine::Kind::Run:
      status = velk::cli::RunRequest(parsed.request, out, err, &changed);
      break;
  }

  // What could not be written to standard output is a failure, and what it
  // means for the files is said.
  out.flush();
  int outError = 0;
  if (outClosed) {
    outError = EBADF;
  } else if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    outError = errno ? errno : EIO;
  }
  if (outError == 0) return status;
  const char* files = status == velk::cli::kPending
                          ? "the change will be completed by the next run of velk or of a velk-cli "
                            "command that changes the lists"
                      : changed && status == velk::cli::kDone
                          ? "the change is complete but could not be reported"
                          : "nothing changed";
  err << "velk-cli: could not write to standard output: "
      << velk::host::SystemReason(outClosed ? EBADF : outError) << "; " << files << Qt::endl;
  return status == velk::cli::kPending ? status : velk::cli::kFailed;
}
