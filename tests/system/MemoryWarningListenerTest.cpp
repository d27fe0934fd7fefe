/*
 * Starts a throwaway D-Bus daemon and plays the low-memory monitor on it, to check that
 * MemoryWarningListener turns the monitor's signals into calls of its callback. One connection
 * owns the service name and sends, a second one is handed to the listener, and the event loop
 * delivers what arrives. The first test is skipped when no daemon address could be had; the second
 * gives the listener a connection that never came up.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "TempDir.h"
#include "platform/system/MemoryWarningListener.h"

namespace pellora::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.LowMemoryMonitor");
const QString kPath = QStringLiteral("/org/freedesktop/LowMemoryMonitor");

/// A private message bus on a socket in a temporary folder, for the length of a test.
class PrivateBus {
 public:
  PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // A failure here or at the start below leaves address_ empty, which the test takes as its cue
    // to skip.
    if (program.isEmpty()) {
      return;
    }
    const QString socket = QString::fromStdString((dir_.path() / "bus").string());
    daemon_.setProgram(program);
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:path=") + socket});
    // The daemon prints its address on descriptor 1, standard output, so standard error is kept
    // apart to stop a warning being read as the address.
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (daemon_.waitForStarted() && daemon_.waitForReadyRead(30000)) {
      address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
  }
  ~PrivateBus() {
    // Waits for the process to end before the members go, since TempDir then removes the folder
    // that holds its socket.
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      daemon_.waitForFinished(30000);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  [[nodiscard]] const QString& address() const { return address_; }

 private:
  TempDir dir_;
  QProcess daemon_;
  QString address_;
};

TEST(MemoryWarningListenerTest, EachWarningOfTheMonitorReachesTheCallback) {
  PrivateBus bus;
  if (bus.address().isEmpty()) {
    GTEST_SKIP() << "dbus-daemon is not available";
  }
  QDBusConnection monitor = QDBusConnection::connectToBus(bus.address(), QStringLiteral("monitor"));
  QDBusConnection application = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
  ASSERT_TRUE(monitor.isConnected());
  ASSERT_TRUE(monitor.registerService(kService));

  int warnings = 0;
  MemoryWarningListener listener(application, [&] { ++warnings; });
  ASSERT_TRUE(listener.isListening());

  for (const uchar level : {uchar{50}, uchar{255}}) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("LowMemoryWarning"));
    // A uchar travels as a D-Bus byte; another integer type would give the signal a different
    // signature.
    signal << QVariant::fromValue(level);
    ASSERT_TRUE(monitor.send(signal));
  }
  // The deadline turns a lost signal into a failed count instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (warnings < 2 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(warnings, 2);

  // QtDBus keeps a named connection for the whole process until it is dropped by name.
  QDBusConnection::disconnectFromBus(QStringLiteral("monitor"));
  QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

TEST(MemoryWarningListenerTest, WithoutABusNothingIsListenedToQuietly) {
  const QDBusConnection none = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
  int warnings = 0;
  testing::internal::CaptureStderr();
  const MemoryWarningListener listener(none, [&] { ++warnings; });
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(listener.isListening());
  EXPECT_EQ(log, "");
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

}  // namespace
}  // namespace pellora::platform
