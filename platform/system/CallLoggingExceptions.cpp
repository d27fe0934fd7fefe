/*
 * Puts two handlers around a callable: exceptions derived from std::exception are logged with
 * their message, other thrown values without one.
 */
#include "CallLoggingExceptions.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"

namespace pellora::platform {

void callLoggingExceptions(std::string_view what, const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    logLine(std::string(what) + " ended with an exception: " + error.what());
  } catch (...) {
    logLine(std::string(what) + " ended with an unknown exception");
  }
}

}  // namespace pellora::platform
