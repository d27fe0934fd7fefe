// pellora-standin: the local stand-in of the Pellora service, on 127.0.0.1 only.
#include <cstdio>
#include <memory>
#include <optional>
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
#include "standin/StoreFile.h"

namespace {

/// Writes the port whole or not at all (a new file renamed into place), so that a script
/// polling the file never reads half a number.
bool writePortFile(const QString& path, std::uint16_t port) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  // The write's result needs no check of its own, since commit() returns false after a failed
  // write and leaves an older file in place. Port 8080 is written as "8080" and a line feed.
  file.write(QByteArray::number(port) + '\n');
  return file.commit();
}

}  // namespace

// Sets up in a fixed order: options, store, known devices, listening, port file, then the event
// loop. Exits 0 after printing help, 2 on options it cannot use and 1 when a later step of the
// set-up fails.
int main(int argc, char** argv) {
  // The icons are drawn with text, which needs a GUI application; a server never shows a
  // window, so it runs on the offscreen platform unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // This has to come before the application object is made, because Qt picks its platform in
    // that constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);

  std::vector<std::string> arguments;
  // Taken from Qt rather than from argv, after Qt has removed the options it handles itself, such
  // as -platform. Index 0 is the program's name.
  const QStringList all = QGuiApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) {
    arguments.push_back(all.at(i).toStdString());
  }
  const pellora::standin::OptionsResult parsed = pellora::standin::parseStandinOptions(arguments);
  // Help is looked at before the options, so asking for it never ends in the error exit below.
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

  // The order of these two matters: the store keeps a pointer to the file as its archive, so the
  // file is declared first and destroyed last. It stays empty for a store in memory only.
  std::optional<pellora::standin::StoreFile> storeFile;
  std::unique_ptr<pellora::standin::StandinStore> storeHolder;
  if (options.storeFile.empty()) {
    storeHolder = std::make_unique<pellora::standin::StandinStore>(options.offerCount);
  } else {
    storeFile.emplace(QString::fromStdString(options.storeFile));
    storeHolder = std::make_unique<pellora::standin::StandinStore>(options.offerCount, *storeFile);
    // Loading comes before the known devices are added, because restoring replaces the store's
    // users and would drop them.
    if (const auto error = storeFile->load(*storeHolder)) {
      std::fprintf(stderr, "pellora-standin: %s\n", error->message.c_str());
      return 1;
    }
  }
  pellora::standin::StandinStore& store = *storeHolder;
  // A copy, since the options are const and this machine's own identifier may join the list.
  std::vector<std::string> knownDevices = options.knownDevices;
  if (options.knowThisDevice) {
    knownDevices.push_back(
        pellora::platform::MachineDeviceIdentifier(options.deviceIdentifierKey).identifier());
  }
  for (const std::string& device : knownDevices) {
    // A device that the loaded file already holds keeps its user, so a restart with the same
    // options adds nobody. Null means that the archive could not keep the new user.
    if (store.addKnownDevice(device) == nullptr) {
      std::fprintf(stderr, "pellora-standin: cannot write the known device %s to the store\n",
                   device.c_str());
      return 1;
    }
  }

  pellora::platform::QtScheduler scheduler;
  // Both providers share the consent and code lifetime settings and differ only in the account
  // they sign in.
  const auto provider = [&options](int account) {
    return pellora::standin::ProviderSettings{
        .autoConsent = options.autoConsent,
        .codeLifetimeSeconds = static_cast<double>(options.codeLifetimeSeconds),
        .account = account};
  };
  // Made after the store and the scheduler it is given, and so destroyed before them.
  pellora::standin::StandinServer server(store, scheduler,
                                         {.iconDelayMs = options.iconDelayMs,
                                          .quiet = options.quiet,
                                          .facebook = provider(options.facebookUser),
                                          .google = provider(options.googleUser)});
  const auto port = server.listen(options.port);
  if (!port) {
    std::fprintf(stderr, "pellora-standin: cannot listen on 127.0.0.1:%u\n",
                 static_cast<unsigned>(options.port));
    return 1;
  }
  // Written only once the server listens, so a script that finds the file can connect at once. It
  // holds the port that listen() returned, not the one asked for.
  if (!options.portFile.empty() &&
      !writePortFile(QString::fromStdString(options.portFile), *port)) {
    std::fprintf(stderr, "pellora-standin: cannot write the port to %s\n",
                 options.portFile.c_str());
    return 1;
  }
  // The ending depends on the store: "5 offers, 1 user, in memory only" without a file, "5 offers,
  // 2 users kept in users.json" with one. It goes to stderr, as the error messages do.
  std::fprintf(stderr, "pellora-standin: serving %s (%zu offers, %zu user%s%s%s)\n",
               server.baseUrl().c_str(), store.offers().size(), store.userCount(),
               store.userCount() == 1 ? "" : "s",
               options.storeFile.empty() ? ", in memory only" : " kept in ",
               options.storeFile.c_str());
  return QGuiApplication::exec();
}
