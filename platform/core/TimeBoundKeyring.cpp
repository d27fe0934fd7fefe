#include "TimeBoundKeyring.h"

#include <memory>
#include <utility>

namespace pellora::platform {

template <typename Answer>
std::function<void(Answer)> TimeBoundKeyring::bounded(std::function<void(Answer)> done,
                                                      Answer late) {
  // Whichever comes first, the answer or the time limit, takes the callback.
  auto pending = std::make_shared<std::function<void(Answer)>>(std::move(done));
  scheduler_.performAfterDelay(limitSeconds_, [pending, late = std::move(late)] {
    if (auto callback = std::exchange(*pending, nullptr)) callback(late);
  });
  return [pending](Answer answer) {
    if (auto callback = std::exchange(*pending, nullptr)) callback(std::move(answer));
  };
}

void TimeBoundKeyring::readSecret(const std::string& key, std::function<void(ReadResult)> done) {
  keyring_.readSecret(key, bounded(std::move(done), ReadResult{Status::Unavailable, {}}));
}

void TimeBoundKeyring::writeSecret(const std::string& key, const std::string& secret,
                                   std::function<void(Status)> done) {
  keyring_.writeSecret(key, secret, bounded(std::move(done), Status::Unavailable));
}

void TimeBoundKeyring::removeSecret(const std::string& key, std::function<void(Status)> done) {
  keyring_.removeSecret(key, bounded(std::move(done), Status::Unavailable));
}

}  // namespace pellora::platform
