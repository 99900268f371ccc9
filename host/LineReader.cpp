#include "host/LineReader.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELK_X86_SIMD 1
#endif

namespace velk::host {
namespace {

// The first CR or LF in [p, p + n), or nullptr. List lines are short, so
// one pass for either byte beats two searches for one byte each.
const char* FindLineEnd(const char* p, size_t n) {
  size_t i = 0;
#ifdef VELK_X86_SIMD
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int m = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
    if (m) return p + i + __builtin_ctz(unsigned(m));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' || p[i] == '\r') return p + i;
  }
  return nullptr;
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// True when the bytes at p spell prefix, ASCII letters folded to upper case.
bool StartsWithFolded(const char* p, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') c = char(c - ('a' - 'A'));
    if (c != prefix[i]) return false;
  }
  return true;
}

// ---- finding line starts ------------------------------------------------------
//
// Each search returns the first q in [from, end) where a line starts (q[-1]
// is a CR or an LF) whose first bytes may be the prefix sought, or end;
// from[-1] must be readable. The test is a sieve: it never drops a line
// that starts with the prefix, and the caller tests each line it lets
// through in full. Game archives hold many lines that begin with "//", so
// the sieve looks further than the first byte.

constexpr int kSieve = 5;

// Byte i passes when (byte | fold[i]) == value[i]: an ASCII letter in
// either case, any other byte exactly, and anything behind a short prefix.
struct Sieve {
  unsigned char value[kSieve];
  unsigned char fold[kSieve];
};

Sieve MakeSieve(std::string_view prefix) {
  Sieve sieve;
  for (int i = 0; i < kSieve; ++i) {
    if (size_t(i) >= prefix.size()) {
      sieve.value[i] = sieve.fold[i] = 0xFF;
    } else if (prefix[i] >= 'A' && prefix[i] <= 'Z') {
      sieve.value[i] = static_cast<unsigned char>(prefix[i] | 0x20);
      sieve.fold[i] = 0x20;
    } else {
      sieve.value[i] = static_cast<unsigned char>(prefix[i]);
      sieve.fold[i] = 0;
    }
  }
  return sieve;
}

// The bytes from q that lie before end pass the sieve.
bool Passes(const char* q, const char* end, const Sieve& sieve) {
  for (int i = 0; i < kSieve && q + i < end; ++i) {
    if ((static_cast<unsigned char>(q[i]) | sieve.fold[i]) != sieve.value[i]) return false;
  }
  return true;
}

const char* FindLineStartPlain(const char* from, const char* end, const Sieve& sieve) {
  const char first = static_cast<char>(sieve.value[0]);
  while (from < end) {
    const char* q = static_cast<const char*>(std::memchr(from, first, size_t(end - from)));
    if (!q) return end;
    if (IsLineEnd(q[-1]) && Passes(q, end, sieve)) return q;
    from = q + 1;
  }
  return end;
}

using FindLineStartFn = const char* (*)(const char*, const char*, const Sieve&);

#ifdef VELK_X86_SIMD
// The vector searches take 64 positions at a time and sieve each on the
// byte before it (a line end), its first byte and its fourth and fifth (the
// letters of "// OP", which comment lines seldom have); a position that
// passes is tried in full by the plain sieve's caller. They read from one
// byte before a position to kSieve - 1 bytes after it, so the last bytes of
// a block are left to the plain search.
constexpr ptrdiff_t kSpan = 64 + kSieve - 1;

// SSE2 is part of every x86-64 processor.
const char* FindLineStartSse2(const char* from, const char* end, const Sieve& sieve) {
  auto set = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
  const __m128i lf = set('\n'), cr = set('\r');
  const __m128i v0 = set(sieve.value[0]), f0 = set(sieve.fold[0]);
  const __m128i v3 = set(sieve.value[3]), f3 = set(sieve.fold[3]);
  const __m128i v4 = set(sieve.value[4]), f4 = set(sieve.fold[4]);
  auto at = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto is = [](__m128i bytes, __m128i fold, __m128i value) {
    return _mm_cmpeq_epi8(_mm_or_si128(bytes, fold), value);
  };
  while (end - from >= kSpan) {
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      const char* p = from + 16 * k;
      const __m128i before = at(p - 1);
      const __m128i lineStart =
          _mm_or_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before, cr));
      const __m128i hit = _mm_and_si128(
          _mm_and_si128(lineStart, is(at(p), f0, v0)),
          _mm_and_si128(is(at(p + 3), f3, v3), is(at(p + 4), f4, v4)));
      m |= uint64_t(uint32_t(_mm_movemask_epi8(hit))) << (16 * k);
    }
    if (m) return from + __builtin_ctzll(m);
    from += 64;
  }
  return FindLineStartPlain(from, end, sieve);
}

