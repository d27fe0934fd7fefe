/*
 * A locked table that owns channels by their address. Taking one out moves the ownership to the
 * caller, so a channel that goes then is destroyed after the lock is released.
 */
#include "OpenChannels.h"

#include <utility>

#include "DelegateChannel.h"

namespace pellora::platform {

void OpenChannels::add(std::shared_ptr<DelegateChannel> channel) {
  const std::scoped_lock lock(mutex_);
  const DelegateChannel* key = channel.get();
  channels_.emplace(key, std::move(channel));
}

std::shared_ptr<DelegateChannel> OpenChannels::remove(const DelegateChannel* channel) {
  const std::scoped_lock lock(mutex_);
  const auto found = channels_.find(channel);
  // A drained channel was taken out beforehand, so its release() finds nothing here and gets null.
  if (found == channels_.end()) return nullptr;
  std::shared_ptr<DelegateChannel> taken = std::move(found->second);
  channels_.erase(found);
  return taken;
}

std::vector<std::shared_ptr<DelegateChannel>> OpenChannels::takeThoseOfThisThread() {
  const std::scoped_lock lock(mutex_);
  std::vector<std::shared_ptr<DelegateChannel>> taken;
  for (auto it = channels_.begin(); it != channels_.end();) {
    if (it->second->receivesOnThisThread()) {
      taken.push_back(std::move(it->second));
      // The pointer was moved from and is null, so this destroys no channel.
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace pellora::platform
