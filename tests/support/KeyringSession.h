#pragma once
// Keyring tests run inside a session of tests/support/keyring-session, never in the user's own
// keyring. In CMake:
//   pellora_add_test(my_test SOURCES ... LIBS pellora::keyring QT KEYRING_SESSIONS private)
// runs the whole suite, as one test, in a private session bus with an unlocked gnome-keyring of
// its own, fresh for that run; its cases share that keyring, so each uses keys of its own.
// "MODE:FILTER" entries run the cases that a --gtest_filter names in a session of MODE each.
// Each test starts with ASSERT_TRUE(inKeyringSession("private")) (or its mode).

#include <cstdlib>
#include <string_view>

namespace pellora::platform::testing {

/// Whether this process runs inside a keyring-session of mode; in "private" also that the private
/// keyring is there.
inline bool inKeyringSession(std::string_view mode) {
  const char* session = std::getenv("PELLORA_TEST_KEYRING_SESSION");
  if (session == nullptr || session != mode) return false;
  const char* keyring = std::getenv("PELLORA_PRIVATE_KEYRING");
  return mode != "private" || (keyring != nullptr && *keyring != '\0');
}

}  // namespace pellora::platform::testing
