#pragma once
// The process's shared URL cache: a memory tier in front of Qt's disk cache.

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <QAbstractNetworkCache>
#include <QByteArray>
#include <QHash>
#include <QNetworkCacheMetaData>
#include <QString>
#include <QUrl>

class QBuffer;
class QNetworkDiskCache;

namespace pellora::platform {

/// A response cache of two tiers: recently used responses in memory (least recently used go
/// first when the memory capacity is reached) in front of a QNetworkDiskCache in a directory.
/// Which responses are stored and when a stored one may be served is Qt's HTTP caching: a
/// response that Qt marks as not to be saved (no-store, no-cache, most POST replies) is kept in
/// neither tier. Every member may be called from any thread: the network thread stores and reads
/// while clear() may come from another thread.
class SharedURLCache final : public QAbstractNetworkCache {
  Q_OBJECT

 public:
  static constexpr qint64 kDefaultMemoryCapacity = 4194304;
  static constexpr qint64 kDefaultDiskCapacity = 20971520;

  /// directory holds the disk tier; an empty one keeps the memory tier only. Capacities are in
  /// bytes.
  SharedURLCache(const QString& directory, qint64 memoryCapacity, qint64 diskCapacity,
                 QObject* parent = nullptr);
  ~SharedURLCache() override;

  /// Where the application keeps the disk tier: "URLCache" under the user's cache location;
  /// empty when neither XDG_CACHE_HOME nor HOME names one.
  [[nodiscard]] static QString defaultDirectory();

  QNetworkCacheMetaData metaData(const QUrl& url) override;
  void updateMetaData(const QNetworkCacheMetaData& metaData) override;
  /// A device the caller owns, or null when nothing is stored for url.
  QIODevice* data(const QUrl& url) override;
  /// Also cancels a store of url that is under way.
  bool remove(const QUrl& url) override;
  qint64 cacheSize() const override;
  QIODevice* prepare(const QNetworkCacheMetaData& metaData) override;
  void insert(QIODevice* device) override;

 public Q_SLOTS:
  /// Empties both tiers. Stores under way when it is called still complete.
  void clear() override;

 private:
  struct Entry {
    QUrl url;
    QNetworkCacheMetaData metaData;
    QByteArray body;
    qint64 cost = 0;
  };
  using EntryList = std::list<Entry>;

  void storeInMemory(const QNetworkCacheMetaData& metaData, const QByteArray& body);
  bool removeFromMemory(const QUrl& url);
  EntryList::iterator findInMemory(const QUrl& url);  // and marks it most recently used
  [[nodiscard]] bool hasDisk() const { return disk_ != nullptr; }

  const qint64 memoryCapacity_;
  const qint64 diskCapacity_;
  QNetworkDiskCache* disk_ = nullptr;  // child of this; null without a directory

  mutable std::mutex mutex_;
  EntryList entries_;  // most recently used first
  QHash<QUrl, EntryList::iterator> index_;
  qint64 memoryUsage_ = 0;
  // Devices handed out by prepare() and not yet inserted, and those that remove() cancelled
  // (kept, emptied and closed, until Qt inserts them or the cache goes: Qt may still hold them).
  std::unordered_map<QIODevice*, QNetworkCacheMetaData> preparing_;
  std::unordered_set<QIODevice*> cancelled_;
};

}  // namespace pellora::platform
