/*
 * Turns the argument list into one CommandLine value: run, print a text, or fail with a text. It
 * prints nothing and never exits; the caller acts on the result. The checks run in a fixed order,
 * help, version, bad usage, then the path, and the first that applies decides.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace velk::app {
namespace {

// Options QGuiApplication and QApplication read themselves; QCommandLineParser
// must know them so that it does not call them unknown.
constexpr const char* kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "display",
    "style", "stylesheet", "session", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "name",
};
// These take no value, so the word after one of them is still read as GAME_EXE.
constexpr const char* kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync",
                                          "widgetcount"};

// Gives the bare file name, so "/usr/bin/velk" becomes "velk"; an empty list or an empty first
// argument falls back to the fixed name.
QString ProgramName(const QStringList& arguments) {
  const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments[0]).fileName();
  return name.isEmpty() ? QStringLiteral("velk") : name;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& version) {
  QCommandLineParser parser;
  // Qt's options are written with one dash ("-platform offscreen").
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral(
      "Manages the opponent cars of Carmageddon 2: the game's list \"Cars Installed\"\n"
      "beside a pool \"Cars Available\". Without GAME_EXE it asks for the game's\n"
      "program file carma2.exe at start."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));
  parser.addOption(help);
  parser.addOption(showVersion);
  for (const char* name : kQtValueOptions) {
    // The value name makes the option consume the next word. Without it, "offscreen" in "-platform
    // offscreen" would count as a GAME_EXE.
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  parser.addPositionalArgument(
      QStringLiteral("GAME_EXE"),
      QStringLiteral("The game's program file (carma2.exe); start-up then asks no\n"
                     "dialog for it."),
      QStringLiteral("[GAME_EXE]"));

  const QString program = ProgramName(arguments);
  // Without an application object the parser cannot know the program's name.
  const QString usage =
      parser.helpText().replace(QStringLiteral("<executable_name>"), program);

  // Starts as Run with exit code 0, so the branches below set just what differs.
  CommandLine result;
  const bool parsed = parser.parse(arguments);
  // An unknown option makes parsed false, so "--help --bogus" fails instead of printing the help.
  // "--help a b" still prints it, since the positional arguments are counted later.
  if (parsed && parser.isSet(help)) {
    result.action = CommandLine::Action::Print;
    result.text = usage;
    return result;
  }
  if (parsed && parser.isSet(showVersion)) {
    result.action = CommandLine::Action::Print;
    result.text = program + QLatin1Char(' ') + version + QLatin1Char('\n');
    return result;
  }
  const QStringList positional = parser.positionalArguments();
  if (!parsed || positional.size() > 1) {
    const QString error = parsed ? QStringLiteral("Only one GAME_EXE can be given.")
                                 : parser.errorText();
    result.action = CommandLine::Action::Fail;
    result.exitCode = 2;
    result.text = program + QStringLiteral(": ") + error + QLatin1Char('\n') + usage;
    return result;
  }
  if (positional.size() == 1) {
    // Taken as the dialog takes a pick: an existing file, by its full path.
    // Anything else is an error that names what was given.
    const QString given = positional[0];
    // A relative path is resolved against the current directory: "carma2.exe" given in /games/c2
    // becomes /games/c2/carma2.exe.
    const QFileInfo picked(given);
    QString wrong;
    if (given.isEmpty()) {
      wrong = QStringLiteral("the GAME_EXE given (\"\") is an empty path");
    } else if (picked.isFile()) {
      result.gamePathGiven = true;
      result.gamePath = picked.absoluteFilePath();
      return result;
    } else if (picked.isDir()) {
      // Directories must be tested before exists(), which is true for them as well.
      wrong = QStringLiteral("%1 is a directory, not the game's program file carma2.exe")
                  .arg(given);
    } else if (picked.exists()) {
      wrong = QStringLiteral("%1 is not a regular file").arg(given);
    } else {
      wrong = QStringLiteral("%1: no such file").arg(given);
    }
    result.action = CommandLine::Action::Fail;
    result.exitCode = 2;
    // The usage is left out here: the form of the command was right, only the path was not.
    result.text = program + QStringLiteral(": ") + wrong + QLatin1Char('\n');
  }
  return result;
}

}  // namespace velk::app
