// The pieces under velk-cli's commands: names typed on a terminal turned
// into the game's bytes, cars found by their key, and the advisory lock.
#include "cars/CarQuery.h"
#include "cars/GameTextEncoding.h"
#include "files/GameLock.h"
#include "files/Text.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <thread>

namespace velk::tests {
namespace {

// Checks three helpers against fixed inputs: the Windows-1252 encoder, the search for cars by
// name, and the lock on a game directory. The encoder is tried on chosen texts and then as the
// inverse of host::FromGameText. The lock tests use real temporary directories and two GameLock
// objects in one process, so one must shut out the other even there. Acquire gives back an empty
// status on success and an error otherwise, which is why EXPECT_FALSE stands for a lock obtained.
TEST(ToGameText, EncodesWindows1252AndRefusesWhatItLacks) {
  const struct {
    QString text;
    std::optional<std::string> bytes;
  } cases[] = {
      {QString(), std::string()},
      {QStringLiteral("Beta \u00E9clair"), std::string("Beta \xE9" "clair")},
      {QStringLiteral("\u20AC \u0160 \u0178"), std::string("\x80 \x8A \x9F")},  // the 0x80-0x9F block
      {QStringLiteral("\u00FF\u00A0"), std::string("\xFF\xA0")},
      {QStringLiteral("tab\there"), std::string("tab\there")},
      {QStringLiteral("Greek \u03A9"), std::nullopt},
      {QStringLiteral("\uFFFD"), std::nullopt},
      {QString::fromUtf8("car \xF0\x9F\x9A\x97"), std::nullopt},  // outside the BMP
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToGameText(c.text), c.bytes) << c.text.toStdString();
  }
}

TEST(ToGameText, IsTheInverseOfTheDecoderForEveryByte) {
  int encoded = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const QString decoded = host::FromGameText(byte);
    // Bytes with no character decode to U+FFFD, which ToGameText refuses, so they have no way back
    // and are left out.
    if (decoded == QString(QChar::ReplacementCharacter)) continue;
    EXPECT_EQ(ToGameText(decoded), byte) << "byte " << b;
    ++encoded;
  }
  // Guards the skip above: a decoder that gave U+FFFD for everything would otherwise pass without
  // one comparison. 256 bytes less five is 251.
  EXPECT_GE(encoded, 251) << "at most the five unassigned bytes lack a character";
}

TEST(FindCarsByName, MatchesByKeyInListOrder) {
  CarStore store;
  for (const char* name : {"Alpha", "beta", " ALPHA\t", "Alphas", "\xE9t\xE9"}) {
    CarRecord car;
    car.CarName = name;
    AppendCar(store, car);
  }
  // The name at index 2 loses its TAB and leading blank in the key; "Alphas" at 3 stays out
  // because the whole key must match.
  EXPECT_EQ(FindCarsByName(store, "alpha"), (std::vector<int>{0, 2}));
  EXPECT_EQ(FindCarsByName(store, "\tBe ta"), std::vector<int>{}) << "inner blanks count";
  EXPECT_EQ(FindCarsByName(store, "  BETA "), std::vector<int>{1});
  EXPECT_EQ(FindCarsByName(store, "\xC9T\xC9"), std::vector<int>{4}) << "accented letters";
  EXPECT_EQ(FindCarsByName(store, ""), std::vector<int>{});
}

TEST(GameLock, OneHolderAtATimeAndNoFileCreated) {
  TempDir game;
  game.write(QStringLiteral("data/opponent.txt"), "0\r\n");
  host::GameLock first;
  host::GameLock second;
  ASSERT_FALSE(first.Acquire(game.root()));
  EXPECT_TRUE(first.held());

  const host::FileStatus busy = second.Acquire(game.root(), std::chrono::milliseconds(100));
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->operation, "lock");
  EXPECT_EQ(busy->path, game.root());
  EXPECT_TRUE(busy->reason.contains(QStringLiteral("another program is changing")));
  EXPECT_FALSE(second.held());
  EXPECT_TRUE(second.busy());

  first.Release();
  // A wait of zero must still succeed once the lock is free.
  EXPECT_FALSE(second.Acquire(game.root(), std::chrono::milliseconds(0)));
  EXPECT_EQ(game.list(), QStringList{QStringLiteral("data")});
}

TEST(GameLock, WaitsForAHolderThatLetsGoInTime) {
  TempDir game;
  host::GameLock first;
  ASSERT_FALSE(first.Acquire(game.root()));
  // Lets go after 150 ms, well inside the 10 s that second may wait. The thread holds first by
  // reference, so it is joined before first goes out of scope.
  std::thread releaser([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    first.Release();
  });
  host::GameLock second;
  const host::FileStatus result = second.Acquire(game.root(), std::chrono::seconds(10));
  releaser.join();
  EXPECT_FALSE(result) << result->message().toStdString();
  EXPECT_TRUE(second.held());
}

TEST(GameLock, AMissingDirectoryFailsWithTheSystemsReason) {
  TempDir parent;
  host::GameLock lock;
  const host::FileStatus error = lock.Acquire(parent.path(QStringLiteral("gone")));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(),
            QStringLiteral("Could not lock %1: No such file or directory").arg(parent.path("gone")));
}

}  // namespace
}  // namespace velk::tests
