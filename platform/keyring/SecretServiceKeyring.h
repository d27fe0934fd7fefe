#pragma once
// The system keyring through QtKeychain: the Secret Service (gnome-keyring and others) on most
// desktops, KWallet on KDE's.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Keyring.h"
#include "platform/core/Scheduler.h"

class QObject;
namespace QKeychain {
class Job;
}

namespace pellora::platform {

/// Keeps each secret in the desktop's keyring under the service "Pellora" and its key, and
/// nowhere else: QtKeychain's plain-file fallback is never allowed. Made, called and destroyed on
/// the GUI thread, whose run loop brings the keyring's answers and runs scheduler's delayed calls;
/// the application makes one.
///
/// A call that the keyring has not answered within the time limit is answered Unavailable, and
/// the keyring's own answer, should it come later, changes nothing. Calls still open when the
/// keyring is destroyed are never answered, and their callbacks are destroyed with it. Each kind
/// of failure (not available, refused, no answer) is logged once in the keyring's life, with the
/// system's reason and never a secret.
class SecretServiceKeyring final : public Keyring {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeLimit = std::chrono::seconds(5);

  explicit SecretServiceKeyring(Scheduler& scheduler,
                                std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
  ~SecretServiceKeyring() override;
  SecretServiceKeyring(const SecretServiceKeyring&) = delete;
  SecretServiceKeyring& operator=(const SecretServiceKeyring&) = delete;

  /// The secret's bytes come back exactly as they were written.
  void readSecret(const std::string& key, std::function<void(ReadResult)> done) override;
  void writeSecret(const std::string& key, const std::string& secret,
                   std::function<void(Status)> done) override;
  void removeSecret(const std::string& key, std::function<void(Status)> done) override;

 private:
  enum class Operation { Read, Write, Remove };
  struct Calls;

  void start(QKeychain::Job* job, Operation operation, std::function<void(ReadResult)> answer);

  Scheduler& scheduler_;
  std::shared_ptr<Calls> calls_;
  // Receives the jobs' answers; destroyed first, so that no answer reaches a keyring in its end.
  std::unique_ptr<QObject> context_;
};

}  // namespace pellora::platform