#define VELK_AVX2 __attribute__((target("avx2")))

VELK_AVX2 inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

VELK_AVX2 inline __m256i Is32(__m256i bytes, __m256i fold, __m256i value) {
  return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, fold), value);
}

VELK_AVX2 const char* FindLineStartAvx2(const char* from, const char* end,
                                        const Sieve& sieve) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  const __m256i v0 = _mm256_set1_epi8(static_cast<char>(sieve.value[0]));
  const __m256i f0 = _mm256_set1_epi8(static_cast<char>(sieve.fold[0]));
  const __m256i v3 = _mm256_set1_epi8(static_cast<char>(sieve.value[3]));
  const __m256i f3 = _mm256_set1_epi8(static_cast<char>(sieve.fold[3]));
  const __m256i v4 = _mm256_set1_epi8(static_cast<char>(sieve.value[4]));
  const __m256i f4 = _mm256_set1_epi8(static_cast<char>(sieve.fold[4]));
  while (end - from >= kSpan) {
    uint64_t m = 0;
    for (int k = 0; k < 2; ++k) {
      const char* p = from + 32 * k;
      const __m256i before = Load32(p - 1);
      const __m256i lineStart =
          _mm256_or_si256(_mm256_cmpeq_epi8(before, lf), _mm256_cmpeq_epi8(before, cr));
      const __m256i hit = _mm256_and_si256(
          _mm256_and_si256(lineStart, Is32(Load32(p), f0, v0)),
          _mm256_and_si256(Is32(Load32(p + 3), f3, v3), Is32(Load32(p + 4), f4, v4)));
      m |= uint64_t(uint32_t(_mm256_movemask_epi8(hit))) << (32 * k);
    }
    if (m) return from + __builtin_ctzll(m);
    from += 64;
  }
  return FindLineStartPlain(from, end, sieve);
}
#endif

FindLineStartFn PickFindLineStart(int level) {
#ifdef VELK_X86_SIMD
  __builtin_cpu_init();
  if (level < 0) level = 2;
  if (level >= 2 && __builtin_cpu_supports("avx2")) return FindLineStartAvx2;
  if (level >= 1) return FindLineStartSse2;
#else
  (void)level;
#endif
  return FindLineStartPlain;
}

FindLineStartFn& FindLineStart() {
  static FindLineStartFn fn = PickFindLineStart(-1);
  return fn;
}

}  // namespace

namespace seam {
void SetLineStartSearch(int level) { FindLineStart() = PickFindLineStart(level); }
}  // namespace seam

// ---- opening and taking blocks ---------------------------------------------------

LineReader::LineReader(size_t bufferSize)
    : blockSize_(std::max(bufferSize, kMinBufferSize)),
      storage_(new char[kHeadroom + blockSize_ + kAlign]) {
  // The kernel copies into a cache-line-aligned buffer several times faster
  // than into one that is not, so reads always start at such an address.
  const uintptr_t at = reinterpret_cast<uintptr_t>(storage_.get()) + kHeadroom;
  const uintptr_t aligned = (at + kAlign - 1) / kAlign * kAlign;
  base_ = reinterpret_cast<char*>(aligned) - kHeadroom;
}

LineReader::~LineReader() = default;

