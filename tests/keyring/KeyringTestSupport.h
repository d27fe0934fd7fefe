#pragma once
// What the keyring suites share: calling a keyring and keeping every answer it gives, secrets that
// no file holds by chance, and looking for them in files.

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "FilesHolding.h"
#include "RunEventsUntil.h"
#include "platform/core/Keyring.h"

namespace pellora::platform {

inline void PrintTo(Keyring::Status status, std::ostream* out) {
  switch (status) {
    case Keyring::Status::Done:
      *out << "Done";
      return;
    case Keyring::Status::NotFound:
      *out << "NotFound";
      return;
    case Keyring::Status::Unavailable:
      *out << "Unavailable";
      return;
  }
}

}  // namespace pellora::platform

namespace pellora::platform::testing {

/// The answers to one call, kept past the keyring's end; a call is answered once, so more than
/// one answer is a fault the test sees.
struct Answers {
  std::vector<Keyring::ReadResult> reads;
  std::vector<Keyring::Status> statuses;

  [[nodiscard]] std::size_t count() const { return reads.size() + statuses.size(); }
};

/// Runs events until the call is answered; false when it is not after the guard time.
inline bool waitFor(const std::shared_ptr<Answers>& answers) {
  return runEventsUntil([&answers] { return answers->count() > 0; });
}

inline std::shared_ptr<Answers> read(Keyring& keyring, const std::string& key) {
  auto answers = std::make_shared<Answers>();
  keyring.readSecret(
      key, [answers](Keyring::ReadResult result) { answers->reads.push_back(std::move(result)); });
  return answers;
}

inline std::shared_ptr<Answers> write(Keyring& keyring, const std::string& key,
                                      const std::string& secret) {
  auto answers = std::make_shared<Answers>();
  keyring.writeSecret(key, secret,
                      [answers](Keyring::Status status) { answers->statuses.push_back(status); });
  return answers;
}

inline std::shared_ptr<Answers> remove(Keyring& keyring, const std::string& key) {
  auto answers = std::make_shared<Answers>();
  keyring.removeSecret(key,
                       [answers](Keyring::Status status) { answers->statuses.push_back(status); });
  return answers;
}

/// Letters and digits at random: each run's secrets differ.
inline std::string randomText(std::size_t length) {
  static const std::string kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += kLetters[pick(device)];
  return text;
}

/// The run's own directories (HOME and the XDG ones that are set) and extra.
inline std::vector<std::filesystem::path> runDirectories(std::vector<std::filesystem::path> extra) {
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    if (const char* dir = std::getenv(name); dir != nullptr && *dir != '\0')
      extra.emplace_back(dir);
  }
  return extra;
}

}  // namespace pellora::platform::testing
