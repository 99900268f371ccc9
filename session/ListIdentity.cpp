#include "session/ListIdentity.h"

#include "cars/OpponentListFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace velk {

ListContent ContentOf(std::string_view bytes) {
  return ListContent{true, QByteArray(bytes.data(), qsizetype(bytes.size()))};
}

host::FileStatus ReadContent(const QString& path, ListContent& content) {
  content = ListContent{};
  if (!host::Exists(path)) return std::nullopt;
  host::InputFile file;
  if (auto error = file.Open(path)) {
    // A name a cache still showed after the file went (FUSE keeps names
    // for a while) is no file.
    if (error->reason == host::SystemReason(ENOENT)) return std::nullopt;
    return error;
  }
  // One byte past the limit tells a file too long for a list from one that
  // just fits.
  const int64_t most = kMaxListFileBytes + 1;
  QByteArray bytes;
  bytes.reserve(qsizetype(std::clamp<int64_t>(file.size() + 1, 1, most)));
  constexpr size_t kChunk = size_t(1) << 16;
  while (bytes.size() < most) {
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(std::min<int64_t>(int64_t(kChunk), most - at)));
    size_t got = 0;
    if (auto error = file.Read(bytes.data() + at, size_t(bytes.size() - at), got)) return error;
    bytes.resize(at + qsizetype(got));
    if (got == 0) break;
  }
  content = ListContent{true, std::move(bytes)};
  return std::nullopt;
}

ListIdentity::ListIdentity() : ours_{ListContent{}}, stamp_(host::FileStamp{}) {}

void ListIdentity::Reset(const ListContent& content,
                         const std::optional<host::FileStamp>& stamp) {
  ours_ = {content};
  stamp_ = stamp;
}

void ListIdentity::Add(const ListContent& content) {
  if (std::find(ours_.begin(), ours_.end(), content) == ours_.end()) ours_.push_back(content);
}

host::FileStatus ListIdentity::Check(const QString& path, bool& ours, ListContent& seen) {
  const host::FileStamp before = host::StampOf(path);
  if (stamp_ && before == *stamp_) {
    ours = true;
    return std::nullopt;
  }
  ListContent content;
  if (before.exists) {
    if (auto error = ReadContent(path, content)) return error;
  }
  ours = std::find(ours_.begin(), ours_.end(), content) != ours_.end();
  if (!ours) {
    seen = content;
    return std::nullopt;
  }
  // The stamp answers next time only when the file stood still while it
  // was read.
  const host::FileStamp after = host::StampOf(path);
  stamp_ = after == before ? std::optional<host::FileStamp>(after) : std::nullopt;
  return std::nullopt;
}

}  // namespace velk
