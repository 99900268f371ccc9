// The car record, the stores and the car-name key.
#include "cars/CarName.h"
#include "cars/CarStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <random>
#include <string>
#include <vector>

namespace velk {
namespace {

CarRecord Car(const std::string& name) {
  CarRecord r;
  r.CarName = name;
  r.DriverName = "Driver of " + name;
  r.Line11 = "tail " + name;
  return r;
}

std::string Names(const CarStore& s) {
  std::string out;
  for (int i = 0; i < s.count(); ++i) out += std::string(i ? "," : "") + std::string(s.slot(i).CarName);
  return out;
}

TEST(CarRecordTest, FieldsAreInFileOrder) {
  CarRecord r;
  for (int i = 0; i < CarRecord::kFieldCount; ++i) r.field(i) = std::to_string(i);
  EXPECT_EQ(r.DriverName, "0");
  EXPECT_EQ(r.ShortDriverName, "1");
  EXPECT_EQ(r.CarName, "2");
  EXPECT_EQ(r.Strength, "3");
  EXPECT_EQ(r.CostToBuy, "4");
  EXPECT_EQ(r.NetAvailability, "5");
  EXPECT_EQ(r.FileName, "6");
  EXPECT_EQ(r.Line8, "7");
  EXPECT_EQ(r.Line11, "10");
}

TEST(CarStoreTest, AppendCopiesTheRecord) {
  CarStore s;
  CarRecord a = Car("A");
  ASSERT_TRUE(AppendCar(s, a));
  a.CarName = "changed";
  EXPECT_EQ(s.count(), 1);
  EXPECT_EQ(s.slot(0).CarName, "A");
  EXPECT_EQ(s.slot(0).Line11, "tail A");
}

TEST(CarStoreTest, RemoveKeepsOrderAndCount) {
  struct Case {
    int remove;
    const char* left;
  } cases[] = {{0, "B,C"}, {1, "A,C"}, {2, "A,B"}};
  for (const auto& c : cases) {
    CarStore s;
    for (const char* n : {"A", "B", "C"}) AppendCar(s, Car(n));
    RemoveCarAt(s, int16_t(c.remove));
    EXPECT_EQ(Names(s), c.left) << "removing " << c.remove;
    EXPECT_EQ(s.slot(0).DriverName, "Driver of " + std::string(s.slot(0).CarName));
  }
}

TEST(CarStoreTest, RemovingTheOnlyCarThenAppendingReusesSlotZero) {
  CarStore s;
  AppendCar(s, Car("A"));
  RemoveCarAt(s, 0);
  EXPECT_EQ(s.count(), 0);
  AppendCar(s, Car("B"));
  EXPECT_EQ(Names(s), "B");
  EXPECT_EQ(s.slot(0).Line11, "tail B");
}

TEST(CarStoreTest, MoveAppendsBeforeRemoving) {
  CarStore source, target;
  AppendCar(source, Car("A"));
  AppendCar(source, Car("B"));
  ASSERT_TRUE(AppendCar(target, source.slot(0)));
  RemoveCarAt(source, 0);
  EXPECT_EQ(Names(target), "A");
  EXPECT_EQ(Names(source), "B");
  EXPECT_EQ(target.slot(0).DriverName, "Driver of A");
}

TEST(CarStoreTest, HoldsExactly4097CarsAndRefusesTheNext) {
  CarStore s;
  for (int i = 0; i < CarStore::kCapacity; ++i) ASSERT_TRUE(AppendCar(s, Car(std::to_string(i))));
  EXPECT_EQ(s.count(), 4097);
  EXPECT_TRUE(s.full());
  EXPECT_FALSE(AppendCar(s, Car("one too many")));
  EXPECT_EQ(s.count(), 4097);
  EXPECT_EQ(s.slot(4096).CarName, "4096");
  RemoveCarAt(s, 0);
  EXPECT_EQ(s.slot(0).CarName, "1");
  EXPECT_EQ(s.slot(4095).CarName, "4096");
}

TEST(CarStoreTest, StoresMayHoldEqualKeys) {
  CarStore s;
  AppendCar(s, Car("Bus"));
  AppendCar(s, Car("BUS"));
  EXPECT_EQ(s.count(), 2);
}

// A car whose every field differs from those of other cars and whose
// lengths vary, so that a field read from the wrong place shows.
CarRecord Numbered(int n) {
  CarRecord r;
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    r.field(f) = std::to_string(n) + ":" + std::to_string(f) + std::string(size_t((n * 7 + f) % 23), 'x');
  }
  return r;
}

TEST(CarStoreTest, AppendingOneOfItsOwnCarsCopiesItWhileTheTextGrows) {
  // The store's text is full to its capacity, so the append must move it
  // while the car being appended still points into it.
  for (bool fromText : {false, true}) {
    CarStore s;
    if (fromText) {
      host::FileText text = "// OPPONENT 0\r\nEagle\r\n";
      text.shrink_to_fit();
      s.AdoptText(std::move(text));
      const std::string_view t = s.text();
      std::array<std::string_view, CarRecord::kFieldCount> fields{};
      fields[0] = t.substr(0, 13);
      fields[2] = t.substr(15, 5);
      ASSERT_TRUE(s.AppendInText(fields));
    } else {
      ASSERT_TRUE(AppendCar(s, Numbered(1)));
    }
    const CarRecord first = s.slot(0).ToRecord();
    for (int k = 0; k < 12; ++k) ASSERT_TRUE(AppendCar(s, s.slot(0)));
    for (int k = 0; k <= 12; ++k) EXPECT_TRUE(s.slot(k) == first) << "copy " << k;
  }
}

// Cars removed leave their bytes behind in the store's text; the store
// keeps only what is still used when the text must grow, so a long session
// of moves neither loses a byte of a car nor grows without bound.
TEST(CarStoreTest, ManyRemovalsAndAppendsKeepEveryCarAndBoundTheText) {
  CarStore s;
  std::vector<CarRecord> want;
  std::mt19937 rng(7);
  int next = 0;
  size_t mostCars = 0;
  size_t longestText = 0;
  for (int step = 0; step < 100000; ++step) {
    // Mostly a list of about 300 cars, every car removed from anywhere.
    if (want.size() > 300 || (!want.empty() && rng() % 2)) {
      const int at = int(rng() % want.size());
      RemoveCarAt(s, int16_t(at));
      want.erase(want.begin() + at);
    } else {
      ASSERT_TRUE(AppendCar(s, Numbered(next)));
      want.push_back(Numbered(next++));
    }
    mostCars = std::max(mostCars, want.size());
    longestText = std::max(longestText, s.text().size());
    if (step % 9973 == 0 || step == 99999) {
      ASSERT_EQ(s.count(), int(want.size()));
      for (int i = 0; i < s.count(); ++i) ASSERT_TRUE(s.slot(i) == want[size_t(i)]) << "car " << i;
    }
  }
  // Some 50,000 cars were appended, about 9 MB of fields; the text never
  // held much more than four times what the most cars at once used.
  const size_t mostBytesPerCar = CarRecord::kFieldCount * (8 + 22);
  EXPECT_LE(longestText, 4 * mostBytesPerCar * mostCars + 4096);
}

TEST(CarStoreTest, SwapExchangesTheCarsWithTheirText) {
  CarStore a, b;
  AppendCar(a, Car("A"));
  AppendCar(b, Car("B1"));
  AppendCar(b, Car("B2"));
  swap(a, b);
  EXPECT_EQ(Names(a), "B1,B2");
  EXPECT_EQ(Names(b), "A");
  EXPECT_EQ(a.slot(1).Line11, "tail B2");
  a.Clear();
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(Names(b), "A");
}

struct NameCase {
  std::string text;
  std::string tidy;
  std::string key;
};

TEST(CarNameTest, TidyNameAndCarKey) {
  const NameCase cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"\t\t", "", ""},
      {" \t \t ", "", ""},
      {" \tEagle ", "Eagle", "EAGLE"},
      {"Big\tBus", "BigBus", "BIGBUS"},
      {"Big \tBus", "Big Bus", "BIG BUS"},
      {" Big\tBus ", "BigBus", "BIGBUS"},
      {"Two  Blanks", "Two  Blanks", "TWO  BLANKS"},
      {"\r End\n ", "\r End\n", "\r END\n"},       // only blanks are trimmed
      {"\xA0nbsp\xA0", "\xA0nbsp\xA0", "\xA0NBSP\xA0"},  // so is no other space
      {"caf\xE9 \xFF\x9A\xDF\xF7", "caf\xE9 \xFF\x9A\xDF\xF7", "CAF\xC9 \x9F\x8A\xDF\xF7"},
      {std::string("a\0b", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TidyName(c.text), c.tidy) << c.text;
    EXPECT_EQ(CarKey(c.text), c.key) << c.text;
  }
}

TEST(CarNameTest, KeysIgnoreCaseTabsAndEndBlanksOnly) {
  EXPECT_EQ(CarKey("big bus"), CarKey(" BIG\t BUS\t"));
  EXPECT_NE(CarKey("big bus"), CarKey("big  bus"));
  EXPECT_NE(CarKey("bigbus"), CarKey("big bus"));
}

TEST(CarNameTest, LongNamesHaveNoLengthLimit) {
  const std::string longName = "\t" + std::string(70000, 'x') + " ";
  EXPECT_EQ(TidyName(longName).size(), 70000u);
  EXPECT_EQ(CarKey(longName), std::string(70000, 'X'));
}

}  // namespace
}  // namespace velk
