#include "session/ListIdentity.h"

#include "cars/OpponentListFile.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace velk {

ListContent ContentOf(std::string_view bytes) {
  return ListContent{true, QCryptographicHash::hash(QByteArrayView(bytes.data(),
                                                                   qsizetype(bytes.size())),
                                                    QCryptographicHash::Sha256)};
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
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> buffer(size_t(1) << 16);
  // One byte past the limit tells a file too long for a list from one that
  // just fits.
  int64_t left = kMaxListFileBytes + 1;
  while (left > 0) {
    size_t got = 0;
    if (auto error = file.Read(buffer.data(), std::min(buffer.size(), size_t(left)), got)) {
      return error;
    }
    if (got == 0) break;
    hash.addData(QByteArrayView(buffer.data(), qsizetype(got)));
    left -= int64_t(got);
  }
  content = ListContent{true, hash.result()};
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
