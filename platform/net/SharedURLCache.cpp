#include "SharedURLCache.h"

#include <algorithm>
#include <memory>

#include <QBuffer>
#include <QNetworkDiskCache>
#include <QStandardPaths>

namespace pellora::platform {

namespace {

// What an entry takes in memory, near enough: its body, its headers and its URL.
qint64 costOf(const QNetworkCacheMetaData& metaData, const QByteArray& body) {
  qint64 cost = body.size() + metaData.url().toEncoded().size();
  for (const auto& [name, value] : metaData.rawHeaders()) cost += name.size() + value.size();
  return cost;
}

// The declared body length, or -1 when the response names none.
qint64 declaredLength(const QNetworkCacheMetaData& metaData) {
  for (const auto& [name, value] : metaData.rawHeaders()) {
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
      bool ok = false;
      const qint64 length = value.trimmed().toLongLong(&ok);
      return ok ? length : -1;
    }
  }
  return -1;
}

QBuffer* readOnlyBuffer(const QByteArray& bytes) {
  auto* buffer = new QBuffer;
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

}  // namespace

SharedURLCache::SharedURLCache(const QString& directory, qint64 memoryCapacity, qint64 diskCapacity,
                               QObject* parent)
    : QAbstractNetworkCache(parent),
      memoryCapacity_(std::max<qint64>(memoryCapacity, 0)),
      diskCapacity_(std::max<qint64>(diskCapacity, 0)) {
  if (!directory.isEmpty() && diskCapacity_ > 0) {
    disk_ = new QNetworkDiskCache(this);
    disk_->setCacheDirectory(directory);
    disk_->setMaximumCacheSize(diskCapacity_);
  }
}

SharedURLCache::~SharedURLCache() = default;

QString SharedURLCache::defaultDirectory() {
  // Without either variable Qt would place the cache under the file system's root.
  const auto absolute = [](const char* variable) { return qgetenv(variable).startsWith('/'); };
  if (!absolute("XDG_CACHE_HOME") && !absolute("HOME")) return {};
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/URLCache");
}

QNetworkCacheMetaData SharedURLCache::metaData(const QUrl& url) {
  const std::scoped_lock lock(mutex_);
  if (const auto entry = findInMemory(url); entry != entries_.end()) return entry->metaData;
  return hasDisk() ? disk_->metaData(url) : QNetworkCacheMetaData();
}

void SharedURLCache::updateMetaData(const QNetworkCacheMetaData& metaData) {
  const std::scoped_lock lock(mutex_);
  if (const auto entry = findInMemory(metaData.url()); entry != entries_.end()) {
    const QByteArray body = entry->body;
    storeInMemory(metaData, body);
  }
  if (hasDisk()) disk_->updateMetaData(metaData);
}

QIODevice* SharedURLCache::data(const QUrl& url) {
  const std::scoped_lock lock(mutex_);
  if (const auto entry = findInMemory(url); entry != entries_.end()) {
    return readOnlyBuffer(entry->body);
  }
  if (!hasDisk()) return nullptr;
  const std::unique_ptr<QIODevice> stored(disk_->data(url));
  if (!stored) return nullptr;
  const QByteArray body = stored->readAll();
  // A response read from disk is likely to be asked for again soon: keep it in memory too.
  storeInMemory(disk_->metaData(url), body);
  return readOnlyBuffer(body);
}

bool SharedURLCache::remove(const QUrl& url) {
  const std::scoped_lock lock(mutex_);
  bool removed = false;
  // Qt cancels a store that failed half-way by removing its URL. It drops the device without
  // deleting it, but another reply may still write into one of the same URL, so the device is
  // emptied and closed, not deleted.
  for (auto it = preparing_.begin(); it != preparing_.end();) {
    if (it->second.url() == url) {
      auto* buffer = static_cast<QBuffer*>(it->first);
      buffer->close();
      buffer->setData(QByteArray());
      cancelled_.insert(it->first);
      it = preparing_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  removed = removeFromMemory(url) || removed;
  if (hasDisk()) removed = disk_->remove(url) || removed;
  return removed;
}

qint64 SharedURLCache::cacheSize() const {
  const std::scoped_lock lock(mutex_);
  return memoryUsage_ + (hasDisk() ? disk_->cacheSize() : 0);
}

QIODevice* SharedURLCache::prepare(const QNetworkCacheMetaData& metaData) {
  if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk()) return nullptr;
  // A body that fits neither tier is not buffered at all (the disk tier refuses one above three
  // quarters of its capacity).
  const qint64 length = declaredLength(metaData);
  if (length > memoryCapacity_ && (!hasDisk() || length > diskCapacity_ / 4 * 3)) return nullptr;

  const std::scoped_lock lock(mutex_);
  auto* buffer = new QBuffer(this);
  buffer->open(QIODevice::WriteOnly);
  preparing_.emplace(buffer, metaData);
  return buffer;
}

void SharedURLCache::insert(QIODevice* device) {
  const std::scoped_lock lock(mutex_);
  if (cancelled_.erase(device) > 0) {
    delete device;
    return;
  }
  const auto found = preparing_.find(device);
  if (found == preparing_.end()) return;
  const QNetworkCacheMetaData metaData = found->second;
  preparing_.erase(found);
  const QByteArray body = static_cast<QBuffer*>(device)->data();
  delete device;

  storeInMemory(metaData, body);
  if (hasDisk()) {
    if (QIODevice* stored = disk_->prepare(metaData)) {
      stored->write(body);
      disk_->insert(stored);
    }
  }
}

void SharedURLCache::clear() {
  const std::scoped_lock lock(mutex_);
  entries_.clear();
  index_.clear();
  memoryUsage_ = 0;
  if (hasDisk()) disk_->clear();
}

void SharedURLCache::storeInMemory(const QNetworkCacheMetaData& metaData, const QByteArray& body) {
  removeFromMemory(metaData.url());
  const qint64 cost = costOf(metaData, body);
  if (!metaData.isValid() || cost > memoryCapacity_) return;
  while (!entries_.empty() && memoryUsage_ + cost > memoryCapacity_) {
    const QUrl leastRecentlyUsed = entries_.back().url;
    removeFromMemory(leastRecentlyUsed);
  }
  entries_.push_front(Entry{metaData.url(), metaData, body, cost});
  index_.insert(metaData.url(), entries_.begin());
  memoryUsage_ += cost;
}

bool SharedURLCache::removeFromMemory(const QUrl& url) {
  const auto found = index_.find(url);
  if (found == index_.end()) return false;
  memoryUsage_ -= found.value()->cost;
  entries_.erase(found.value());
  index_.erase(found);
  return true;
}

SharedURLCache::EntryList::iterator SharedURLCache::findInMemory(const QUrl& url) {
  const auto found = index_.constFind(url);
  if (found == index_.constEnd()) return entries_.end();
  entries_.splice(entries_.begin(), entries_, found.value());
  return entries_.begin();
}

}  // namespace pellora::platform
