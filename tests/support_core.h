// Helpers for tests that work on real files in a temporary directory.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "tests/support_faults.h"
#include "reference/Lines.h"

#include <map>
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

  // Every file under the directory with its bytes, by path relative to it
  // (hidden files included): to show that nothing changed, or what did.
  std::map<QString, std::string> files() const {
    std::map<QString, std::string> all;
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString relative = it.next().mid(root().size());
      all[relative] = read(relative);
    }
    return all;
  }

  // The names in a directory, sorted.
  QStringList list(const QString& relative = QString()) const {
    return QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                          QDir::Name);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace velk::tests
