/*
 * Turns a bare file name into a path in the bundle's resources, or an empty string when the name
 * is not plain or no such file exists.
 */
#include "BundlePaths.h"

#include <QFileInfo>

namespace pellora::platform::bundle_paths {

namespace {

// A bundle name is one file name: anything that could step into another folder is refused.
bool isPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"." &&
         name != u"..";
}

QString existing(const QString& path) { return QFileInfo(path).isFile() ? path : QString(); }

}  // namespace

QString interfacePath(std::string_view name) {
  // A string_view need not end in a null character, so the length is passed along.
  const QString file = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (!isPlainName(file)) return {};
  return existing(QStringLiteral(":/bundle/interface/") + file + QStringLiteral(".ui"));
}

QString imagePath(std::string_view name) {
  const QString file = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (!isPlainName(file)) return {};
  const QString base = QStringLiteral(":/bundle/images/");
  // Both "logo" and "logo.png" lead to "logo.png", while "logo.jpg" becomes "logo.jpg.png".
  if (file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return existing(base + file);
  return existing(base + file + QStringLiteral(".png"));
}

}  // namespace pellora::platform::bundle_paths
