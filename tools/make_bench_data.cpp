// velk-benchdata DIR [--size BYTES] [--blocks N]: writes the benchmark data
// into DIR, the same bytes on every run (a fixed seed):
//
//   DIR/archive.twt                  a synthetic game archive of BYTES bytes
//                                    (128 MiB unless told) holding N opponent
//                                    blocks (4000 unless told) scattered among
//                                    binary bytes, NUL runs, stray CR and LF
//                                    and text lines; headed "// OPPONENT 0",
//                                    "// OPPONENT 1", ... as the game writes
//                                    them, the first one near the start
//   DIR/lists/dup-installed.txt      the archive's cars of the first half
//   DIR/lists/dup-available.txt      the archive's cars of the second half
//   DIR/lists/full-installed.txt     4097 cars: the first half and others
//   DIR/lists/full-available.txt     4097 cars: the second half and others
//   DIR/game-full/                   a game directory with the two full lists,
//                                    every car with its own files in
//                                    data/cars/: a folder B/ or a pack B.TWT
//                                    in turn (a car file whose name line
//                                    fits, an actor, a model, a material)
//   DIR/game-empty/                  a game directory with two empty lists
//
// Every name is invented. No line of the filler starts with "// OP", so the
// archive's blocks are exactly the N written; every archive car is new to
// empty stores and a duplicate against either pair of lists (some list
// copies differ in letter case or end blanks, which the car key ignores).
#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "cars/OpponentListFile.h"
#include "files/Text.h"
#include "game/Pack.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kDefaultSize = uint64_t(128) << 20;
constexpr int kDefaultBlocks = 4000;

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n
  uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }

 private:
  uint64_t s_;
};

// Three-byte syllables: joined they give names that differ whenever their
// syllables differ. "m\xE9l" carries a Windows-1252 letter.
const char* const kSyllables[] = {"var", "kor", "zel", "mip", "tor", "bax", "qui", "dro",
                                  "fen", "gul", "hes", "jat", "lom", "nuv", "pex", "rai",
                                  "sol", "tuk", "vim", "wex", "yor", "zan", "m\xE9l", "osk"};
constexpr uint32_t kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);
const char* const kKinds[] = {"Hauler", "Sprinter", "Crusher", "Wagon",  "Roadster", "Dozer",
                              "Coupe",  "Buggy",    "Rammer",  "Tanker", "Hearse",   "Racer",
                              "Prowler", "Tractor", "Limo",    "Pickup"};
constexpr uint32_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);
constexpr uint32_t kNameCount = kSyllableCount * kSyllableCount * kKindCount;  // 9216

const char* const kWords[] = {"smashes", "anything", "that", "moves", "on", "the", "track",
                              "loud",    "heavy",    "rusty", "quick", "mean", "wheels",
                              "burns",   "rubber",   "never", "brakes", "for",  "pedestrians"};
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string Capital(const char* syllable) {
  std::string s(syllable);
  s[0] = char(s[0] - 32);
  return s;
}

// The invented car number i (0 <= i < kNameCount); different i give
// different car keys. Cars are spread over the name space so that
// neighbours share no syllable.
velk::CarRecord MakeCar(uint32_t i) {
  const uint32_t j = uint32_t((uint64_t(i) * 7919u) % kNameCount);
  const char* a = kSyllables[j % kSyllableCount];
  const char* b = kSyllables[(j / kSyllableCount) % kSyllableCount];
  const char* kind = kKinds[j / (kSyllableCount * kSyllableCount)];

  velk::CarRecord car;
  car.DriverName = Capital(b) + a + " " + Capital(a) + "str\xF6m";
  car.ShortDriverName = Capital(b) + a;
  car.CarName = Capital(a) + b + " " + kind;
  // Some names carry what the car key ignores: blanks at the ends, a TAB.
  if (i % 9 == 4) car.CarName += ' ';
  if (i % 13 == 6) car.CarName = " \t" + car.CarName;
  car.Strength = std::to_string(1 + i % 5);
  car.CostToBuy = std::to_string(10000 + (i % 40) * 2500);
  car.NetAvailability = (i % 3 == 0) ? "never" : "all";
  // One FileName per car: its syllables and a letter for its kind.
  car.FileName = std::string(a) + b + char('A' + j / (kSyllableCount * kSyllableCount)) + ".TXT";
  for (char& c : car.FileName) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  for (int f = 7; f < velk::CarRecord::kFieldCount; ++f) {
    std::string line;
    for (uint32_t w = 0; w < 6 + (i + f) % 5; ++w) {
      if (!line.empty()) line += ' ';
      line += kWords[(i * 7 + uint32_t(f) * 3 + w * 5) % kWordCount];
    }
    car.field(f) = line;
  }
  return car;
}

// The same car as a list holds it: now and then in other letter case or
// with an end blank, which leaves its car key unchanged.
velk::CarRecord ListCopy(const velk::CarRecord& car, uint32_t i) {
  velk::CarRecord copy = car;
  if (i % 5 == 2) {
    for (char& c : copy.CarName) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  }
  if (i % 7 == 3) copy.CarName += "  ";
  return copy;
}

