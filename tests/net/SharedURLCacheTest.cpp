// The two tiers of the shared URL cache, used directly as Qt uses them.
#include "platform/net/SharedURLCache.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using pellora::platform::SharedURLCache;

// The addresses serve only as cache keys; nothing here connects to them.
QUrl urlOf(const char* name) {
  return QUrl(QStringLiteral("http://127.0.0.1/") + QString::fromLatin1(name));
}

// Metadata that prepare() accepts: a valid address, leave to save, and a header that lets the
// reply be kept. The refusal test changes one of these at a time.
QNetworkCacheMetaData savable(const QUrl& url) {
  QNetworkCacheMetaData metaData;
  metaData.setUrl(url);
  metaData.setSaveToDisk(true);
  metaData.setRawHeaders({{"Cache-Control", "max-age=3600"}});
  return metaData;
}

// The full order of a store: prepare() gives a device, the body is written to it, and insert()
// completes the entry. The device is handed back to the cache and must not be used afterwards.
void store(SharedURLCache& cache, const QUrl& url, const QByteArray& body) {
  QIODevice* device = cache.prepare(savable(url));
  ASSERT_NE(device, nullptr);
  device->write(body);
  cache.insert(device);
}

// The stored body, or nothing when none is stored.
std::optional<QByteArray> bodyOf(SharedURLCache& cache, const QUrl& url) {
  // The caller owns the device that data() returns, so it is deleted here. A null device means no
  // entry, which is kept apart from an entry with an empty body.
  const std::unique_ptr<QIODevice> device(cache.data(url));
  if (!device) return std::nullopt;
  return device->readAll();
}

TEST(SharedURLCacheTest, MemoryTierDropsTheLeastRecentlyUsedFirst) {
  // Room for two bodies of 1000 bytes with their headers, not three.
  SharedURLCache cache(QString(), 2500, 0);
  // Two bodies take 2000 of the 2500 bytes and leave 500 for headers; a third would need 3000.
  // With a disk capacity of 0, what memory drops is gone.
  const QByteArray a(1000, 'a'), b(1000, 'b'), c(1000, 'c');
  store(cache, urlOf("a"), a);
  store(cache, urlOf("b"), b);
  ASSERT_EQ(bodyOf(cache, urlOf("a")), a);  // a is now used more recently than b

  store(cache, urlOf("c"), c);

  EXPECT_EQ(bodyOf(cache, urlOf("a")), a);
  EXPECT_EQ(bodyOf(cache, urlOf("b")), std::nullopt);
  EXPECT_FALSE(cache.metaData(urlOf("b")).isValid());
  EXPECT_EQ(bodyOf(cache, urlOf("c")), c);
  EXPECT_LE(cache.cacheSize(), 2500);
}

TEST(SharedURLCacheTest, DiskTierServesWhatMemoryDropped) {
  QTemporaryDir directory;
  // Memory holds one body of 1000 bytes but not two, while the disk has room for both, so a can
  // only be served from disk.
  SharedURLCache cache(directory.path(), 1500, 1 << 20);
  const QByteArray a(1000, 'a'), b(1000, 'b');
  store(cache, urlOf("a"), a);
  store(cache, urlOf("b"), b);  // pushes a out of memory

  EXPECT_TRUE(cache.metaData(urlOf("a")).isValid());
  EXPECT_EQ(bodyOf(cache, urlOf("a")), a);
  EXPECT_EQ(bodyOf(cache, urlOf("b")), b);
}

TEST(SharedURLCacheTest, PrepareRefusesWhatMayNotBeStored) {
  QTemporaryDir directory;
  SharedURLCache cache(directory.path(), 1000, 4000);
  QNetworkCacheMetaData notToSave = savable(urlOf("a"));
  notToSave.setSaveToDisk(false);
  QNetworkCacheMetaData tooLarge = savable(urlOf("b"));
  // 3500 is below the disk capacity of 4000, so a body must be refused before it would fill the
  // whole tier.
  tooLarge.setRawHeaders({{"Content-Length", "3500"}});

  EXPECT_EQ(cache.prepare(QNetworkCacheMetaData()), nullptr);
  EXPECT_EQ(cache.prepare(notToSave), nullptr);
  EXPECT_EQ(cache.prepare(tooLarge), nullptr);
}

TEST(SharedURLCacheTest, RemoveCancelsAStoreUnderWay) {
  QTemporaryDir directory;
  SharedURLCache cache(directory.path(), 1 << 20, 1 << 20);
  QIODevice* device = cache.prepare(savable(urlOf("a")));
  ASSERT_NE(device, nullptr);
  device->write("first half");

  // The removal counts as done although the body was never completed. The insert that follows must
  // not bring the entry back.
  EXPECT_TRUE(cache.remove(urlOf("a")));
  cache.insert(device);  // as a second reply of the same URL would

  EXPECT_EQ(bodyOf(cache, urlOf("a")), std::nullopt);
  EXPECT_FALSE(cache.metaData(urlOf("a")).isValid());
}

TEST(SharedURLCacheTest, ClearEmptiesBothTiers) {
  QTemporaryDir directory;
  {
    SharedURLCache cache(directory.path(), 1 << 20, 1 << 20);
    store(cache, urlOf("a"), "body");
    cache.clear();
    EXPECT_EQ(bodyOf(cache, urlOf("a")), std::nullopt);
    EXPECT_EQ(cache.cacheSize(), 0);
  }
  // A new cache starts with empty memory, so an entry found here could only have been left on
  // disk. The first cache is destroyed before this one opens the directory.
  SharedURLCache reopened(directory.path(), 1 << 20, 1 << 20);
  EXPECT_EQ(bodyOf(reopened, urlOf("a")), std::nullopt);
}

TEST(SharedURLCacheTest, ClearFromAnotherThreadWhileStoring) {
  QTemporaryDir directory;
  SharedURLCache cache(directory.path(), 64 * 1024, 1 << 20);
  std::thread clearing([&cache] {
    for (int i = 0; i < 200; ++i) cache.clear();
  });
  for (int i = 0; i < 200; ++i) {
    // The 20 names repeat, so i = 20 stores "0" again and replacing an entry is tried as well. The
    // results of the reads are ignored, because a clear may come in between.
    const QUrl url = urlOf(std::to_string(i % 20).c_str());
    store(cache, url, QByteArray(512, 'x'));
    (void)bodyOf(cache, url);
    (void)cache.metaData(url);
  }
  clearing.join();

  // The last store may come after the other thread's last clear, so the size is certain only after
  // one more.
  cache.clear();
  EXPECT_EQ(cache.cacheSize(), 0);
}

}  // namespace
