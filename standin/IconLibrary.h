#pragma once
// The offers' icons, drawn once each and kept in memory with their cache validators.

#include <map>

#include <QByteArray>
#include <QDateTime>

#include "standin/StandinStore.h"

namespace pellora::standin {

class IconLibrary {
 public:
  struct Icon {
    QByteArray png;
    /// A strong entity tag, quoted: a digest of the bytes.
    QByteArray etag;
  };

  /// `lastModified` is the Last-Modified of every icon (they are drawn by this process).
  explicit IconLibrary(const QDateTime& lastModified);

  /// The offer's icon, drawn at the first request.
  const Icon& icon(const Offer& offer);
  /// lastModified as an HTTP date ("Fri, 18 Dec 2026 18:36:52 GMT").
  [[nodiscard]] const QByteArray& lastModified() const { return lastModified_; }

 private:
  std::map<int, Icon> icons_;
  QByteArray lastModified_;
};

}  // namespace pellora::standin
