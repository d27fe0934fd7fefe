#pragma once
// What the providers' stand-ins are told at start.

#include "standin/StandinOptions.h"

namespace pellora::standin {

struct ProviderSettings {
  AutoConsent autoConsent = AutoConsent::Off;
  double codeLifetimeSeconds = 60;
  /// The seeded user that consent signs in (1 or 2).
  int account = 1;
};

}  // namespace pellora::standin
