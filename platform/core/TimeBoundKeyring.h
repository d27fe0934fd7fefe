#pragma once

#include <functional>
#include <string>

#include "Keyring.h"
#include "Scheduler.h"

namespace pellora::platform {

/// A keyring in front of another that answers every call within a time limit: a call the other
/// has not answered by then answers Unavailable, and its late answer is dropped. A keyring
/// service that never answers then holds nothing up.
class TimeBoundKeyring final : public Keyring {
 public:
  TimeBoundKeyring(Keyring& keyring, Scheduler& scheduler, double limitSeconds)
      : keyring_(keyring), scheduler_(scheduler), limitSeconds_(limitSeconds) {}

  void readSecret(const std::string& key, std::function<void(ReadResult)> done) override;
  void writeSecret(const std::string& key, const std::string& secret,
                   std::function<void(Status)> done) override;
  void removeSecret(const std::string& key, std::function<void(Status)> done) override;

 private:
  template <typename Answer>
  std::function<void(Answer)> bounded(std::function<void(Answer)> done, Answer late);

  Keyring& keyring_;
  Scheduler& scheduler_;
  double limitSeconds_;
};

}  // namespace pellora::platform
