/*
 * Turns a named interface file from the bundle into a tree of views tied to its owner. The name
 * becomes a resource path, NibLoader builds widgets from that file, and wire then walks the
 * finished tree to apply leftover properties and connect actions, delegates and outlets. A failure
 * before wiring is logged and yields an empty result, whereas an unusable delegate or action name
 * is logged and leaves the views standing. Button and text field connections carry the owner's
 * lifetime token besides its raw pointer.
 */
#include "Bundle.h"

#include <string>
#include <utility>

#include <QFile>
#include <QVariant>

#include "BundlePaths.h"
#include "Button.h"
#include "NibLoader.h"
#include "NibOwner.h"
#include "TextField.h"
#include "View.h"
#include "platform/core/Log.h"

namespace pellora::platform {

namespace {

// Depth first, a view ahead of its subviews, so wire meets parents before their children.
void collect(View* view, std::vector<View*>& into) {
  into.push_back(view);
  for (View* subview : view->subviews()) collect(subview, into);
}

void connectAction(Button* button, std::string action, NibOwner* owner) {
  // The button is also the context object, so the connection ends with it.
  QObject::connect(button, &Button::clicked, button,
                   [button, owner, lifetime = owner->lifetime(), action = std::move(action)] {
                     // The raw owner pointer may dangle once the token has expired, so this test
                     // has to come before sendAction.
                     if (lifetime.expired()) return;
                     if (!owner->sendAction(action, button)) {
                       logLine("No action \"" + action + "\" for the button \"" +
                               button->objectName().toStdString() + "\"");
                     }
                   });
}

// The one delegate a file can name is its owner.
void connectDelegate(TextField* field, const QString& delegate, NibOwner* owner,
                     const std::string& fileName) {
  // A null owner casts to null as well, so a file that names a delegate but is loaded without an
  // owner ends in the log line below.
  auto* answering = delegate == u"File's Owner" ? dynamic_cast<TextFieldDelegate*>(owner) : nullptr;
  if (answering == nullptr) {
    logLine("Interface file \"" + fileName + "\": the text field \"" +
            field->objectName().toStdString() + "\" names the delegate \"" +
            delegate.toStdString() +
            "\", which is not an owner that answers text fields; it has none");
    return;
  }
  field->setDelegate(answering, owner->lifetime());
}

// Applies what a form cannot set through the views' own properties, then connects the owner:
// the actions of buttons and the delegates of text fields first, the outlets last, once every
// view of the file is complete.
void wire(View* root, NibOwner* owner, const std::string& fileName) {
  std::vector<View*> views;
  collect(root, views);
  for (View* view : views) {
    // An invalid variant means the view has no such property; its mask then stays as it was.
    const QVariant mask = view->property("autoresizingMask");
    if (mask.isValid()) view->setAutoresizingMask(mask.toUInt());
    if (auto* field = qobject_cast<TextField*>(view)) {
      const QString delegate = field->property("delegate").toString();
      if (!delegate.isEmpty()) connectDelegate(field, delegate, owner, fileName);
    }
    // Masks and delegates are handled even without an owner; only actions and outlets need one.
    if (owner == nullptr) continue;
    if (auto* button = qobject_cast<Button*>(view)) {
      const QString action = button->property("action").toString();
      if (!action.isEmpty()) connectAction(button, action.toStdString(), owner);
    }
  }
  if (owner == nullptr) return;
  for (View* view : views) {
    const QString name = view->objectName();
    // Views that share an object name are each passed to the owner, in tree order.
    if (!name.isEmpty()) owner->connectOutlet(name.toStdString(), view);
  }
}

}  // namespace

TopLevelViews Bundle::loadNibNamed(std::string_view name, NibOwner* owner) {
  const std::string fileName(name);
  const QString path = bundle_paths::interfacePath(name);
  if (path.isEmpty()) {
    logLine("Could not load the interface file \"" + fileName + "\": the bundle has none");
    return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    logLine("Could not open the interface file \"" + fileName + "\"");
    return {};
  }
  NibLoader loader(QString::fromStdString(fileName));
  QWidget* root = loader.load(&file);
  if (root == nullptr) {
    logLine("Could not read the interface file \"" + fileName +
            "\": " + loader.errorString().toStdString());
    return {};
  }
  auto* top = qobject_cast<View*>(root);
  if (top == nullptr) {
    // The tree was loaded without a parent and is not handed to the caller, so it is deleted here.
    delete root;
    logLine("The interface file \"" + fileName + "\" has no view at its top");
    return {};
  }
  wire(top, owner, fileName);
  return TopLevelViews({top});
}

bool Bundle::hasNibNamed(std::string_view name) {
  return !bundle_paths::interfacePath(name).isEmpty();
}

void Bundle::registerViewClass(std::string name, ViewFactory factory) {
  NibLoader::registerViewClass(std::move(name), std::move(factory));
}

}  // namespace pellora::platform