FileStatus LineReader::Open(const QString& path) {
  pos_ = end_ = kHeadroom;
  eof_ = false;
  error_.reset();
  return file_.Open(path);
}

bool LineReader::ReadMore() {
  if (eof_) return false;
  size_t got = 0;
  if (auto error = file_.Read(base_ + end_, kHeadroom + blockSize_ - end_, got)) {
    error_ = error;
    got = 0;
  }
  if (got == 0) {
    eof_ = true;
    file_.Close();
    return false;
  }
  end_ += got;
  return true;
}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  pos_ = end_ = kHeadroom;
  return ReadMore();
}

bool LineReader::Ensure(size_t n) {
  if (end_ - pos_ >= n) return true;
  if (eof_) return false;
  // The few bytes left go into the headroom, just before the aligned read.
  const size_t left = end_ - pos_;
  std::memmove(base_ + kHeadroom - left, base_ + pos_, left);
  pos_ = kHeadroom - left;
  end_ = kHeadroom;
  while (end_ - pos_ < n) {
    if (!ReadMore()) return false;
  }
  return true;
}

bool LineReader::AtEnd() { return !Fill(); }

// ---- lines ---------------------------------------------------------------------

void LineReader::EatLineEnd() {
  const char c = base_[pos_++];
  // A CR that ends one block may have its LF at the start of the next.
  if (c == '\r' && Fill() && base_[pos_] == '\n') ++pos_;
}

void LineReader::ReadLine(std::string& out) {
  out.clear();
  while (Fill()) {
    const char* start = base_ + pos_;
    const size_t n = end_ - pos_;
    const char* stop = FindLineEnd(start, n);
    if (!stop) {
      out.append(start, n);
      pos_ = end_;
      continue;
    }
    out.append(start, size_t(stop - start));
    pos_ += size_t(stop - start);
    EatLineEnd();
    return;
  }
}

size_t LineReader::ReadLinePrefix(std::string& out, size_t limit) {
  out.clear();
  size_t length = 0;
  while (Fill()) {
    const char* start = base_ + pos_;
    const size_t n = end_ - pos_;
    const char* stop = FindLineEnd(start, n);
    const size_t take = stop ? size_t(stop - start) : n;
    if (out.size() < limit) out.append(start, std::min(take, limit - out.size()));
    length += take;
    pos_ += take;
    if (stop) {
      EatLineEnd();
      break;
    }
  }
  return length;
}

void LineReader::SkipLine() {
  while (Fill()) {
    const char* start = base_ + pos_;
    const char* stop = FindLineEnd(start, end_ - pos_);
    if (!stop) {
      pos_ = end_;
      continue;
    }
    pos_ += size_t(stop - start);
    EatLineEnd();
    return;
  }
}

bool LineReader::SkipToLineStartingWith(std::string_view prefix) {
  assert(!prefix.empty() && prefix.size() <= kMaxPrefix);
  const char first = prefix[0];
  const Sieve sieve = MakeSieve(prefix);
  const FindLineStartFn find = FindLineStart();
  // Every public call leaves the reader at the start of a line. Further on,
  // a byte starts a line exactly when the byte before it is a CR or an LF:
  // the LF of a CR LF pair follows a CR but is never `first`.
  bool atLineStart = true;
  for (;;) {
    if (!Fill()) return false;
    size_t hit = end_;
    if (atLineStart && base_[pos_] == first) {
      hit = pos_;
    } else if (pos_ + 1 < end_) {
      hit = size_t(find(base_ + pos_ + 1, base_ + end_, sieve) - base_);
    }
    if (hit == end_) {
      // No line start with `first` in this block; whether the next block
      // begins a line depends on this one's last byte.
      atLineStart = IsLineEnd(base_[end_ - 1]);
      pos_ = end_;
      continue;
    }
    pos_ = hit;
    if (Ensure(prefix.size()) && StartsWithFolded(base_ + pos_, prefix)) {
      SkipLine();
      return true;
    }
    // Not the line sought: go on behind its first byte, which is no line end.
    ++pos_;
    atLineStart = false;
  }
}

}  // namespace velk::host
