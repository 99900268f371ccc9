// velk-cli: lists, checks and changes the opponent cars of the game from
// scripts, on the same game session as the window. No display is needed.
#include "cli/CommandLine.h"
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("velk-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));

  QTextStream out(stdout);
  QTextStream err(stderr);
  const velk::cli::ParsedCommandLine parsed =
      velk::cli::ParseCommandLine(QCoreApplication::arguments());
  switch (parsed.kind) {
    case velk::cli::ParsedCommandLine::Kind::Print:
      out << parsed.text;
      return velk::cli::kDone;
    case velk::cli::ParsedCommandLine::Kind::Usage:
      err << "velk-cli: " << parsed.text << Qt::endl;
      return velk::cli::kUsage;
    case velk::cli::ParsedCommandLine::Kind::Run:
      break;
  }
  return velk::cli::RunRequest(parsed.request, out, err);
}
