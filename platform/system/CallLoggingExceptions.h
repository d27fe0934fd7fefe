#pragma once

#include <functional>
#include <string_view>

namespace pellora::platform {

/// Runs call; an exception it lets out is logged as "<what> ended with an exception: <message>"
/// (or "... an unknown exception") and goes no further, so one failing task or hook cannot take
/// the queue, the pool or the shutdown that runs it down.
void callLoggingExceptions(std::string_view what, const std::function<void()>& call);

}  // namespace pellora::platform
