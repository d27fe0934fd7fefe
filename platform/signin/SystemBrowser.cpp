/*
 * Opens a web address in the user's browser, first through Qt's desktop services and then, when
 * that does not work, through an xdg-open process. Failure is reported by way of the event loop,
 * so the caller's function does not run inside open. The processes are children of processes_,
 * which also carries the queued reports.
 */
#include "SystemBrowser.h"

#include <memory>
#include <utility>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QProcess>
#include <QUrl>

namespace pellora::platform {

SystemBrowser::SystemBrowser() = default;

SystemBrowser::~SystemBrowser() = default;

void SystemBrowser::open(const std::string& url, std::function<void()> failed) {
  const QUrl target = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
  const QString scheme = target.scheme().toLower();
  // Only web addresses go further; another scheme, such as file, could make the desktop start some
  // other program.
  if (!target.isValid() || (scheme != u"http" && scheme != u"https")) {
    QMetaObject::invokeMethod(&processes_, std::move(failed), Qt::QueuedConnection);
    return;
  }
  // The offscreen platform answers true and opens nothing.
  if (QGuiApplication::platformName() != u"offscreen" && QDesktopServices::openUrl(target)) {
    return;
  }
  runXdgOpen(url, std::move(failed));
}

void SystemBrowser::runXdgOpen(const std::string& url, std::function<void()> failed) {
  auto* process = new QProcess(&processes_);
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({QString::fromStdString(url)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // The callback is shared by both signal handlers, and whichever reports first empties it.
  process->setStandardInputFile(QProcess::nullDevice());
  // Exactly one of the two ends is reported, and only once the call has returned.
  auto report = std::make_shared<std::function<void()>>(std::move(failed));
  const auto fail = [report] {
    if (*report) std::exchange(*report, nullptr)();
  };
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, fail](QProcess::ProcessError error) {
                     // Other errors, a crash among them, are followed by finished, which deals
                     // with them. A process that failed to start never emits finished, so it is
                     // reported and released here.
                     if (error != QProcess::FailedToStart) return;
                     // start() may emit this error before it returns, hence the queued call. It is
                     // bound to the parent because the process itself is about to be deleted.
                     QMetaObject::invokeMethod(process->parent(), fail, Qt::QueuedConnection);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::finished, process,
                   [process, fail, report](int exitCode, QProcess::ExitStatus status) {
                     // A crash counts as failure whatever the exit code says.
                     if (exitCode != 0 || status != QProcess::NormalExit) {
                       fail();
                     } else {
                       *report = nullptr;
                     }
                     process->deleteLater();
                   });
  process->start();
}

}  // namespace pellora::platform
