#pragma once
// The internet check that start-up, the offer list and the sign-in screen run alike.

#include <string_view>

#include "platform/core/AlertPresenter.h"
#include "platform/core/Reachability.h"

namespace pellora::service {

inline constexpr std::string_view kInternetFailedTitle = "Internet Failed";
inline constexpr std::string_view kInternetFailedMessage =
    "Please check your internet connectivity";
inline constexpr std::string_view kInternetFailedButton = "Ok";

/// Asks a new probe for probeHost once. Reachable by Wi-Fi (1) or mobile network (2): logs
/// "internet connection available" and gives true. Anything else, including no probe and no
/// answer: logs "internet connection not available", shows the "Internet Failed" alert and
/// gives false at once, without waiting for the alert. The probe is dropped before returning.
bool CheckInternetConnection(platform::Reachability& reachability, platform::AlertPresenter& alerts,
                             std::string_view probeHost);

}  // namespace pellora::service
