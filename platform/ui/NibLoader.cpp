/*
 * Builds a tree of views from interface XML in one forward pass. load finds the top widget,
 * readWidget makes it and recurses into nested ones, and readProperty turns each value into a
 * QVariant and sets it on the view just made. Every helper must leave the reader at the end of the
 * element it was given, or the caller's loop would lose its place. Class names are looked up in
 * one process-wide table guarded by a mutex, and parse errors stay in the reader until load checks
 * them at the end.
 */
#include "NibLoader.h"

#include <mutex>
#include <utility>

#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <QXmlStreamReader>

#include "ActivityIndicatorView.h"
#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TextField.h"
#include "View.h"
#include "platform/core/Log.h"

namespace pellora::platform {

namespace {

template <class T>
Bundle::ViewFactory make() {
  return [](QWidget* parent) -> View* { return new T(parent); };
}

// The built-in classes are entered by the constructor, so they are present before any registration
// or lookup can reach the table.
struct ClassTable {
  ClassTable()
      : factories{{"View", make<View>()},
                  {"Label", make<Label>()},
                  {"ImageView", make<ImageView>()},
                  {"Button", make<Button>()},
                  {"ActivityIndicatorView", make<ActivityIndicatorView>()},
                  {"TableView", make<TableView>()},
                  {"TableViewCell", make<TableViewCell>()},
                  {"TextField", make<TextField>()}} {}
  std::mutex mutex;
  std::map<std::string, Bundle::ViewFactory, std::less<>> factories;
};

// Built on first use, which C++ makes thread-safe, so a class may be registered even during static
// initialisation.
ClassTable& classTable() {
  static ClassTable table;
  return table;
}

}  // namespace

NibLoader::NibLoader(QString fileName) : fileName_(std::move(fileName)) {}

QWidget* NibLoader::load(QIODevice* device) {
  QXmlStreamReader reader(device);
  QWidget* root = nullptr;
  if (!reader.readNextStartElement() || reader.name() != u"ui") {
    if (!reader.hasError()) reader.raiseError(QStringLiteral("not an interface file"));
  } else {
    while (reader.readNextStartElement()) {
      // Only the first top-level widget is read; later ones and other elements are skipped whole.
      if (reader.name() == u"widget" && root == nullptr) {
        root = readWidget(reader, nullptr);
        // An unknown class is merely left out further down the tree, but at the top it leaves
        // nothing to return, so it becomes an error.
        if (root == nullptr && !reader.hasError()) {
          reader.raiseError(QStringLiteral("the top-level widget is not a view"));
        }
      } else {
        reader.skipCurrentElement();
      }
    }
    if (!reader.hasError() && root == nullptr) {
      reader.raiseError(QStringLiteral("no widget in the file"));
    }
  }
  // An error deep in the file only ends the loops above early, so a partly built tree may exist
  // here. Deleting root takes its descendants along, as each was made with its parent view.
  if (reader.hasError()) {
    error_ = reader.errorString();
    delete root;
    return nullptr;
  }
  return root;
}

QWidget* NibLoader::readWidget(QXmlStreamReader& reader, QWidget* parent) {
  // Copied into strings now, because moving on to the child elements replaces the reader's current
  // attributes.
  const QString className = reader.attributes().value(QStringLiteral("class")).toString();
  const QString name = reader.attributes().value(QStringLiteral("name")).toString();
  Bundle::ViewFactory factory;
  {
    ClassTable& table = classTable();
    // The lock covers only the lookup and the copy of the factory. The factory runs unlocked, so a
    // view's constructor may itself register classes or load a file without deadlock.
    const std::lock_guard lock(table.mutex);
    const auto found = table.factories.find(className.toStdString());
    if (found != table.factories.end()) factory = found->second;
  }
  View* view = factory ? factory(parent) : nullptr;
  if (view == nullptr) {
    logLine("Interface file \"" + fileName_.toStdString() + "\": the class \"" +
            className.toStdString() + "\" of \"" + name.toStdString() +
            "\" is not a view class of this application; left out");
    reader.skipCurrentElement();
    return nullptr;
  }
  view->setObjectName(name);
  while (reader.readNextStartElement()) {
    if (reader.name() == u"property") {
      readProperty(reader, *view);
    } else if (reader.name() == u"widget") {
      // The result can be dropped: the new view belongs to its parent, and a refused one has
      // already been logged and skipped.
      readWidget(reader, view);
    } else {
      reader.skipCurrentElement();
    }
  }
  return view;
}

namespace {

// A missing child or text that is no whole number counts as 0, so a rect without an "x" starts at
// 0.
int childInt(const QMap<QString, QString>& children, const QString& name) {
  return children.value(name).trimmed().toInt();
}

// At the start of a value element: its children's texts by name, for the compound values.
QMap<QString, QString> readChildren(QXmlStreamReader& reader) {
  QMap<QString, QString> children;
  while (reader.readNextStartElement()) {
    const QString child = reader.name().toString();
    // A repeated child replaces the earlier one: "x" given as 1 and then as 2 reads as 2.
    children.insert(child, reader.readElementText(QXmlStreamReader::SkipChildElements));
  }
  return children;
}

// At the start of a value element: the value, or an invalid one for a kind not understood.
QVariant readValue(QXmlStreamReader& reader) {
  const QStringView kind = reader.name();
  if (kind == u"string" || kind == u"cstring" || kind == u"set" || kind == u"enum") {
    // An empty element still makes a valid variant, so a file can set a property to the empty
    // string.
    return reader.readElementText(QXmlStreamReader::SkipChildElements);
  }
  // Unlike the text kinds above, a nested element inside a number, double or bool raises a reader
  // error, which makes the whole load fail.
  if (kind == u"number") return reader.readElementText().trimmed().toInt();
  if (kind == u"double") return reader.readElementText().trimmed().toDouble();
  if (kind == u"bool") return reader.readElementText().trimmed() == u"true";
  if (kind == u"rect") {
    const auto c = readChildren(reader);
    return QRect(childInt(c, QStringLiteral("x")), childInt(c, QStringLiteral("y")),
                 childInt(c, QStringLiteral("width")), childInt(c, QStringLiteral("height")));
  }
  if (kind == u"size") {
    const auto c = readChildren(reader);
    return QSize(childInt(c, QStringLiteral("width")), childInt(c, QStringLiteral("height")));
  }
  if (kind == u"color") {
    const QStringView alphaText = reader.attributes().value(QStringLiteral("alpha"));
    // Parsed before readChildren moves the reader on. Without the attribute the colour is opaque
    // (255).
    const int alpha = alphaText.isEmpty() ? 255 : alphaText.toInt();
    const auto c = readChildren(reader);
    return QColor(childInt(c, QStringLiteral("red")), childInt(c, QStringLiteral("green")),
                  childInt(c, QStringLiteral("blue")), alpha);
  }
  if (kind == u"font") {
    const auto c = readChildren(reader);
    // Only the children present are applied; the rest keeps the defaults of a new QFont.
    QFont font;
    if (c.contains(QStringLiteral("family"))) font.setFamily(c.value(QStringLiteral("family")));
    if (c.contains(QStringLiteral("pointsize"))) {
      font.setPointSize(childInt(c, QStringLiteral("pointsize")));
    }
    if (c.contains(QStringLiteral("bold"))) {
      font.setBold(c.value(QStringLiteral("bold")).trimmed() == u"true");
    }
    if (c.contains(QStringLiteral("italic"))) {
      font.setItalic(c.value(QStringLiteral("italic")).trimmed() == u"true");
    }
    return font;
  }
  // Consumes the unknown element, so that the caller's loop goes on after it and not inside it.
  reader.skipCurrentElement();
  return {};
}

}  // namespace

void NibLoader::readProperty(QXmlStreamReader& reader, QWidget& widget) {
  const QByteArray name = reader.attributes().value(QStringLiteral("name")).toUtf8();
  QVariant value;
  while (reader.readNextStartElement()) {
    // The first value understood wins; an unknown kind leaves value invalid, so the next element
    // gets a try.
    if (!value.isValid()) {
      value = readValue(reader);
    } else {
      reader.skipCurrentElement();
    }
  }
  if (name.isEmpty() || !value.isValid()) return;
  // A property of the class is written through its setter (enums and flags from their names);
  // any other name becomes a dynamic property that the loader reads afterwards.
  if (!widget.setProperty(name.constData(), value) &&
      widget.metaObject()->indexOfProperty(name.constData()) >= 0) {
    // setProperty also returns false when it creates a dynamic property, so only names the class
    // declares are reported.
    logLine("Interface file \"" + fileName_.toStdString() + "\": the property \"" +
            name.toStdString() + "\" of \"" + widget.objectName().toStdString() +
            "\" cannot take that value; left as it was");
  }
}

void NibLoader::registerViewClass(std::string name, Bundle::ViewFactory factory) {
  if (name.empty() || !factory) return;
  ClassTable& table = classTable();
  const std::lock_guard lock(table.mutex);
  // Registering a name again replaces its factory, built-in ones included, for widgets read from
  // then on.
  table.factories.insert_or_assign(std::move(name), std::move(factory));
}

}  // namespace pellora::platform
