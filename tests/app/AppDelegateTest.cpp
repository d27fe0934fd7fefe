// Start-up, the URL hand-off, the memory warning and the lifecycle callbacks of the application
// delegate, in real widgets offscreen over fakes of the system.
#include "app/AppDelegate.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>

#include "StartupHarness.h"
#include "fakes/LogCapture.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/core/URL.h"
#include "platform/ui/Color.h"
#include "signin/LoginViewController.h"

namespace pellora::apptest {
namespace {

// A reply opens the offer list only when its user_device_id equals this text character for
// character. It is also the value that the device check sends and that recievingUDID reports.
const std::string kDevice = fakes::kFakeDeviceIdentifier;
constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded; charset=utf-8";

// Nothing is escaped, so text must hold no quote or backslash, or the reply built from it stops
// being JSON.
std::string jsonString(std::string_view text) { return "\"" + std::string(text) + "\""; }

/// A device-check reply whose "user_details" is the given JSON text.
std::string replyWithDetails(std::string_view details) {
  // The text goes in as it stands, so a caller can pass an object, null, [] or a quoted string.
  // With "null" the reply is {"status":"Success","user_details":null}.
  return R"({"status":"Success","user_details":)" + std::string(details) + "}";
}

/// "user_details" with the two members as JSON texts; an empty text leaves the member out.
std::string details(std::string_view deviceID, std::string_view userID) {
  std::string text = "{";
  if (!deviceID.empty()) text += R"("user_device_id":)" + std::string(deviceID);
  // The comma is added only between two members, because JSON allows none before a closing brace.
  // With an empty userID the result is {"user_device_id":...} alone, and with both texts empty it
  // is {}.
  if (!deviceID.empty() && !userID.empty()) text += ",";
  if (!userID.empty()) text += R"("user_id":)" + std::string(userID);
  return text + "}";
}

/// The reply of a service that knows this device as user "17".
std::string knownDeviceReply() { return replyWithDetails(details(jsonString(kDevice), R"("17")")); }

std::vector<platform::URLRequest> requestsTo(const std::vector<platform::URLRequest>& requests,
                                             const std::string& url) {
  // The whole URL must match, and the copies keep the order in which the requests were recorded.
  std::vector<platform::URLRequest> found;
  std::copy_if(requests.begin(), requests.end(), std::back_inserter(found),
               [&url](const platform::URLRequest& request) { return request.url == url; });
  return found;
}

std::size_t headerCount(const platform::URLRequest& request, std::string_view field) {
  // HTTP field names ignore letter case, so both sides are lowered before comparing. A request
  // holding "Content-Type" and "content-type" as two entries therefore counts 2, which a lookup by
  // name could miss.
  const auto lower = [](std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for a negative value, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  return static_cast<std::size_t>(std::count_if(
      request.headerFields.begin(), request.headerFields.end(),
      [&](const auto& header) { return lower(header.first) == lower(std::string(field)); }));
}

/// What holds after every start-up, whatever the reply: it answered true, the window is key,
/// visible and white, exactly one device check went out synchronously in the service's format,
/// exactly one screen was made and is the root, and the sign-in components were prepared.
void expectLaunched(FakeStartup& startup, bool answered) {
  const StartupHarness& app = startup.app;
  EXPECT_TRUE(answered);
  platform::Window* window = app.delegate.window();
  // A failed ASSERT leaves only this helper, not the test that called it. The lines after it use
  // the window pointer, so they must not run on null.
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(window->backgroundColor(), platform::Color::whiteColor());

  const auto& sent = startup.loading.synchronousRequests();
  // The size is asserted before front() is called, since front() on an empty vector is undefined.
  // The count also rejects a second synchronous request to another URL.
  ASSERT_EQ(sent.size(), 1U) << "exactly one synchronous send: the device check";
  const platform::URLRequest& check = sent.front();
  EXPECT_EQ(check.url, app.deviceCheckURL());
  EXPECT_EQ(check.method, "POST");
  EXPECT_EQ(headerCount(check, "Content-Type"), 1U);
  EXPECT_EQ(check.valueForHTTPHeaderField("Content-Type"), kFormContentType);
  EXPECT_EQ(check.body, "user_device_id=" + kDevice + "&device_type=iOS");
  EXPECT_TRUE(requestsTo(startup.loading.connectionRequests(), app.deviceCheckURL()).empty())
      << "the device check is never sent asynchronously";

  const bool offerList = app.delegate.tipsTableViewController() != nullptr;
  const bool signIn = app.delegate.LoginViewController() != nullptr;
  // Two bools that differ mean that one screen exists and the other does not, so this fails both
  // when neither was made and when both were.
  EXPECT_NE(offerList, signIn) << "exactly one first screen";
  // The cast gives both arms of the conditional a common base type, since pointers to two
  // unrelated controller classes would not compile there. The comparison that follows is by
  // address: the root must be the very object the delegate holds.
  const platform::ViewController* expectedRoot =
      offerList ? static_cast<const platform::ViewController*>(
                      app.delegate.tipsTableViewController().get())
                : app.delegate.LoginViewController().get();
  EXPECT_EQ(window->rootViewController().get(), expectedRoot);

  EXPECT_TRUE(app.journalingFacebook.viewClassesPrepared());
  EXPECT_EQ(app.google.clientID(), app.settings.googleStartupClientID);
  if (signIn) {
    // The components' views that the interface file names were made, although start-up
    // prepares the Facebook classes only after the first screen has loaded.
    EXPECT_NE(app.delegate.LoginViewController()->profilePic(), nullptr);
    EXPECT_NE(app.delegate.LoginViewController()->signInButton(), nullptr);
  }
}

/// Start-up with body as the device check's reply (nothing: no reply at all), and what holds
/// after it whatever the reply.
void launchWithReply(FakeStartup& startup, const std::optional<std::string>& body) {
  // The reply is scripted before launch() because the device check is sent and answered inside
  // that call. Setting it later would leave start-up with no reply.
  startup.loading.setSynchronousReply(startup.app.deviceCheckURL(), body);
  const bool answered = startup.launch();
  expectLaunched(startup, answered);
}

TEST(AppDelegateStartupTest, ChoosesTheFirstScreenFromTheDeviceCheckReply) {
  enum class Screen { OfferList, SignIn };
  struct Row {
    const char* name;
    // std::nullopt means that no reply comes at all, while "" is a reply with an empty body. Both
    // have a row, and both must lead to the sign-in screen.
    std::optional<std::string> body;
    Screen screen;
    // std::nullopt stands for an absent user_id and json::Null for one given as null. The offer
    // list must keep the two apart, although both send an empty field in the page request.
    std::optional<json::Value> userID;  // the offer list's user id
    std::string userIDField;            // what the first offer-page request sends for it
  };
  // Only letter case separates this text from kDevice, so the row that uses it tells something
  // only while the fake identifier contains a lower-case letter.
  std::string upper = kDevice;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The last two members of a sign-in row are never compared, because that branch checks the
  // screen and the absence of page requests.
  const auto signIn = [](const char* name, std::optional<std::string> body) {
    return Row{name, std::move(body), Screen::SignIn, std::nullopt, ""};
  };
  // The device id alone chooses the screen: a null or absent user id still opens the offer list.
  // 12345678901234567890 is above the largest signed 64-bit value, 9223372036854775807, and a
  // double would round it, so its digits must survive unchanged into the request. The row with
  // '\xff', a byte that never occurs in UTF-8, carries a matching device id, so that byte is the
  // only reason for its sign-in screen.
  const Row rows[] = {
      {"user id as text", knownDeviceReply(), Screen::OfferList, json::Value("17"), "17"},
      {"user id as a number", replyWithDetails(details(jsonString(kDevice), "17")),
       Screen::OfferList, json::Value(17), "17"},
      {"user id beyond 64 bits",
       replyWithDetails(details(jsonString(kDevice), "12345678901234567890")), Screen::OfferList,
       json::Value(*json::Number::wholeNumber("12345678901234567890")), "12345678901234567890"},
      {"negative user id beyond 64 bits",
       replyWithDetails(details(jsonString(kDevice), "-12345678901234567890")), Screen::OfferList,
       json::Value(*json::Number::wholeNumber("-12345678901234567890")), "-12345678901234567890"},
      {"user id null", replyWithDetails(details(jsonString(kDevice), "null")), Screen::OfferList,
       json::Value(json::Null{}), ""},
      {"user id absent", replyWithDetails(details(jsonString(kDevice), "")), Screen::OfferList,
       std::nullopt, ""},
      signIn("letter case differs", replyWithDetails(details(jsonString(upper), R"("17")"))),
      signIn("blank before", replyWithDetails(details(jsonString(" " + kDevice), R"("17")"))),
      signIn("blank after", replyWithDetails(details(jsonString(kDevice + " "), R"("17")"))),
      signIn("user_details null", replyWithDetails("null")),
      signIn("user_details an empty array", replyWithDetails("[]")),
      signIn("user_details a string", replyWithDetails(jsonString(kDevice))),
      signIn("user_device_id null", replyWithDetails(details("null", R"("17")"))),
      signIn("user_device_id a number", replyWithDetails(details("17", R"("17")"))),
      signIn("reply an empty array", "[]"),
      signIn("reply an array around a good reply", "[" + knownDeviceReply() + "]"),
      signIn("reply not JSON", "<html><body>Service Unavailable</body></html>"),
      signIn("reply with a byte that is not UTF-8",
             std::string(R"({"status":"Success)") + '\xff' + R"(","user_details":)" +
                 details(jsonString(kDevice), R"("17")") + "}"),
      signIn("reply empty", ""),
      signIn("no reply at all", std::nullopt),
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new set of fakes and a new delegate, so requests and screens from one row
    // cannot be counted in the next.
    FakeStartup startup;
    StartupHarness& app = startup.app;

    launchWithReply(startup, row.body);

    const auto pageRequests = requestsTo(startup.loading.connectionRequests(), app.offerPageURL());
    if (row.screen == Screen::OfferList) {
      const auto& offerList = app.delegate.tipsTableViewController();
      ASSERT_NE(offerList, nullptr);
      EXPECT_EQ(offerList->userIDString(), row.userID);
      ASSERT_EQ(pageRequests.size(), 1U);
      // The first page starts at 0 and asks for 5 offers. For the user id 17 the body is
      // "start=0&limit=5&user_id=17&device_type=iOS"; for null or absent it keeps the field and
      // sends "user_id=&".
      EXPECT_EQ(pageRequests.front().body,
                "start=0&limit=5&user_id=" + row.userIDField + "&device_type=iOS");
    } else {
      EXPECT_NE(app.delegate.LoginViewController(), nullptr);
      EXPECT_TRUE(pageRequests.empty());
    }
  }
}

TEST(AppDelegateStartupTest, WithoutNetworkShowsTheInternetAlertOnceAndTheSignInScreen) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas in the rows capture nothing; one with
    // a capture would not convert to it.
    void (*cutOff)(fakes::FakeReachability&);
  };
  // Three different failures of the probe must look the same to the user: a clear "not reachable",
  // a query without an answer, and a probe that cannot be created.
  const Row rows[] = {
      {"not reachable",
       [](fakes::FakeReachability& reachability) {
         reachability.setStatus(StartupHarness::kProbeHost, platform::NetworkStatus::NotReachable);
       }},
      {"the probe's query is not answered",
       [](fakes::FakeReachability& reachability) {
         reachability.setStatus(StartupHarness::kProbeHost, std::nullopt);
       }},
      {"no probe can be made",
       [](fakes::FakeReachability& reachability) {
         reachability.refuseProbe(StartupHarness::kProbeHost);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeStartup startup;
    StartupHarness& app = startup.app;
    // This must come before launch(), which makes the probe during start-up.
    row.cutOff(app.reachability);
    // No reply is scripted: the synchronous send gives nothing, as with no network.

    const bool answered = startup.launch();

    // The shared checks still demand one synchronous device check here, so a failed probe brings
    // up the alert but does not stop the request from being sent.
    expectLaunched(startup, answered);
    ASSERT_EQ(app.alerts.alerts().size(), 1U);
    const platform::Alert& alert = app.alerts.alerts().front();
    EXPECT_EQ(alert.title, "Internet Failed");
    EXPECT_EQ(alert.message, "Please check your internet connectivity");
    EXPECT_EQ(alert.cancelButtonTitle, "Ok");
    EXPECT_NE(app.delegate.LoginViewController(), nullptr);
    EXPECT_EQ(app.delegate.tipsTableViewController(), nullptr);
  }
}

TEST(AppDelegateStartupTest, TakesItsStepsInOrder) {
  struct Row {
    const char* name;
    std::optional<std::string> body;
    bool offerList;  // whose view asks for the first page as it loads
  };
  const Row rows[] = {
      {"a known device", knownDeviceReply(), true},
      {"an unknown device", std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeStartup startup;
    StartupHarness& app = startup.app;

    launchWithReply(startup, row.body);

    // The journal is compared as a whole, so an added, missing or moved event fails the test. The
    // cache is installed with 4194304 bytes of memory (4 x 1024 x 1024) and 20971520 bytes of disk
    // (20 x 1024 x 1024), and this comes before the device check is sent.
    std::vector<std::string> expected = {
        "sleep 0.4",
        "window",
        std::string("probe ") + StartupHarness::kProbeHost,
        "identifier",
        "install 4194304 20971520",
        "network activity manager on",
        "send POST " + app.deviceCheckURL(),
    };
    // The page request falls between the device check and "window shown", because the offer list's
    // view loads before the window appears. An unknown device has no such event.
    if (row.offerList) expected.push_back("connect POST " + app.offerPageURL());
    expected.insert(expected.end(), {"window shown", "Facebook view classes",
                                     "Google client " + app.settings.googleStartupClientID});
    EXPECT_EQ(app.journal.events(), expected);
    EXPECT_DOUBLE_EQ(app.scheduler.sleptSeconds(), 0.4);
    EXPECT_EQ(app.scheduler.now(), 0.0) << "the pause blocks; it schedules nothing";
    // The vector holds one flag for each send, so {false} says both that there was a single send
    // and that the window was still hidden at that moment.
    EXPECT_EQ(app.journalingURLLoading.windowShownAtSend(), std::vector<bool>{false})
        << "nothing is shown before the device check has ended";
    ASSERT_EQ(startup.loading.cacheInstalls().size(), 1U);
    EXPECT_EQ(startup.loading.cacheInstalls().front().memoryCapacity, 4194304);
    EXPECT_EQ(startup.loading.cacheInstalls().front().diskCapacity, 20971520);
    EXPECT_TRUE(app.networkActivityIndicator.isManagerEnabled());
    EXPECT_FALSE(app.networkActivityIndicator.isNetworkActivityIndicatorVisible());
  }
}

/// The index of the first text at or after from whose first line is line, or texts.size(). Only
/// the first line counts: the toolkit writes notes of its own to standard error, without the log
/// prefix, which the capture joins to the text before them.
std::size_t findFrom(const std::vector<std::string>& texts, std::size_t from,
                     const std::string& line) {
  const auto found =
      std::find_if(texts.begin() + static_cast<std::ptrdiff_t>(from), texts.end(),
                   [&line](const std::string& text) {
                     // When the text has no line break, find() gives npos and substr() keeps the
                     // whole text, so one-line entries need no case of their own. The match is
                     // exact, not by prefix.
                     return std::string_view(text).substr(0, text.find('\n')) == line;
                   });
  return static_cast<std::size_t>(found - texts.begin());
}

TEST(AppDelegateStartupTest, LogsItsStepsInOrder) {
  struct Row {
    const char* name;
    bool reachable;
    std::optional<std::string> body;
    // These lines must appear in this order, but other log texts may stand between them.
    std::vector<std::string> lines;
  };
  const std::string reply = knownDeviceReply();
  const Row rows[] = {
      {"a known device",
       true,
       reply,
       {"internet connection available", "recievingUDID --> " + kDevice, "encodeData " + reply,
        "server response of UDID is -->" + kDevice, "jsonDic " + reply,
        "tipsTableViewController.appdeldataArray is -->(null)"}},
      {"no network",
       false,
       std::nullopt,
       {"internet connection not available", "recievingUDID --> " + kDevice, "encodeData ",
        "server response of UDID is -->(null)", "jsonDic (null)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeStartup startup;
    StartupHarness& app = startup.app;
    if (!row.reachable) {
      app.reachability.setStatus(StartupHarness::kProbeHost, platform::NetworkStatus::NotReachable);
    }
    startup.loading.setSynchronousReply(app.deviceCheckURL(), row.body);
    std::vector<std::string> texts;
    {
      fakes::LogCapture log;
      ASSERT_TRUE(startup.launch());
      // The texts are copied out because the capture ends with this block, while the searches
      // below run after it.
      texts = log.texts();
    }

    std::size_t at = 0;
    for (const std::string& line : row.lines) {
      at = findFrom(texts, at, line);
      ASSERT_LT(at, texts.size()) << "missing or out of order: " << line;
      // The search goes on after the match, so one log text cannot satisfy two expected lines. A
      // match at index 3 makes the next search begin at 4, and at most at texts.size(), which
      // findFrom accepts.
      ++at;
    }
    // Five lines mark the row without network; the known device has six. Adding or removing a line
    // in either row means that this condition must change too.
    if (row.lines.size() == 5) {
      EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("tipsTableViewController.appdeldataArray");
      })) << "only a known device gets an offer list to log";
    }
  }
}

TEST(AppDelegateURLHandOffTest, OffersTheURLToFacebookThenGoogle) {
  struct Row {
    const char* name;
    bool facebookTakes;
    bool googleTakes;
    bool answer;
    bool googleAsked;
  };
  // In the first row Google would also take the URL, yet it must not be asked, which shows that a
  // yes from Facebook ends the hand-off. In the other rows the answer is Google's.
  const Row rows[] = {
      {"Facebook takes it", true, true, true, false},
      {"only Google takes it", false, true, true, true},
      {"neither takes it", false, false, false, true},
  };
  const auto url = platform::URL::withString("http://127.0.0.1:49152/callback?code=c&state=s");
  ASSERT_TRUE(url.has_value());
  const json::Value annotation = json::Object{{"from", "the browser"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeStartup startup;
    StartupHarness& app = startup.app;
    app.facebook.setTakesURLs(row.facebookTakes);
    app.google.setTakesURLs(row.googleTakes);

    // The delegate is called without a launch, so the hand-off must work with no window or screen
    // made. It also leaves the journal empty of start-up events for the last check.
    const bool answer = app.delegate.applicationOpenURLSourceApplicationAnnotation(
        *url, "com.example.browser", annotation);

    EXPECT_EQ(answer, row.answer);
    ASSERT_EQ(app.facebook.offers().size(), 1U);
    EXPECT_EQ(app.facebook.offers().front().url, url->absoluteString());
    EXPECT_EQ(app.facebook.offers().front().sourceApplication, "com.example.browser");
    ASSERT_EQ(app.google.offers().size(), row.googleAsked ? 1U : 0U);
    if (row.googleAsked) {
      EXPECT_EQ(app.google.offers().front().url, url->absoluteString());
      EXPECT_EQ(app.google.offers().front().sourceApplication, "com.example.browser");
      EXPECT_EQ(app.google.offers().front().annotation, annotation);
    }
    EXPECT_TRUE(app.journal.events().empty()) << "the hand-off asks nothing of the system";
  }
}

/// PNG bytes of a small square picture.
std::string pngBytes() {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

/// An offer-page reply of two offers whose icons are at iconBase + "1.png" and "2.png" (no icon
/// for an empty iconBase).
std::string twoOffersReply(const std::string& iconBase) {
  // Both offers follow from their number: offer(2) has the app_id "2", the name "Offer 2" and the
  // credit "20", since a 0 is appended to the id. Its icon is iconBase + "2.png", or an empty text
  // when iconBase is empty.
  const auto offer = [&iconBase](int number) {
    const std::string id = std::to_string(number);
    const std::string icon = iconBase.empty() ? std::string() : iconBase + id + ".png";
    return R"({"app_id":")" + id + R"(","app_name":"Offer )" + id + R"(","app_image":")" + icon +
           R"(","app_credit_info":")" + id + R"(0","app_download_status":"0"})";
  };
  return R"({"status":"Success","app_details":[)" + offer(1) + "," + offer(2) + "]}";
}

/// Runs what the event loop holds, deferred deletions included.
void settle() {
  // Handling one event may post another, so the queue is worked through three times. Deferred
  // deletions are asked for by type because a plain sendPostedEvents() outside a running event
  // loop leaves them waiting.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

std::vector<std::string> keysOf(const std::map<std::string, platform::Image>& icons) {
  // The keys come out in the map's sorted order, so an expected list must be sorted as text, where
  // "Cell10" stands before "Cell2".
  std::vector<std::string> keys;
  for (const auto& entry : icons) keys.push_back(entry.first);
  return keys;
}

TEST(AppDelegateMemoryWarningTest, EmptiesTheURLCacheAndKeepsTheScreenAndItsIcons) {
  FakeStartup startup;
  StartupHarness& app = startup.app;
  startup.loading.setSynchronousReply(app.deviceCheckURL(), knownDeviceReply());
  const std::string iconBase = "http://127.0.0.1:9/icons/";
  // The icon bytes are put in place before the page reply arrives, because that reply is what
  // makes the offer list ask for them.
  startup.loading.setContents(iconBase + "1.png", pngBytes());
  startup.loading.setContents(iconBase + "2.png", pngBytes());
  ASSERT_TRUE(startup.launch());
  const auto offerList = app.delegate.tipsTableViewController();
  ASSERT_NE(offerList, nullptr);
  // The latest connection is the first-page request made during launch. Answering it, running the
  // dispatched work and then settling the event loop fills the list and its icons, so the warning
  // meets a screen that has something to lose.
  startup.loading.succeed(startup.loading.lastConnection(), twoOffersReply(iconBase));
  app.dispatch.runAll();
  settle();
  ASSERT_EQ(offerList->offerArrays().count(), 2U);
  ASSERT_EQ(keysOf(offerList->cachedItems()), (std::vector<std::string>{"Cell0", "Cell1"}));
  // The address is kept only to compare identity later: an equal pointer shows that the view was
  // not replaced by a new one.
  const platform::View* shownView = offerList->view();
  const std::size_t eventsBefore = app.journal.events().size();

  app.delegate.applicationDidReceiveMemoryWarning();
  settle();

  EXPECT_EQ(startup.loading.removeAllCachedResponsesCount(), 1);
  // Only the events after the first eventsBefore entries are kept, so the steps of start-up do not
  // hide or excuse anything that the warning adds.
  const std::vector<std::string> after(
      app.journal.events().begin() + static_cast<std::ptrdiff_t>(eventsBefore),
      app.journal.events().end());
  EXPECT_EQ(after, std::vector<std::string>{"remove all"}) << "nothing else is asked or sent";
  EXPECT_EQ(app.delegate.window()->rootViewController(), offerList);
  EXPECT_TRUE(offerList->isViewLoaded());
  EXPECT_EQ(offerList->view(), shownView);
  EXPECT_EQ(offerList->offerArrays().count(), 2U);
  EXPECT_EQ(keysOf(offerList->cachedItems()), (std::vector<std::string>{"Cell0", "Cell1"}));
  EXPECT_EQ(app.delegate.recievingUDID(), kDevice);
  EXPECT_EQ(app.delegate.gettingUDID(), kDevice);
}

TEST(AppDelegateLifecycleTest, CallbacksRepeatNoDeviceCheckAndChangeNoScreen) {
  struct Row {
    const char* name;
    std::optional<std::string> body;
  };
  const Row rows[] = {
      {"offer list at the root", knownDeviceReply()},
      {"sign-in screen at the root", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeStartup startup;
    StartupHarness& app = startup.app;
    startup.loading.setSynchronousReply(app.deviceCheckURL(), row.body);
    ASSERT_TRUE(startup.launch());
    // With the sign-in screen there is no page connection to answer, so this pointer is null and
    // the reply is skipped. The offers carry no icon address, which keeps icon loads out of this
    // test.
    if (const auto connection = startup.loading.lastConnection()) {
      startup.loading.succeed(connection, twoOffersReply(""));
    }
    app.dispatch.runAll();
    settle();
    const auto root = app.delegate.window()->rootViewController();
    // These are copies taken after start-up has settled. A reference to the journal would grow
    // along with it, and the comparison at the end could never fail.
    const std::vector<std::string> eventsBefore = app.journal.events();
    const std::size_t alertsBefore = app.alerts.alerts().size();
    const auto defaultsBefore = app.userDefaults.values();

    // To the background and back, a lock and unlock, then the end.
    app.delegate.applicationWillResignActive();
    app.delegate.applicationDidEnterBackground();
    app.delegate.applicationWillEnterForeground();
    app.delegate.applicationDidBecomeActive();
    app.delegate.applicationWillResignActive();
    app.delegate.applicationDidBecomeActive();
    app.delegate.applicationWillTerminate();
    // Work that a callback only posted to the event loop must run before the comparison, or a late
    // request would go unnoticed.
    settle();

    EXPECT_EQ(app.journal.events(), eventsBefore) << "no device check, no page, no probe";
    EXPECT_EQ(startup.loading.synchronousRequests().size(), 1U);
    EXPECT_EQ(app.delegate.window()->rootViewController(), root);
    EXPECT_TRUE(app.delegate.window()->isKeyWindow());
    EXPECT_EQ(app.alerts.alerts().size(), alertsBefore);
    // The single read comes from start-up, so returning to the foreground must not ask for the
    // identifier again.
    EXPECT_EQ(app.deviceIdentifier.reads(), 1);
    EXPECT_EQ(app.userDefaults.values(), defaultsBefore) << "nothing is saved";
  }
}

}  // namespace
}  // namespace pellora::apptest
