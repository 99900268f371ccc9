// Qt's real file dialog, as the program shows it, keeps nothing between
// runs: a pick through it leaves the home as it was, and a QtProject.conf
// the user already had (Qt's dialogs of other programs keep their folders
// there) is neither read nor changed.
#include "dialogs/FileDialog.h"

#include "tests/support_core.h"
#include "tests/support_home.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace velk::tests {
namespace {

// Everything under root, folders included, by path relative to it: its
// kind, inode, size and time of change, and a file's bytes; so that a file
// written again, even with the same bytes, shows.
std::map<std::string, std::string> Listing(const QString& root) {
  std::map<std::string, std::string> all;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    QString entry = QStringLiteral("%1 %2 %3 %4.%5")
                        .arg(st.st_mode, 0, 8)
                        .arg(qulonglong(st.st_ino))
                        .arg(qlonglong(st.st_size))
                        .arg(qlonglong(st.st_mtim.tv_sec))
                        .arg(qlonglong(st.st_mtim.tv_nsec));
    if (S_ISREG(st.st_mode)) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) entry += QLatin1Char(' ') + file.readAll().toHex();
    }
    all[path.mid(root.size()).toStdString()] = entry.toStdString();
  }
  return all;
}

struct SeenDialog {
  bool shown = false;
  QStringList history;
  QList<QUrl> sidebar;
};

// Shows the program's file dialog for a game in gameDir and, once it is up,
// picks the game's program file there (pick) or cancels.
QString ShowAndAnswer(const QString& gameDir, bool pick, SeenDialog* seen) {
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    seen->shown = true;
    seen->history = dialog->history();
    seen->sidebar = dialog->sidebarUrls();
    if (pick) {
      dialog->selectFile(gameDir + QStringLiteral("/carma2.exe"));
      // QFileDialog::accept checks the choice; QDialog makes it public.
      static_cast<QDialog*>(dialog)->accept();
    } else {
      dialog->reject();
    }
  });
  poll.start();
  host::OpenFileRequest request;
  request.title = QStringLiteral("Please show me the Carma2 directory");
  request.filter = QStringLiteral("Carmageddon2 program|carma2.exe");
  request.initialDir = gameDir;
  request.places = QStringList{gameDir};
  const QString picked = host::ShowOpenDialog(nullptr, request);
  // Whatever Qt leaves for later (a deferred deletion, a settings write)
  // happens before the home is looked at again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  return picked;
}

class DialogInTheHome : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.write(QStringLiteral("game/carma2.exe"), "MZ");
    game_.write(QStringLiteral("game/data/opponent.txt"), "0\r\nEND\r\n");
  }
  QString gameDir() const { return QDir::cleanPath(game_.path(QStringLiteral("game"))); }
  TempDir game_;
};

TEST_F(DialogInTheHome, APickLeavesTheHomeAsItWas) {
  const QString home = IsolatedHome();
  ASSERT_FALSE(gameDir().startsWith(home + QLatin1Char('/')));
  const auto before = Listing(home);
  SeenDialog seen;
  EXPECT_EQ(ShowAndAnswer(gameDir(), true, &seen), gameDir() + QStringLiteral("/carma2.exe"));
  ASSERT_TRUE(seen.shown);
  // A second run of the dialog, cancelled, in the same program.
  ShowAndAnswer(gameDir(), false, &seen);
  const auto after = Listing(home);
  for (const auto& [path, entry] : after) {
    EXPECT_EQ(before.count(path), 1u) << "new in the home: " << path;
  }
  EXPECT_EQ(after, before);
}

TEST_F(DialogInTheHome, AQtProjectConfTheUserHadIsNeitherReadNorChanged) {
  const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  ASSERT_TRUE(config.startsWith(IsolatedHome()));
  const QString elsewhere = QDir::cleanPath(game_.path(QStringLiteral("elsewhere")));
  QDir().mkpath(elsewhere);
  const QString url = QUrl::fromLocalFile(elsewhere).toString();
  QFile conf(config + QStringLiteral("/QtProject.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // The sidebar's width too: without it Qt takes none of the rest.
  conf.write(("[FileDialog]\nhistory=" + url + "\nlastVisited=" + url + "\nshortcuts=" + url +
              "\nsidebarWidth=120\nviewMode=List\n")
                 .toUtf8());
  conf.close();
  const auto before = Listing(IsolatedHome());

  SeenDialog seen;
  ShowAndAnswer(gameDir(), false, &seen);
  ASSERT_TRUE(seen.shown);
  EXPECT_FALSE(seen.history.contains(elsewhere));
  EXPECT_FALSE(seen.sidebar.contains(QUrl::fromLocalFile(elsewhere)));
  EXPECT_EQ(Listing(IsolatedHome()), before);
}

}  // namespace
}  // namespace velk::tests
