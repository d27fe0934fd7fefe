// pellora-standin: the local stand-in of the Pellora service, on 127.0.0.1 only.
#include <cstdio>
#include <string>
#include <vector>

#include <QByteArray>
#include <QGuiApplication>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include "platform/system/MachineDeviceIdentifier.h"
#include "platform/system/QtScheduler.h"
#include "standin/StandinOptions.h"
#include "standin/StandinServer.h"
#include "standin/StandinStore.h"

namespace {

/// Writes the port whole or not at all (a new file renamed into place), so that a script
/// polling the file never reads half a number.
bool writePortFile(const QString& path, std::uint16_t port) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.write(QByteArray::number(port) + '\n');
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  // The icons are drawn with text, which needs a GUI application; a server never shows a
  // window, so it runs on the offscreen platform unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);

  std::vector<std::string> arguments;
  const QStringList all = QGuiApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) {
    arguments.push_back(all.at(i).toStdString());
  }
  const pellora::standin::OptionsResult parsed = pellora::standin::parseStandinOptions(arguments);
  if (parsed.helpRequested) {
    std::fputs(pellora::standin::standinUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "pellora-standin: %s\n%s", parsed.error.c_str(),
                 pellora::standin::standinUsage().c_str());
    return 2;
  }
  const pellora::standin::StandinOptions& options = *parsed.options;

  pellora::standin::StandinStore store(options.offerCount);
  for (const std::string& device : options.knownDevices) {
    store.addKnownDevice(device);
  }
  if (options.knowThisDevice) {
    pellora::platform::MachineDeviceIdentifier thisDevice(options.deviceIdentifierKey);
    store.addKnownDevice(thisDevice.identifier());
  }

  pellora::platform::QtScheduler scheduler;
  pellora::standin::StandinServer server(
      store, scheduler, {.iconDelayMs = options.iconDelayMs, .quiet = options.quiet});
  const auto port = server.listen(options.port);
  if (!port) {
    std::fprintf(stderr, "pellora-standin: cannot listen on 127.0.0.1:%u\n",
                 static_cast<unsigned>(options.port));
    return 1;
  }
  if (!options.portFile.empty() &&
      !writePortFile(QString::fromStdString(options.portFile), *port)) {
    std::fprintf(stderr, "pellora-standin: cannot write the port to %s\n",
                 options.portFile.c_str());
    return 1;
  }
  std::fprintf(stderr, "pellora-standin: serving %s (%zu offers, %zu known devices)\n",
               server.baseUrl().c_str(), store.offers().size(),
               options.knownDevices.size() + (options.knowThisDevice ? 1U : 0U));
  return QGuiApplication::exec();
}
