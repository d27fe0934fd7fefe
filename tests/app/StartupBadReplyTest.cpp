// Start-up against device-check replies of every shape: random bytes, mutations of a good reply
// and a few hostile texts. Whatever comes, start-up completes with one screen in a shown window.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StartupHarness.h"
#include "fakes/LogCapture.h"

namespace pellora::apptest {
namespace {

const std::string kDevice = fakes::kFakeDeviceIdentifier;

std::string goodReply() {
  return R"({"status":"Success","user_details":{"user_device_id":")" + kDevice +
         R"(","user_id":"17"}})";
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

/// Texts that have broken readers: deep nesting, numbers out of range, escapes of what is no
/// character, bytes that are no UTF-8, and good replies with a twist.
std::vector<std::string> hostileBodies() {
  const std::string known = R"({"user_details":{"user_device_id":")" + kDevice + R"(","user_id":)";
  return {
      repeated("[", 100000),
      repeated("{\"a\":", 50000),
      repeated("[", 32) + repeated("]", 32),
      repeated("[", 33) + repeated("]", 33),
      known + "1e999999}}",
      known + "-0.0}}",
      known + "123456789012345678901234567890}}",
      known + "true}}",
      known + "[1,2]}}",
      known + R"({"nested":"17"}}})",
      known + R"("\u0000"}})",
      known + R"("\ud800"}})",
      R"({"user_details":{"user_device_id":")" + kDevice + R"(\u0000","user_id":"17"}})",
      R"({"user_details":{"user_device_id":"x","user_device_id":")" + kDevice +
          R"(","user_id":"17"}})",
      "\xEF\xBB\xBF" + goodReply(),
      goodReply() + goodReply(),
      goodReply() + std::string(1, '\0'),
      "\xC0\xAF",
      "\"" + kDevice + "\"",
      "null",
      std::string(4096, '\0'),
  };
}

/// A copy of text with one to four random edits: a byte replaced, inserted or removed, the rest
/// cut off, or a piece repeated.
std::string mutated(std::string text, std::mt19937& random) {
  static constexpr char kTelling[] = "{}[]\":,\\0123456789-+.eEtfn ";
  auto pick = [&random](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound)(random);
  };
  auto byte = [&]() -> char {
    if (pick(1) == 0) return kTelling[pick(sizeof kTelling - 2)];
    return static_cast<char>(static_cast<unsigned char>(pick(255)));
  };
  const std::size_t edits = 1 + pick(3);
  for (std::size_t edit = 0; edit < edits && !text.empty(); ++edit) {
    const std::size_t at = pick(text.size() - 1);
    switch (pick(4)) {
      case 0:
        text[at] = byte();
        break;
      case 1:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte());
        break;
      case 2:
        text.erase(at, 1);
        break;
      case 3:
        text.resize(at);
        break;
      default:
        text.insert(at, text.substr(at, pick(16)));
        break;
    }
  }
  return text;
}

std::vector<std::string> badBodies() {
  std::mt19937 random(20261218);
  std::vector<std::string> bodies = hostileBodies();
  for (int i = 0; i < 100; ++i) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 96)(random), '\0');
    for (char& c : bytes) {
      c = static_cast<char>(
          static_cast<unsigned char>(std::uniform_int_distribution<unsigned>(0, 255)(random)));
    }
    bodies.push_back(std::move(bytes));
  }
  for (int i = 0; i < 200; ++i) bodies.push_back(mutated(goodReply(), random));
  return bodies;
}

/// The start of body with its unprintable bytes escaped, to name a failing case.
std::string preview(const std::string& body) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < body.size() && i < 80; ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return body.size() > 80 ? out + "... (" + std::to_string(body.size()) + " bytes)" : out;
}

TEST(StartupBadReplyTest, AnyReplyEndsInOneScreenInAShownWindow) {
  const std::vector<std::string> bodies = badBodies();
  fakes::LogCapture quiet;  // thousands of log lines that say nothing here
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE("body " + std::to_string(i) + ": " + preview(bodies[i]));
    FakeStartup startup;
    StartupHarness& app = startup.app;
    startup.loading.setSynchronousReply(app.deviceCheckURL(), bodies[i]);

    const bool answered = startup.launch();

    EXPECT_TRUE(answered);
    platform::Window* window = app.delegate.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(startup.loading.synchronousRequests().size(), 1U);
    const bool offerList = app.delegate.tipsTableViewController() != nullptr;
    const bool signIn = app.delegate.LoginViewController() != nullptr;
    ASSERT_NE(offerList, signIn) << "exactly one first screen";
    EXPECT_NE(window->rootViewController(), nullptr);
  }
}

}  // namespace
}  // namespace pellora::apptest
