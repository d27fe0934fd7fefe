#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "platform/core/Keyring.h"

namespace pellora::platform {

/// A keyring that is never there: every call answers Unavailable on the next turn of the event
/// loop. What the application uses while it has no system keyring to talk to; a sign-in then
/// works and is not remembered.
class UnavailableKeyring final : public Keyring {
 public:
  void readSecret(const std::string& key, std::function<void(ReadResult)> done) override;
  void writeSecret(const std::string& key, const std::string& secret,
                   std::function<void(Status)> done) override;
  void removeSecret(const std::string& key, std::function<void(Status)> done) override;

 private:
  // Pending answers die with the keyring.
  QObject context_;
};

}  // namespace pellora::platform
