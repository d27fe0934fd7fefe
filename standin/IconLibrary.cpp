/*
 * Paints an offer's icon at its first request and returns the stored copy afterwards. The number
 * alone is the key, so a later change of name alters neither picture nor tag.
 */
#include "standin/IconLibrary.h"

#include <QCryptographicHash>
#include <QLocale>

#include "standin/IconPainter.h"

namespace pellora::standin {

// The C locale keeps day and month names English, as HTTP dates require, whatever the system
// language.
IconLibrary::IconLibrary(const QDateTime& lastModified)
    : lastModified_(QLocale::c()
                        .toString(lastModified.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                        .toLatin1() +
                    " GMT") {}

const IconLibrary::Icon& IconLibrary::icon(const Offer& offer) {
  auto it = icons_.find(offer.number);
  if (it == icons_.end()) {
    Icon icon;
    icon.png = IconPainter::paintPng(offer.number, offer.name);
    icon.etag =
        '"' + QCryptographicHash::hash(icon.png, QCryptographicHash::Sha1).toHex().left(24) + '"';
    it = icons_.emplace(offer.number, std::move(icon)).first;
  }
  return it->second;
}

}  // namespace pellora::standin
