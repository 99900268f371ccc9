#include "host/LineReader.h"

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

}  // namespace

LineReader::LineReader(size_t bufferSize)
    : buffer_(new char[bufferSize]), capacity_(bufferSize) {}

LineReader::~LineReader() = default;

FileStatus LineReader::Open(const QString& path) {
  pos_ = end_ = 0;
  eof_ = false;
  error_.reset();
  return file_.Open(path);
}

bool LineReader::Fill() {
  if (pos_ < end_) return true;
  if (eof_) return false;
  size_t got = 0;
  if (auto error = file_.Read(buffer_.get(), capacity_, got)) {
    error_ = error;
    got = 0;
  }
  pos_ = 0;
  end_ = got;
  if (got == 0) {
    eof_ = true;
    file_.Close();
    return false;
  }
  return true;
}

bool LineReader::AtEnd() { return !Fill(); }

void LineReader::EatLineEnd() {
  const char c = buffer_[pos_++];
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

}  // namespace velk::host
