// Start-up against device-check replies of every shape: random bytes, mutations of a good reply
// and a few hostile texts. Whatever comes, start-up completes in a shown window with the screen
// that the reply calls for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StartupHarness.h"
#include "fakes/LogCapture.h"
#include "offers/TipsTableClassViewController.h"
#include "signin/LoginViewController.h"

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

/// A body and what start-up must make of it: the offer list, whose first page request sends
/// userID as "user_id", or the sign-in screen (no userID).
struct Case {
  std::string body;
  std::optional<std::string> userID;
};

/// Texts that have broken readers: deep nesting, numbers out of range, escapes of what is no
/// character, bytes that are no UTF-8, and good replies with a twist.
std::vector<Case> hostileCases() {
  const std::string known = R"({"user_details":{"user_device_id":")" + kDevice + R"(","user_id":)";
  const std::string digits400 = "9" + std::string(399, '8');
  const std::nullopt_t signIn = std::nullopt;
  return {
      {repeated("[", 100000), signIn},
      {repeated("{\"a\":", 50000), signIn},
      {repeated("[", 32) + repeated("]", 32), signIn},
      {repeated("[", 33) + repeated("]", 33), signIn},
      {known + "1e999999}}", signIn},
      {known + "-0.0}}", "-0"},
      {known + "123456789012345678901234567890}}", "123456789012345678901234567890"},
      {known + digits400 + "}}", digits400},
      {known + "true}}", "1"},
      {known + "[1,2]}}", ""},
      {known + R"({"nested":"17"}}})", ""},
      {known + R"("\u0000"}})", "%00"},
      {known + R"("\ud800"}})", signIn},
      {R"({"user_details":{"user_device_id":")" + kDevice + R"(\u0000","user_id":"17"}})", signIn},
      {R"({"user_details":{"user_device_id":"x","user_device_id":")" + kDevice +
           R"(","user_id":"17"}})",
       "17"},
      {"\xEF\xBB\xBF" + goodReply(), signIn},
      {goodReply() + goodReply(), signIn},
      {goodReply() + std::string(1, '\0'), signIn},
      {"\xC0\xAF", signIn},
      {"\"" + kDevice + "\"", signIn},
      {"null", signIn},
      {std::string(4096, '\0'), signIn},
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

/// Whether a reply calls for the offer list, worked out apart from the application's reader: the
/// body is one strict JSON object, without a byte-order mark or a NUL byte, whose "user_details"
/// holds this device's identifier under "user_device_id". It holds for the generated bodies,
/// which are shallow and hold no number beyond the range of a double.
bool callsForTheOfferList(const std::string& body) {
  if (body.starts_with("\xEF\xBB\xBF") || body.find('\0') != std::string::npos) return false;
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return false;
  const auto details = reply.find("user_details");
  if (details == reply.end() || !details->is_object()) return false;
  const auto identifier = details->find("user_device_id");
  return identifier != details->end() && identifier->is_string() && *identifier == kDevice;
}

/// Random bytes and mutations of a good reply, each with the screen it calls for.
std::vector<Case> generatedCases() {
  std::mt19937 random(20261218);
  std::vector<std::string> bodies;
  for (int i = 0; i < 100; ++i) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 96)(random), '\0');
    for (char& c : bytes) {
      c = static_cast<char>(
          static_cast<unsigned char>(std::uniform_int_distribution<unsigned>(0, 255)(random)));
    }
    bodies.push_back(std::move(bytes));
  }
  for (int i = 0; i < 200; ++i) bodies.push_back(mutated(goodReply(), random));
  std::vector<Case> cases;
  for (std::string& body : bodies) {
    const bool offerList = callsForTheOfferList(body);
    cases.push_back({std::move(body), offerList ? std::optional<std::string>("") : std::nullopt});
  }
  return cases;
}

/// What the offer list's first page request sends as "user_id", or nothing when none was sent.
std::optional<std::string> userIDSent(FakeStartup& startup) {
  for (const platform::URLRequest& request : startup.loading.connectionRequests()) {
    if (request.url != startup.app.offerPageURL()) continue;
    const std::size_t start = request.body.find("&user_id=") + 9;
    return request.body.substr(start, request.body.find("&device_type=") - start);
  }
  return std::nullopt;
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

TEST(StartupBadReplyTest, AnyReplyEndsInTheScreenItCallsForInAShownWindow) {
  struct Group {
    const char* name;
    std::vector<Case> cases;
    bool checkUserID;  // the generated cases know their screen only
  };
  const Group groups[] = {{"hostile", hostileCases(), true},
                          {"generated", generatedCases(), false}};
  fakes::LogCapture quiet;  // thousands of log lines that say nothing here
  for (const Group& group : groups) {
    std::size_t offerLists = 0;
    for (std::size_t i = 0; i < group.cases.size(); ++i) {
      const Case& c = group.cases[i];
      SCOPED_TRACE(std::string(group.name) + " body " + std::to_string(i) + ": " + preview(c.body));
      FakeStartup startup;
      StartupHarness& app = startup.app;
      startup.loading.setSynchronousReply(app.deviceCheckURL(), c.body);

      const bool answered = startup.launch();

      EXPECT_TRUE(answered);
      platform::Window* window = app.delegate.window();
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->isVisible());
      EXPECT_TRUE(window->isKeyWindow());
      EXPECT_EQ(startup.loading.synchronousRequests().size(), 1U);
      const bool offerList = c.userID.has_value();
      offerLists += offerList ? 1 : 0;
      const std::shared_ptr<platform::ViewController> shown =
          offerList
              ? std::shared_ptr<platform::ViewController>(app.delegate.tipsTableViewController())
              : std::shared_ptr<platform::ViewController>(app.delegate.LoginViewController());
      ASSERT_NE(shown, nullptr) << (offerList ? "the offer list" : "the sign-in screen");
      EXPECT_EQ(window->rootViewController(), shown);
      EXPECT_EQ(app.delegate.tipsTableViewController() != nullptr, offerList);
      EXPECT_EQ(app.delegate.LoginViewController() != nullptr, !offerList);
      const std::optional<std::string> sent = userIDSent(startup);
      EXPECT_EQ(sent.has_value(), offerList);
      if (group.checkUserID && offerList) {
        EXPECT_EQ(sent, c.userID);
      }
    }
    // Both screens come up in each group, so neither check above stands idle.
    EXPECT_GT(offerLists, 0U) << group.name;
    EXPECT_LT(offerLists, group.cases.size()) << group.name;
  }
}

}  // namespace
}  // namespace pellora::apptest
