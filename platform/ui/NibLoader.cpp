#include "NibLoader.h"

#include <mutex>
#include <utility>

#include "ActivityIndicatorView.h"
#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "TableView.h"
#include "View.h"
#include "platform/core/Log.h"

namespace pellora::platform {

namespace {

template <class T>
Bundle::ViewFactory make() {
  return [](QWidget* parent) -> View* { return new T(parent); };
}

struct ClassTable {
  ClassTable()
      : factories{{"View", make<View>()},
                  {"Label", make<Label>()},
                  {"ImageView", make<ImageView>()},
                  {"Button", make<Button>()},
                  {"ActivityIndicatorView", make<ActivityIndicatorView>()},
                  {"TableView", make<TableView>()},
                  {"TableViewCell", make<TableViewCell>()}} {}
  std::mutex mutex;
  std::map<std::string, Bundle::ViewFactory, std::less<>> factories;
};

ClassTable& classTable() {
  static ClassTable table;
  return table;
}

}  // namespace

NibLoader::NibLoader(QString fileName) : fileName_(std::move(fileName)) {
  // No designer plugins: only the classes of the table are ever made.
  clearPluginPaths();
}

NibLoader::~NibLoader() = default;

QWidget* NibLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
  Bundle::ViewFactory factory;
  {
    ClassTable& table = classTable();
    const std::lock_guard lock(table.mutex);
    const auto found = table.factories.find(className.toStdString());
    if (found != table.factories.end()) factory = found->second;
  }
  if (!factory) {
    logLine("Interface file \"" + fileName_.toStdString() + "\": the class \"" +
            className.toStdString() + "\" of \"" + name.toStdString() +
            "\" is not a view class of this application; left out");
    return nullptr;
  }
  View* view = factory(parent);
  if (view == nullptr) return nullptr;
  view->setObjectName(name);
  return view;
}

void NibLoader::registerViewClass(std::string name, Bundle::ViewFactory factory) {
  if (name.empty() || !factory) return;
  ClassTable& table = classTable();
  const std::lock_guard lock(table.mutex);
  table.factories.insert_or_assign(std::move(name), std::move(factory));
}

}  // namespace pellora::platform
