#include "host/LineReader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velk::host {
namespace {

// The first CR or LF in [p, p + n), or nullptr.
const char* FindLineEnd(const char* p, size_t n) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
  const size_t limit = lf ? size_t(lf - p) : n;
  const char* cr = static_cast<const char*>(std::memchr(p, '\r', limit));
  return cr ? cr : lf;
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

}  // namespace

LineReader::LineReader(size_t bufferSize)
    : capacity_(std::max(bufferSize, kMinBufferSize)) {
  buffer_.reset(new char[capacity_]);
}

LineReader::~LineReader() = default;

FileStatus LineReader::Open(const QString& path) {
  pos_ = end_ = 0;
  eof_ = false;
  error_.reset();
  return file_.Open(path);
}

bool LineReader::ReadMore() {
  if (eof_) return false;
  size_t got = 0;
  if (auto error = file_.Read(buffer_.get() + end_, capacity_ - end_, got)) {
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
  pos_ = end_ = 0;
  return ReadMore();
}

bool LineReader::Ensure(size_t n) {
  if (end_ - pos_ >= n) return true;
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < n) {
    if (!ReadMore()) return false;
  }
  return true;
}

bool LineReader::AtEnd() { return !Fill(); }

void LineReader::EatLineEnd() {
  const char c = buffer_[pos_++];
  // A CR that ends one block may have its LF at the start of the next.
  if (c == '\r' && Fill() && buffer_[pos_] == '\n') ++pos_;
}

void LineReader::ReadLine(std::string& out) {
  out.clear();
  while (Fill()) {
    const char* start = buffer_.get() + pos_;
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
    const char* start = buffer_.get() + pos_;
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
    const char* start = buffer_.get() + pos_;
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
  // Every public call leaves the reader at the start of a line. Further on,
  // a byte starts a line exactly when the byte before it is a CR or an LF:
  // the LF of a CR LF pair follows a CR but is never `first`.
  bool atLineStart = true;
  for (;;) {
    if (!Fill()) return false;
    const char* base = buffer_.get();
    size_t hit = end_;
    if (atLineStart && base[pos_] == first) {
      hit = pos_;
    } else {
      size_t from = pos_ + 1;
      while (from < end_) {
        const char* p = static_cast<const char*>(std::memchr(base + from, first, end_ - from));
        if (!p) break;
        const size_t q = size_t(p - base);
        if (IsLineEnd(base[q - 1])) {
          hit = q;
          break;
        }
        from = q + 1;
      }
    }
    if (hit == end_) {
      // No candidate in this block; whether the next block begins a line
      // depends on its last byte.
      atLineStart = IsLineEnd(base[end_ - 1]);
      pos_ = end_;
      continue;
    }
    pos_ = hit;
    if (Ensure(prefix.size()) && StartsWithFolded(buffer_.get() + pos_, prefix)) {
      SkipLine();
      return true;
    }
    // Not the line sought: go on behind its first byte, which is no line end.
    ++pos_;
    atLineStart = false;
  }
}

}  // namespace velk::host