void AppendBlock(std::string& out, int index, const velk::CarRecord& car) {
  // The game's own headers: one blank before the number.
  out += "// OPPONENT ";
  out += std::to_string(index);
  out += "\r\n";
  for (int f = 0; f < velk::CarRecord::kFieldCount; ++f) {
    out += car.field(f);
    out += "\r\n";
  }
}

bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

// Filler of exactly len bytes (len >= 2): segments of random binary bytes
// (NUL, CR and LF among them), NUL runs and text lines ending in CR LF, LF
// or CR, comment lines "// ..." included. It ends with CR LF so that the
// next header starts a line, and no line in it starts with "// OP" in any
// letter case.
void AppendFiller(std::string& out, size_t len, Rng& rng) {
  const size_t start = out.size();
  static const char* const kText[] = {
      "// texture list follows", "// Version 2", "//", "// order: x, y, z",
      "// O-ring sizes",         "//OPP",        "0.5, 1.25, 3.0",  "12, 4, 7",
      "$SHADE default.pix",      "MATERIAL body", "end of section", "  // indented"};
  constexpr uint32_t kTextCount = sizeof(kText) / sizeof(kText[0]);
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};

  while (out.size() - start < len) {
    const size_t left = len - (out.size() - start);
    const uint32_t kind = rng.Below(20);
    size_t n = std::min<size_t>(left, 64 + rng.Below(4096));
    if (kind < 12) {  // binary bytes
      for (size_t k = 0; k < n; k += 8) {
        uint64_t v = rng.Next();
        for (size_t b = 0; b < 8 && k + b < n; ++b, v >>= 8) out += char(v & 0xFF);
      }
    } else if (kind < 15) {  // a NUL run
      out.append(n, '\0');
    } else {  // text lines
      const size_t stop = out.size() + n;
      while (out.size() < stop) {
        out += kText[rng.Below(kTextCount)];
        out += kEnds[rng.Below(5)];
      }
      out.resize(stop);
    }
  }
  out[start + len - 2] = '\r';
  out[start + len - 1] = '\n';

  // No line may start a block: "// OP" at a line start loses its O.
  for (size_t p = start; p + 5 <= out.size(); ++p) {
    const bool lineStart = (p == start) || IsLineEnd(static_cast<unsigned char>(out[p - 1]));
    if (!lineStart || out[p] != '/') continue;
    if (out[p + 1] == '/' && out[p + 2] == ' ' && (out[p + 3] | 0x20) == 'o' &&
        (out[p + 4] | 0x20) == 'p') {
      out[p + 3] = 'X';
    }
  }
}

bool WriteBytes(const QString& path, const std::string& bytes) {
  FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Writes the archive in pieces: it never holds more than one gap and block.
bool WriteArchive(const QString& path, uint64_t size, const std::vector<velk::CarRecord>& cars) {
  std::vector<std::string> blocks(cars.size());
  uint64_t blockBytes = 0;
  for (size_t k = 0; k < cars.size(); ++k) {
    AppendBlock(blocks[k], int(k), cars[k]);
    blockBytes += blocks[k].size();
  }
  // Gaps: one before the first block, one after each block; the last gap
  // takes what is left over.
  const uint64_t gaps = cars.size() + 1;
  if (size < blockBytes + gaps * 2) {
    std::fprintf(stderr, "velk-benchdata: %llu bytes cannot hold %zu blocks\n",
                 static_cast<unsigned long long>(size), cars.size());
    return false;
  }
  const uint64_t gap = (size - blockBytes) / gaps;
  const uint64_t lastGap = size - blockBytes - gap * (gaps - 1);

  FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!f) return false;
  Rng rng(0xC0FFEE5EEDull);
  std::string piece;
  bool ok = true;
  for (uint64_t g = 0; g < gaps && ok; ++g) {
    piece.clear();
    AppendFiller(piece, size_t(g + 1 == gaps ? lastGap : gap), rng);
    if (g < cars.size()) piece += blocks[g];
    ok = std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
  }
  return std::fclose(f) == 0 && ok;
}

bool WriteList(const QString& path, const std::vector<velk::CarRecord>& cars) {
  velk::CarStore store;
  for (const velk::CarRecord& car : cars) velk::AppendCar(store, car);
  if (auto error = velk::WriteOpponentList(store, store.count(), path)) {
    std::fprintf(stderr, "velk-benchdata: %s\n", qPrintable(error->message()));
    return false;
  }
  return true;
}

// The files of the car whose FileName is fileName, as the game needs them.
std::vector<velk::PackMember> CarMembers(const std::string& fileName) {
  const std::string base = fileName.substr(0, fileName.size() - 4);
  return {{fileName, "// an invented car\r\nVERSION 1\r\n" + fileName + "\r\n// the rest of it\r\n"},
          {base + ".ACT", "actor of " + base},
          {base + ".DAT", "model of " + base},
          {base + ".MAT", "material of " + base}};
}

