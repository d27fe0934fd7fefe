#include "standin/StoreFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pellora::standin {
namespace {

/// Syncs the directory that holds path, so that a rename into it survives a crash of the
/// machine. Best effort: a file system without directory sync has made the rename durable
/// already or cannot do better.
void syncDirectoryOf(const QString& path) {
  const QByteArray directory = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::optional<StoreError> StoreFile::load(StandinStore& store) {
  QFile file(path_);
  if (!file.exists()) {
    if (!replace(store.usersJson())) {
      return error("cannot be written");
    }
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    return error("cannot be read: " + file.errorString().toStdString());
  }
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return error("cannot be read: " + file.errorString().toStdString());
  }
  if (auto restoreError = store.restoreUsers(text.toStdString())) {
    return error("is not a store of users: " + restoreError->message);
  }
  return std::nullopt;
}

bool StoreFile::replace(std::string_view text) {
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  const auto size = static_cast<qint64>(text.size());
  if (file.write(text.data(), size) != size) {
    file.cancelWriting();
    file.commit();
    return false;
  }
  // commit() syncs the new file to disk before it renames it over the old one.
  if (!file.commit()) {
    return false;
  }
  syncDirectoryOf(path_);
  return true;
}

StoreError StoreFile::error(std::string_view what) const {
  return {"the store " + path_.toStdString() + " " + std::string(what)};
}

}  // namespace pellora::standin
