/*
 * Subscribes a slot to a D-Bus signal at construction and passes each delivery on to the stored
 * callback, dropping the level.
 */
#include "MemoryWarningListener.h"

#include <utility>

#include <QString>

namespace pellora::platform {

MemoryWarningListener::MemoryWarningListener(QDBusConnection bus, std::function<void()> onWarning,
                                             QObject* parent)
    : QObject(parent), onWarning_(std::move(onWarning)) {
  if (!bus.isConnected()) {
    return;
  }
  // Qt looks the slot up by this text at run time, so its name and uchar argument have to match
  // the declaration.
  listening_ = bus.connect(QStringLiteral("org.freedesktop.LowMemoryMonitor"),
                           QStringLiteral("/org/freedesktop/LowMemoryMonitor"),
                           QStringLiteral("org.freedesktop.LowMemoryMonitor"),
                           QStringLiteral("LowMemoryWarning"), this, SLOT(lowMemoryWarning(uchar)));
}

void MemoryWarningListener::lowMemoryWarning(uchar /*level*/) {
  if (onWarning_) {
    onWarning_();
  }
}

}  // namespace pellora::platform
