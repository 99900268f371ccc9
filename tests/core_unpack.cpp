// The game's own archive DATA.TWT unpacked into data\: start-up's question
// and what follows each answer, the pack's files byte for byte in data\, a
// name the add-on rules refuse writing nothing, a file already there never
// written over, and the unpack taken out again.
#include "game/Pack.h"
#include "session/DataUnpack.h"
#include "session/GameStartUp.h"
#include "session/InstallRecord.h"
#include "tests/core_addon_fixtures.h"
#include "tests/support_cars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::tests {
namespace {

// Builds packs by hand, puts one beside a stand-alone program file in a temporary folder, and
// checks what unpacking does to that folder. The first two tests go through OpenGame with a
// listener that notes each question, so the order of the questions is checked too. The others take
// the game's lock themselves and call UnpackDataArchive and RemoveUnpacked directly between Lock
// and Unlock. Where nothing may be written, or everything must be undone, a Snapshot taken before
// the call is compared with one taken after it.
std::string U32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// A pack of the files given, its table written by hand: for names that
// PackBytes refuses to write.
std::string RawPack(const std::vector<PackMember>& members) {
  std::string table, bytes;
  for (const PackMember& m : members) {
    std::string name = m.name;
    // The name field has a fixed width, filled up with zero bytes. A name longer than
    // kPackNameBytes would be cut here, so the test names have to fit.
    name.resize(kPackNameBytes, '\0');
    table += U32(uint32_t(m.bytes.size())) + name + std::string(4, '\0');
    std::string padded = m.bytes;
    // Rounds up to a multiple of four: 5001 bytes become (5001 + 3) / 4 * 4 = 5004, and an empty
    // file stays at 0. The table above keeps the unpadded length, which is how a reader knows
    // where the file really ends.
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    bytes += padded;
  }
  const std::string body = U32(uint32_t(members.size())) + table + bytes;
  // The leading size counts its own four bytes as well as the body.
  return U32(uint32_t(4 + body.size())) + body;
}

// The sizes matter: 5001 bytes need padding and EMPTY.DAT has no bytes at all. The two cars in
// OPPONENT.TXT are the two that the first test counts after reopening the game.
std::vector<PackMember> GameArchiveFiles() {
  return {{"OPPONENT.TXT", GameStyleList({kFieldsA, kFieldsB})},
          {"RACES.TXT", "// invented races\r\n1\r\n"},
          {"GENERAL.TXT", "// invented settings\r\n3\r\n"},
          {"Pixelmap.Pix", Binary("pixelmap", 5001)},
          {"EMPTY.DAT", ""}};
}

// A folder holding only the program and the game's archive.
struct PackedGame {
  explicit PackedGame(const std::vector<PackMember>& files = GameArchiveFiles()) {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    dir.write(QStringLiteral("DATA.TWT"), RawPack(files));
  }
  QString exe() const { return dir.path(QStringLiteral("carma2.exe")); }
  // List gives back an error or nothing, so EXPECT_FALSE means that the records could be read.
  size_t Records() const {
    std::vector<InstallRecord> records;
    EXPECT_FALSE(InstallRecords(dir.root()).List(records));
    return records.size();
  }
  TempDir dir;
};

// Stands in for the player: each question is noted as its kind and title in the order asked, then
// answered from the flags, which a test sets before it opens the game.
class Answers : public StartUpListener {
 public:
  bool UnpackArchive(const QString& question, const QString& title) override {
    asked.push_back("unpack? " + title.toStdString());
    // The wording is checked here, so each test that gets the question checks it as well.
    EXPECT_EQ(question, QStringLiteral("The game's files are still packed in DATA.TWT. Unpack "
                                       "them into the data folder now?"));
    return unpack;
  }
  bool MoveArchiveAside(const QString&, const QString& title) override {
    asked.push_back("archive? " + title.toStdString());
    return moveArchive;
  }
  std::vector<std::string> asked;
  bool unpack = true;
  bool moveArchive = true;
};

// The Game lives only for this call. What the tests look at afterwards is the outcome, the answers
// and the files on disk.
StartUpOutcome OpenWindow(const PackedGame& setup, Answers& answers) {
  Game game;
  return OpenGame(game, setup.exe(), StartUpOptions::Window(), answers);
}

TEST(DataUnpack, YesUnpacksThePackByteForByteAndTheGameOpensAsAnyGame) {
  PackedGame setup;
  const std::string pack = setup.dir.read(QStringLiteral("DATA.TWT"));
  Answers answers;
  const StartUpOutcome outcome = OpenWindow(setup, answers);
  ASSERT_TRUE(outcome.opened) << outcome.endText.toStdString();
  EXPECT_EQ(answers.asked, (std::vector<std::string>{"unpack? Setting up", "archive? Setting up"}))
      << "the rename question follows the unpack";
  for (const PackMember& m : GameArchiveFiles()) {
    EXPECT_EQ(setup.dir.read(QStringLiteral("data/") + QString::fromStdString(m.name)), m.bytes)
        << m.name;
  }
  EXPECT_FALSE(setup.dir.exists(QStringLiteral("DATA.TWT")));
  // The old archive has the pack's exact bytes under its new name, so the archive was set aside
  // and not rebuilt.
  EXPECT_EQ(setup.dir.read(QStringLiteral("data.old")), pack);
  EXPECT_TRUE(Leftovers(setup.dir).isEmpty()) << Joined(Leftovers(setup.dir));
  // One record stands for the whole unpack, not one for each of the five files.
  EXPECT_EQ(setup.Records(), 1u);

  // The next start finds an unpacked game: no question about the archive.
  Answers again;
  Game game;
  const StartUpOutcome reopened = OpenGame(game, setup.exe(), StartUpOptions::Window(), again);
  ASSERT_TRUE(reopened.opened) << reopened.endText.toStdString();
  EXPECT_TRUE(again.asked.empty());
  // Both cars come from the unpacked OPPONENT.TXT, so this start read the list in the data folder.
  EXPECT_EQ(game.Count(Side::Installed), 2);
}

TEST(DataUnpack, NoOrAnArchiveVelkCannotReadEndsWithTheMessageAndWritesNothing) {
  const QString detwat = QStringLiteral("you must first DeTwat the DATA.TWT file");
  {
    PackedGame setup;
    const auto before = Snapshot(setup.dir);
    Answers answers;
    answers.unpack = false;
    const StartUpOutcome outcome = OpenWindow(setup, answers);
    EXPECT_FALSE(outcome.opened);
    EXPECT_TRUE(outcome.endText.contains(detwat)) << outcome.endText.toStdString();
    // A No ends start-up at once: the question about moving the archive is not reached.
    EXPECT_EQ(answers.asked, std::vector<std::string>{"unpack? Setting up"});
    EXPECT_EQ(Snapshot(setup.dir), before);
  }
  {
    PackedGame setup;
    // Replaces the good pack that PackedGame wrote. The snapshot has to come after this line, or
    // it would hold the wrong archive.
    setup.dir.write(QStringLiteral("DATA.TWT"), "no pack at all");
    const auto before = Snapshot(setup.dir);
    Answers answers;
    const StartUpOutcome outcome = OpenWindow(setup, answers);
    EXPECT_FALSE(outcome.opened);
    EXPECT_TRUE(outcome.endText.contains(detwat));
    EXPECT_TRUE(answers.asked.empty()) << "nothing to offer for an archive VELK cannot read";
    EXPECT_EQ(Snapshot(setup.dir), before);
  }
}

// The refused name is added behind five good files. An unpack that wrote each file before checking
// the next name would leave those five behind and fail the comparison.
TEST(DataUnpack, ANameTheRulesRefuseWritesNothing) {
  struct Case {
    const char* name;
    std::string member;
  };
  // The last case is a fine name by itself. It is refused because GENERAL.TXT is in the pack too,
  // and a folder that ignores case could hold only one of the two.
  const std::vector<Case> cases{
      {"parent step", ".."},
      {"ours", ".velk-x"},
      {"ours in capitals", ".VELK-install"},
      {"device", "CON"},
      {"device with an ending", "nul.txt"},
      {"a character Windows cannot hold", "A:B.TXT"},
      {"ends in a dot", "GENERAL."},
      {"control character", "BAD\x01.TXT"},
      {"VELK's own list", "AVAILABLE.TXT"},
      {"a list's backup", "OPPONENT.OLD"},
      {"the saves", "SAVEDGAMES.ARS"},
      {"a case twin", "general.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PackMember> files = GameArchiveFiles();
    files.push_back({c.member, "hostile"});
    PackedGame setup(files);
    // The data folder is there beforehand with a file of its own, which must also come through
    // unchanged.
    setup.dir.write(QStringLiteral("data/.keep"), "");
    const auto before = Snapshot(setup.dir);
    ASSERT_TRUE(setup.dir.exists(QStringLiteral("data/.keep")));
    Game game;
    ASSERT_TRUE(game.SetProgramFile(setup.exe()));
    // Lock gives back an error or nothing, so false means that the lock is held.
    ASSERT_FALSE(game.Lock());
    const DataUnpackReport report = UnpackDataArchive(game.GameDir());
    game.Unlock();
    EXPECT_FALSE(report.unpacked());
    EXPECT_FALSE(report.Problem().isEmpty());
    EXPECT_EQ(Snapshot(setup.dir), before);
    EXPECT_EQ(setup.Records(), 0u);
  }
}

TEST(DataUnpack, NeverWritesOverAFileAndTakesOutOnlyWhatItWrote) {
  PackedGame setup;
  const std::string pack = setup.dir.read(QStringLiteral("DATA.TWT"));
  setup.dir.write(QStringLiteral("Data/general.txt"), "the player's own settings\r\n");
  setup.dir.write(QStringLiteral("Data/EMPTY.DAT"), "");  // the pack's bytes
  const auto before = Snapshot(setup.dir);
  Game game;
  ASSERT_TRUE(game.SetProgramFile(setup.exe()));
  ASSERT_FALSE(game.Lock());
  const DataUnpackReport report = UnpackDataArchive(game.GameDir());
  ASSERT_TRUE(report.unpacked()) << report.Problem().toStdString();
  // The five files fall into three groups: GENERAL.TXT has other bytes on disk and is kept,
  // EMPTY.DAT already has the pack's bytes and is found, and the remaining three are written. Both
  // names are matched without regard to case and reported as spelled on disk.
  EXPECT_EQ(report.install.kept, QStringList{QStringLiteral("Data/general.txt")});
  EXPECT_EQ(report.install.found, QStringList{QStringLiteral("Data/EMPTY.DAT")});
  EXPECT_EQ(report.install.written.size(), 3);
  EXPECT_EQ(setup.dir.read(QStringLiteral("Data/general.txt")), "the player's own settings\r\n");
  EXPECT_EQ(setup.dir.read(QStringLiteral("Data/Pixelmap.Pix")), Binary("pixelmap", 5001));
  EXPECT_FALSE(setup.dir.exists(QStringLiteral("data")))
      << "the files go into the data folder as spelled on disk";

  // Moves the archive aside first, so that the removal below has something to bring back.
  ASSERT_FALSE(game.MoveArchiveAside());
  // The player's change since is kept and named.
  setup.dir.write(QStringLiteral("Data/RACES.TXT"), "changed since\r\n");
  const UnpackedRemoval removal = RemoveUnpacked(game.GameDir());
  game.Unlock();
  ASSERT_FALSE(removal.error) << removal.error->message().toStdString();
  EXPECT_EQ(removal.uninstall.changed, QStringList{QStringLiteral("Data/RACES.TXT")});
  EXPECT_TRUE(removal.archiveBack);
  EXPECT_EQ(setup.dir.read(QStringLiteral("DATA.TWT")), pack);
  // What should be left is the folder as it was plus the changed RACES.TXT. OPPONENT.TXT and
  // Pixelmap.Pix were written and not touched since, so they go; the kept and the found file were
  // never the unpack's to remove.
  auto expected = before;
  expected[QStringLiteral("Data/RACES.TXT")] = "changed since\r\n";
  EXPECT_EQ(Snapshot(setup.dir), expected);
  // The record goes even though one of its files stayed behind.
  EXPECT_EQ(setup.Records(), 0u);
}

TEST(DataUnpack, AFolderMadeForTheUnpackGoesWithItAndNoRecordIsNoRemoval) {
  PackedGame setup;
  const auto before = Snapshot(setup.dir);
  Game game;
  ASSERT_TRUE(game.SetProgramFile(setup.exe()));
  ASSERT_FALSE(game.Lock());
  // Asked for before any unpack, the removal must fail with a message, and that failure must not
  // hinder the unpack that follows.
  const UnpackedRemoval nothing = RemoveUnpacked(game.GameDir());
  ASSERT_TRUE(nothing.error);
  EXPECT_TRUE(nothing.error->message().contains(QStringLiteral("no record of unpacking")));
  ASSERT_TRUE(UnpackDataArchive(game.GameDir()).unpacked());
  EXPECT_TRUE(setup.dir.exists(QStringLiteral("data/OPPONENT.TXT")));
  const UnpackedRemoval removal = RemoveUnpacked(game.GameDir());
  game.Unlock();
  ASSERT_FALSE(removal.error) << removal.error->message().toStdString();
  // The flag tells whether the removal moved the archive back, not whether DATA.TWT is there: here
  // it is there all along.
  EXPECT_FALSE(removal.archiveBack) << "the archive was never moved";
  EXPECT_EQ(Snapshot(setup.dir), before);
}

}  // namespace
}  // namespace velk::tests
