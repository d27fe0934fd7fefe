#pragma once
// Low-memory warnings from the system's low-memory monitor on D-Bus.

#include <functional>

#include <QDBusConnection>
#include <QObject>

namespace pellora::platform {

/// Calls onWarning for each LowMemoryWarning signal of org.freedesktop.LowMemoryMonitor
/// (object /org/freedesktop/LowMemoryMonitor) on bus, whatever its level. Without a bus, or
/// without the service on it, nothing ever comes, quietly.
class MemoryWarningListener final : public QObject {
  Q_OBJECT

 public:
  MemoryWarningListener(QDBusConnection bus, std::function<void()> onWarning,
                        QObject* parent = nullptr);

  /// Whether the bus took the subscription.
  [[nodiscard]] bool isListening() const { return listening_; }

 private Q_SLOTS:
  void lowMemoryWarning(uchar level);

 private:
  std::function<void()> onWarning_;
  bool listening_ = false;
};

}  // namespace pellora::platform
