#pragma once
// Reads one interface file into views (internal to the UI library).

#include <map>
#include <memory>
#include <string>

#include <QString>
#include <QUiLoader>

#include "Bundle.h"

namespace pellora::platform {

/// A form loader that makes only the view classes it knows by name and refuses every other
/// class (with a log line), so an interface file cannot bring in widgets or plugins of its own.
class NibLoader : public QUiLoader {
  Q_OBJECT

 public:
  /// fileName: only for log lines.
  explicit NibLoader(QString fileName);
  ~NibLoader() override;

  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override;

  /// The class table shared by every load: the built-in classes and the registered ones.
  static void registerViewClass(std::string name, Bundle::ViewFactory factory);

 private:
  QString fileName_;
};

}  // namespace pellora::platform
