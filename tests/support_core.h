// Helpers for tests that work on real files in a temporary directory.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

namespace velk::tests {

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() { dir_.setAutoRemove(true); }
  // The directory with a final '/', ready for "data\\..." to be appended.
  QString root() const { return dir_.path() + QLatin1Char('/'); }
  QString path(const QString& relative) const { return root() + relative; }

  void write(const QString& relative, const std::string& bytes) const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write fixture");
    f.write(bytes.data(), qint64(bytes.size()));
  }

  std::string read(const QString& relative) const {
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray all = f.readAll();
    return std::string(all.constData(), size_t(all.size()));
  }

  bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

  // The names in a directory, sorted.
  QStringList list(const QString& relative = QString()) const {
    return QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                          QDir::Name);
  }

 private:
  QTemporaryDir dir_;
};

// The lines of bytes as the program must split them, written plainly: a
// line ends at CR LF, at a lone LF or at a lone CR.
inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = i;
    while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n') ++j;
    lines.push_back(bytes.substr(i, j - i));
    if (j == bytes.size()) break;
    i = j + 1;
    if (bytes[j] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}

}  // namespace velk::tests
