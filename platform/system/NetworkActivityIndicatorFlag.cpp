/*
 * Stores the visibility flag and calls the callback only when a set changes it.
 */
#include "NetworkActivityIndicatorFlag.h"

namespace pellora::platform {

void NetworkActivityIndicatorFlag::setNetworkActivityIndicatorVisible(bool visible) {
  if (visible == visible_) {
    return;
  }
  visible_ = visible;
  if (onChange_) {
    onChange_(visible_);
  }
}

}  // namespace pellora::platform
