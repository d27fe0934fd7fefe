#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pellora::platform {

/// The system's store of secrets, where a sign-in's token is kept between launches. Every call
/// returns at once and answers exactly once, later, on the thread that made it (which runs an
/// event loop), within a bounded time: a keyring that is missing, locked or silent answers as
/// unavailable rather than never. No secret is written anywhere else.
class Keyring {
 public:
  enum class Status {
    Done,         ///< read: the secret is there; write and remove: done
    NotFound,     ///< read only: nothing stored under the key (a locked keyring says so too)
    Unavailable,  ///< no keyring, a locked one that refuses the call, or no answer in time
  };
  struct ReadResult {
    Status status = Status::Unavailable;
    std::string secret;  ///< when Done
  };

  virtual ~Keyring() = default;
  virtual void readSecret(const std::string& key, std::function<void(ReadResult)> done) = 0;
  virtual void writeSecret(const std::string& key, const std::string& secret,
                           std::function<void(Status)> done) = 0;
  /// Removing a key that holds nothing is Done.
  virtual void removeSecret(const std::string& key, std::function<void(Status)> done) = 0;
};

}  // namespace pellora::platform
