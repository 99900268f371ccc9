/*
 * Mounts a file system by running the system's tools and takes it down in the destructor. The
 * constructor stops at the first step that fails, leaving the reason in why_ and mounted_ false.
 * Teardown goes in reverse: the mount, then the loop device, and last work_, which removes the
 * directory and image.
 */
#include "tests/support_mounts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace velk::tests {
namespace {

QString FindTool(const QString& name) {
  const QStringList dirs = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
  QString found = QStandardPaths::findExecutable(name);
  // The search path of an account often leaves out the sbin directories, where mount tools may
  // live.
  if (found.isEmpty()) found = QStandardPaths::findExecutable(name, dirs);
  return found;
}

}  // namespace

bool TestMount::Run(const QString& program, const QStringList& args) {
  const QString tool = FindTool(program);
  if (tool.isEmpty()) {
    why_ = program.toStdString() + " is not installed";
    return false;
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(tool, args);
  // False after 30 seconds, but also when the tool could not be started.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    why_ = program.toStdString() + " did not finish";
    return false;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    why_ = program.toStdString() + " failed: " + p.readAll().trimmed().toStdString();
    return false;
  }
  return true;
}

TestMount::TestMount(Kind kind, int kib) {
  if (::geteuid() != 0) {
    why_ = "mounting needs root";
    return;
  }
  if (!work_.isValid()) {
    why_ = "no temporary directory";
    return;
  }
  mountPoint_ = work_.filePath(QStringLiteral("mnt"));
  QDir().mkpath(mountPoint_);
  const QString size = QString::number(kib) + QLatin1Char('k');
  switch (kind) {
    case Kind::Tmpfs:
      mounted_ = Run("mount", {"-t", "tmpfs", "-o", "size=" + size + ",mode=0755", "tmpfs", mountPoint_});
      break;
    case Kind::ReadOnlyBind:
      source_ = work_.filePath(QStringLiteral("src"));
      QDir().mkpath(source_);
      mounted_ = Run("mount", {"--bind", source_, mountPoint_});
      // A plain bind takes over the source's write access; the read-only flag needs this second
      // call.
      if (mounted_ && !Run("mount", {"-o", "remount,bind,ro", mountPoint_})) {
        // A failing umount would overwrite why_, so the remount's reason is kept and put back.
        const std::string why = why_;
        Run("umount", {mountPoint_});
        mounted_ = false;
        why_ = why;
      }
      break;
    case Kind::Ntfs:
      image_ = work_.filePath(QStringLiteral("ntfs.img"));
      // The cast widens the product before it can overflow int; 4096 KiB gives 4194304 bytes.
      if (!QFile(image_).open(QIODevice::WriteOnly) || !QFile::resize(image_, qint64(kib) * 1024)) {
        why_ = "cannot make the image";
        return;
      }
      // mkntfs needs -F because the image is a regular file, not a block device.
      mounted_ = Run("mkntfs", {"-F", "-Q", "-q", image_}) && Run("ntfs-3g", {image_, mountPoint_});
      break;
    case Kind::Exfat:
      image_ = work_.filePath(QStringLiteral("exfat.img"));
      if (!QFile(image_).open(QIODevice::WriteOnly) || !QFile::resize(image_, qint64(kib) * 1024)) {
        why_ = "cannot make the image";
        return;
      }
      if (!Run("mkfs.exfat", {image_})) return;
      {
        QProcess p;
        const QString losetup = FindTool("losetup");
        if (losetup.isEmpty()) {
          why_ = "losetup is not installed";
          return;
        }
        // Run does not hand back output, and the name of the device losetup picked is needed here.
        p.start(losetup, {"-f", "--show", image_});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
          why_ = "no loop device: " + p.readAllStandardError().trimmed().toStdString();
          return;
        }
        // Set before mounting, so the destructor detaches the device even if the mount fails.
        loop_ = QString::fromLocal8Bit(p.readAllStandardOutput().trimmed());
      }
      mounted_ = Run("mount.exfat-fuse", {loop_, mountPoint_});
      break;
  }
}

TestMount::~TestMount() {
  if (mounted_) {
    // A FUSE daemon may still be busy for a moment after the test's last call.
    bool done = false;
    // Twenty tries with 50 ms pauses allow about a second, besides the time umount itself takes.
    for (int attempt = 0; attempt < 20 && !done; ++attempt) {
      done = Run("umount", {mountPoint_});
      if (!done) QThread::msleep(50);
    }
    // The lazy unmount detaches even a busy mount from the tree, so removing work_ does not
    // descend into it.
    if (!done) Run("umount", {"-l", mountPoint_});
  }
  if (!loop_.isEmpty()) Run("losetup", {"-d", loop_});
}

}  // namespace velk::tests
