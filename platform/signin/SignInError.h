#pragma once

#include <string>

namespace pellora::platform {

/// Why a sign-in did not end signed in, or why a component's request failed. The description is
/// for log lines: it never holds a token, a code, a verifier or a state.
struct SignInError {
  enum class Kind {
    Cancelled,           ///< the user refused, or a newer attempt took this one's place
    Refused,             ///< the provider refused: an error reply, an expired or reused code
    TimedOut,            ///< the browser never came back
    BrowserUnavailable,  ///< no browser could be started
    Failed,              ///< the network or the reply failed otherwise
  };
  Kind kind = Kind::Failed;
  std::string description;
};

}  // namespace pellora::platform
