#pragma once
// Reads one interface file into views (internal to the UI library).

#include <map>
#include <memory>
#include <string>

#include <QString>

#include "Bundle.h"

class QIODevice;
class QXmlStreamReader;
class QVariant;
class QWidget;

namespace pellora::platform {

/// Reads the widget tree of a Qt Designer file itself and makes only the view classes it knows by
/// name, refusing every other class (with a log line) together with what it holds, so an
/// interface file cannot bring in widgets or plugins of its own. What it understands: nested
/// widgets with a class and a name, and properties holding a rect, number, double, bool, string,
/// font, colour, size, set or enum, each written to the view's property of that name (a dynamic
/// property where the view has none). Everything else in the file is passed over.
class NibLoader {
 public:
  /// fileName: only for log lines.
  explicit NibLoader(QString fileName);

  /// The file's top-level view, which the caller owns; nullptr when the file is not a
  /// well-formed interface file with a view at its top (errorString says why).
  [[nodiscard]] QWidget* load(QIODevice* device);
  [[nodiscard]] const QString& errorString() const { return error_; }

  /// The class table shared by every load: the built-in classes and the registered ones.
  static void registerViewClass(std::string name, Bundle::ViewFactory factory);

 private:
  /// At the start of a widget element: makes it and its subtree, or skips the element and
  /// gives nullptr for a class outside the table.
  QWidget* readWidget(QXmlStreamReader& reader, QWidget* parent);
  void readProperty(QXmlStreamReader& reader, QWidget& widget);

  QString fileName_;
  QString error_;
};

}  // namespace pellora::platform
