#pragma once
// The user defaults kept by QSettings in an INI file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/UserDefaults.h"

class QSettings;

namespace pellora::platform {

/// Integers, strings, and dictionaries and arrays nested to any depth, under string keys, in an
/// INI file. Changes are held in memory and written by synchronize (and when the object goes).
/// Every value keeps its kind in the file but a number at the top level, which the INI form
/// keeps as its text (integerForKey reads an integer's text too). One thread at a time.
class SettingsUserDefaults final : public UserDefaults {
 public:
  explicit SettingsUserDefaults(const std::filesystem::path& file = defaultFile());
  ~SettingsUserDefaults() override;
  SettingsUserDefaults(const SettingsUserDefaults&) = delete;
  SettingsUserDefaults& operator=(const SettingsUserDefaults&) = delete;

  /// $XDG_CONFIG_HOME/Pellora/UserDefaults.conf (~/.config when unset or not absolute).
  [[nodiscard]] static std::filesystem::path defaultFile();

  /// The integer under key: a whole number, or a text that is one, within 64 bits; else 0.
  [[nodiscard]] std::int64_t integerForKey(std::string_view key) override;
  void setIntegerForKey(std::int64_t value, std::string_view key) override;
  /// The value under key, or nothing. An empty key holds nothing and takes nothing.
  [[nodiscard]] std::optional<json::Value> objectForKey(std::string_view key) override;
  void setObjectForKey(const json::Value& value, std::string_view key) override;
  /// Writes every change to the file now (atomically); false when the file could not be
  /// written, the change then stays in memory.
  bool synchronize() override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace pellora::platform