// Each car's own files under dir/data/cars/: a folder and a pack in turn.
bool WriteCarFiles(const QString& dir, const std::vector<velk::CarRecord>& cars) {
  const QString root = dir + "/data/cars/";
  if (!cars.empty() && !QDir().mkpath(root)) return false;
  for (size_t k = 0; k < cars.size(); ++k) {
    const std::string& fileName = cars[k].FileName;
    const QString base = velk::host::FromGameText(fileName.substr(0, fileName.size() - 4));
    const std::vector<velk::PackMember> members = CarMembers(fileName);
    if (k % 2) {
      if (!WriteBytes(root + base + ".TWT", velk::PackBytes(members))) return false;
      continue;
    }
    if (!QDir().mkpath(root + base)) return false;
    for (const velk::PackMember& m : members) {
      if (!WriteBytes(root + base + '/' + velk::host::FromGameText(m.name), m.bytes)) return false;
    }
  }
  return true;
}

bool WriteGame(const QString& dir, const std::vector<velk::CarRecord>& installed,
               const std::vector<velk::CarRecord>& available) {
  if (!QDir().mkpath(dir + "/data")) return false;
  if (!WriteCarFiles(dir, installed) || !WriteCarFiles(dir, available)) return false;
  if (!WriteBytes(dir + "/carma2.exe", "MZ placeholder for the game's program\r\n")) return false;
  if (!WriteList(dir + "/data/opponent.txt", installed)) return false;
  // An empty Available list has no records, as start-up leaves it.
  if (available.empty()) return WriteBytes(dir + "/data/available.txt", std::string());
  return WriteList(dir + "/data/available.txt", available);
}

const char kUsage[] = "usage: velk-benchdata DIR [--size BYTES] [--blocks N]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  // The folder comes first; an option in its place is never taken for one.
  if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argv[1][0] == '-') return Usage();
  const QString dir = QString::fromLocal8Bit(argv[1]);
  uint64_t size = kDefaultSize;
  int blocks = kDefaultBlocks;
  for (int a = 2; a < argc; ++a) {
    if (std::strcmp(argv[a], "--size") == 0 && a + 1 < argc) {
      size = std::strtoull(argv[++a], nullptr, 10);
    } else if (std::strcmp(argv[a], "--blocks") == 0 && a + 1 < argc) {
      blocks = std::atoi(argv[++a]);
    } else {
      return Usage();
    }
  }
  // Both halves of the archive's cars must fit a list beside others.
  if (blocks < 2 || blocks > 2 * velk::CarStore::kCapacity) {
    std::fprintf(stderr, "velk-benchdata: --blocks must be 2 to %d\n",
                 2 * velk::CarStore::kCapacity);
    return 2;
  }
  if (!QDir().mkpath(dir + "/lists")) {
    std::fprintf(stderr, "velk-benchdata: cannot make %s\n", argv[1]);
    return 1;
  }

  std::vector<velk::CarRecord> archive;
  for (int i = 0; i < blocks; ++i) archive.push_back(MakeCar(uint32_t(i)));

  // The two halves as the lists hold them, then the two full lists: each
  // half topped up to 4097 with cars the archive does not hold.
  const int half = blocks / 2;
  std::vector<velk::CarRecord> dupInstalled, dupAvailable;
  for (int i = 0; i < blocks; ++i) {
    (i < half ? dupInstalled : dupAvailable).push_back(ListCopy(archive[i], uint32_t(i)));
  }
  std::vector<velk::CarRecord> fullInstalled = dupInstalled, fullAvailable = dupAvailable;
  uint32_t next = uint32_t(blocks);
  while (int(fullInstalled.size()) < velk::CarStore::kCapacity) fullInstalled.push_back(MakeCar(next++));
  while (int(fullAvailable.size()) < velk::CarStore::kCapacity) fullAvailable.push_back(MakeCar(next++));

  bool ok = WriteArchive(dir + "/archive.twt", size, archive);
  ok = ok && WriteList(dir + "/lists/dup-installed.txt", dupInstalled);
  ok = ok && WriteList(dir + "/lists/dup-available.txt", dupAvailable);
  ok = ok && WriteList(dir + "/lists/full-installed.txt", fullInstalled);
  ok = ok && WriteList(dir + "/lists/full-available.txt", fullAvailable);
  ok = ok && WriteGame(dir + "/game-full", fullInstalled, fullAvailable);
  ok = ok && WriteGame(dir + "/game-empty", {}, {});
  if (!ok) {
    std::fprintf(stderr, "velk-benchdata: could not write into %s\n", argv[1]);
    return 1;
  }
  std::printf("%s/archive.twt: %llu bytes, %d opponent blocks\n", argv[1],
              static_cast<unsigned long long>(size), blocks);
  std::printf("lists: dup %zu + %zu cars, full %zu + %zu cars\n", dupInstalled.size(),
              dupAvailable.size(), fullInstalled.size(), fullAvailable.size());
  return 0;
}
