// The entry point: settings first (so --help and bad options end before any window), then the
// application object with the delegate of this run.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ApplicationProcess.h"
#include "platform/core/DeviceProfile.h"
#include "platform/system/Application.h"
#include "service/Settings.h"

int main(int argc, char** argv) {
  using namespace pellora;

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const auto loaded = service::loadSettings(arguments, service::SettingsEnvironment::fromProcess());
  if (loaded.helpRequested) {
    std::fputs(service::usage().c_str(), stdout);
    return 0;
  }
  if (!loaded.settings) {
    std::fprintf(stderr, "pellora: %s\nTry 'pellora --help'.\n", loaded.error.c_str());
    return 2;
  }
  const service::Settings settings = *loaded.settings;
  const auto device = platform::DeviceProfile::named(settings.device);
  if (!device) {
    std::fprintf(stderr, "pellora: unknown device \"%s\"\n", settings.device.c_str());
    return 2;
  }

  platform::Application application;
  return application.run(argc, argv, [&](platform::Application& running) {
    return std::make_unique<ApplicationProcess>(settings, *device, running);
  });
}
