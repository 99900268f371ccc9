#include "files/LineReader.h"

#include "files/LineEnd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace velk::host {
namespace {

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
// FindLineStart returns the first q in [from, end) where a line starts (q[-1]
// is a CR or an LF) whose first bytes may be the prefix sought, or end;
// from[-1] must be readable. The test is a sieve: it never drops a line that
// starts with the prefix, and the caller tests each line it lets through in
// full. Game archives hold many lines that begin with "//" (and '/' is
// common in their binary parts), so the sieve looks at the byte before a
// position, its first byte and its fourth and fifth (the letters of "// OP",
// which comment lines seldom have).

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

// The bytes from q that lie before end pass the whole sieve.
bool Passes(const char* q, const char* end, const Sieve& sieve) {
  for (int i = 0; i < kSieve && q + i < end; ++i) {
    if ((static_cast<unsigned char>(q[i]) | sieve.fold[i]) != sieve.value[i]) return false;
  }
  return true;
}

constexpr ptrdiff_t kBlock = 128;

// Whether position p passes the block sieve; p[-1] to p[4] are readable.
// The prefix's first byte is no letter, so it is compared exactly.
inline unsigned char Candidate(const unsigned char* p, unsigned char v0, unsigned char v3,
                               unsigned char f3, unsigned char v4, unsigned char f4) {
  const unsigned char before = p[-1];
  return static_cast<unsigned char>((before == '\n') | (before == '\r')) &
         static_cast<unsigned char>(p[0] == v0) &
         static_cast<unsigned char>((p[3] | f3) == v3) &
         static_cast<unsigned char>((p[4] | f4) == v4);
}

const char* FindLineStart(const char* from, const char* end, const Sieve& sieve) {
  const unsigned char v0 = sieve.value[0];
  const unsigned char v3 = sieve.value[3], f3 = sieve.fold[3];
  const unsigned char v4 = sieve.value[4], f4 = sieve.fold[4];
  // Blocks of kBlock positions: a branch-free loop the compiler turns into
  // vector code, then a plain look for the position in a block that passed.
  while (end - from >= kBlock + kSieve - 1) {
    const auto* p = reinterpret_cast<const unsigned char*>(from);
    unsigned char any = 0;
    for (ptrdiff_t i = 0; i < kBlock; ++i) any |= Candidate(p + i, v0, v3, f3, v4, f4);
    if (any) {
      for (ptrdiff_t i = 0; i < kBlock; ++i) {
        if (Candidate(p + i, v0, v3, f3, v4, f4)) return from + i;
      }
    }
    from += kBlock;
  }
  // The last bytes of a block, where the sieve would read past its end.
  for (; from < end; ++from) {
    if (IsLineEnd(from[-1]) && Passes(from, end, sieve)) return from;
  }
  return end;
}

}  // namespace

// ---- opening and taking blocks ---------------------------------------------------

LineReader::LineReader(size_t bufferSize)
    : blockSize_(std::max(bufferSize, kMinBufferSize)),
      storage_(new char[kHeadroom + blockSize_ + kAlign]) {
  // The kernel copies into a cache-line-aligned buffer faster than into one
  // that is not, so reads always start at such an address.
  const uintptr_t at = reinterpret_cast<uintptr_t>(storage_.get()) + kHeadroom;
  const uintptr_t aligned = (at + kAlign - 1) / kAlign * kAlign;
  base_ = reinterpret_cast<char*>(aligned) - kHeadroom;
}

LineReader::~LineReader() = default;

FileStatus LineReader::Open(const QString& path) {
  pos_ = end_ = kHeadroom;
  eof_ = false;
  counting_ = true;
  line_ = 0;
  firstLongLine_ = 0;
  stopAtLongLine_ = false;
  changed_ = false;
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
    if (!error_) changed_ = file_.ChangedSinceOpen();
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

// Asked before most lines: the common answer needs no call.
bool LineReader::AtEnd() { return pos_ >= end_ && !Fill(); }

// ---- lines ---------------------------------------------------------------------

void LineReader::EatLineEnd() {
  const char c = base_[pos_++];
  // A CR that ends one block may have its LF at the start of the next.
  if (c == '\r' && Fill() && base_[pos_] == '\n') ++pos_;
}

size_t LineReader::TakeLine(std::string* out, size_t limit) {
  if (out) out->clear();
  limit = std::min(limit, kMaxLineBytes);
  size_t length = 0;
  bool any = false;
  while (Fill()) {
    any = true;
    const char* start = base_ + pos_;
    const size_t n = end_ - pos_;
    const char* stop = FindLineEnd(start, n);
    const size_t take = stop ? size_t(stop - start) : n;
    if (out && out->size() < limit) out->append(start, std::min(take, limit - out->size()));
    length += take;
    pos_ += take;
    if (stop) {
      EatLineEnd();
      break;
    }
    if (stopAtLongLine_ && length > kMaxLineBytes) {
      // Nothing more of the file is read.
      pos_ = end_;
      eof_ = true;
      file_.Close();
      break;
    }
  }
  if (any && counting_) {
    ++line_;
    if (length > kMaxLineBytes && firstLongLine_ == 0) firstLongLine_ = line_;
  }
  return length;
}

bool LineReader::ReadLine(std::string& out) {
  // Most lines lie whole in the block read, their line end included (a CR
  // with the byte after it, which tells whether an LF follows): such a line
  // is copied into out in one step. The rest, and long lines, go the
  // general way.
  if (pos_ < end_) {
    const char* start = base_ + pos_;
    const size_t n = end_ - pos_;
    const char* stop = FindLineEnd(start, n);
    if (stop) {
      const size_t take = size_t(stop - start);
      if (take <= kMaxLineBytes && (*stop == '\n' || take + 1 < n)) {
        out.assign(start, take);
        size_t next = pos_ + take + 1;
        if (IsCrLf(stop)) ++next;
        pos_ = next;
        line_ += counting_;
        return true;
      }
    }
  }
  return TakeLine(&out, kMaxLineBytes) <= kMaxLineBytes;
}

size_t LineReader::ReadLinePrefix(std::string& out, size_t limit) {
  return TakeLine(&out, limit);
}

void LineReader::SkipLine() { TakeLine(nullptr, 0); }

bool LineReader::SkipToLineStartingWith(std::string_view prefix) {
  return SkipTo(prefix, nullptr, 0);
}

bool LineReader::SkipToLineStartingWith(std::string_view prefix, std::string& line,
                                        size_t limit) {
  return SkipTo(prefix, &line, limit);
}

bool LineReader::SkipTo(std::string_view prefix, std::string* line, size_t limit) {
  assert(!prefix.empty() && prefix.size() <= kMaxPrefix);
  counting_ = false;
  const char first = prefix[0];
  const Sieve sieve = MakeSieve(prefix);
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
      hit = size_t(FindLineStart(base_ + pos_ + 1, base_ + end_, sieve) - base_);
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
      if (line) {
        ReadLinePrefix(*line, limit);
      } else {
        SkipLine();
      }
      return true;
    }
    // Not the line sought: go on behind its first byte, which is no line end.
    ++pos_;
    atLineStart = false;
  }
}

}  // namespace velk::host
