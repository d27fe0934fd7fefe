// Start-up end to end: the real URL-loading system against a service on loopback that knows this
// device, up to the offer list's first page.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include "StartupHarness.h"
#include "fakes/LogCapture.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/net/QtURLLoadingSystem.h"

namespace pellora::apptest {
namespace {

/// One request as the service read it.
struct ServiceRequest {
  bool post = false;
  std::string path;
  // One entry for each Content-Type header received, so that a header sent twice shows up in a
  // comparison with a list of one.
  std::vector<std::string> contentTypes;
  // The form as it was sent, still percent-encoded; field() decodes it.
  std::string body;

  /// The form field's value, decoded.
  [[nodiscard]] std::string field(const char* name) const {
    // A missing field gives an empty string, the same as an empty one. QUrlQuery leaves a "+" as
    // it is and does not read it as a space.
    const QUrlQuery form(QString::fromUtf8(QByteArray::fromStdString(body)));
    return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).toStdString();
  }
};

/// The service's device check and offer page on 127.0.0.1, port 0, on a thread of its own (the
/// device check blocks the test's thread). It knows one device, as user "17", and has one offer.
class LoopbackService {
 public:
  /// strangerReply answers the device check of any other device.
  explicit LoopbackService(
      std::string knownDevice,
      std::string strangerReply = R"({"status":"Failure","response":"Unknown device"})")
      : knownDevice_(std::move(knownDevice)), strangerReply_(std::move(strangerReply)) {
    thread_.start();
    // The context object only carries the call below over to thread_. The server has to be created
    // there, because a QObject belongs to the thread that makes it and gets its events from that
    // thread's loop.
    auto* context = new QObject;
    context->moveToThread(&thread_);
    // The blocking call returns after the lambda has run, so server_ and port_ are set before the
    // constructor ends and the test's thread can read port_ without a lock.
    QMetaObject::invokeMethod(
        context,
        [this, context] {
          server_ = new QHttpServer;
          // No routes are registered, so every request ends up in this handler and answer() can
          // record unexpected paths as well.
          server_->setMissingHandler(
              [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                answer(request, responder);
              });
          // Port 0 lets the system choose a free port, so that several services can run side by
          // side. A result of 0 means failure, which listening() reports.
          port_ = server_->listen(QHostAddress::LocalHost, 0);
          delete context;
        },
        Qt::BlockingQueuedConnection);
  }
  ~LoopbackService() {
    // The server is deleted on its own thread and before quit(): once that loop has stopped, a
    // blocking call to it would never return. The wait() then makes sure that the thread has ended
    // before its QThread member is destroyed.
    QMetaObject::invokeMethod(
        server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  // The handlers hold this object's address, so it must not be copied.
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;

  [[nodiscard]] bool listening() const { return port_ != 0; }
  [[nodiscard]] std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] std::vector<ServiceRequest> received() const {
    // Returns a copy made under the lock, because the service's thread may append a request at the
    // same moment.
    const std::scoped_lock lock(mutex_);
    return received_;
  }

 private:
  // Runs on thread_, while the test's thread may be blocked waiting for the reply.
  void answer(const QHttpServerRequest& request, QHttpServerResponder& responder) {
    ServiceRequest got;
    got.post = request.method() == QHttpServerRequest::Method::Post;
    got.path = request.url().path().toStdString();
    for (const auto& [name, value] : request.headers()) {
      if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
        got.contentTypes.push_back(value.toStdString());
      }
    }
    got.body = request.body().toStdString();

    std::string reply = R"({"status":"Failure","response":"Unknown request"})";
    // Paths are compared exactly, including the slash that ends the first and is absent from the
    // second. Anything else, and any request that is not a POST, gets the failure above.
    if (got.post && got.path == "/index.php/Api/UserInfo/") {
      // The identifier is put into the JSON without escaping, so it must contain no quotes or
      // backslashes.
      reply = got.field("user_device_id") == knownDevice_
                  ? R"({"status":"Success","user_details":{"user_id":"17","user_device_id":")" +
                        knownDevice_ + R"("}})"
                  : strangerReply_;
    } else if (got.post && got.path == "/index.php/Api/Dashboard") {
      // The same single offer is sent whatever start and limit ask for.
      reply = R"({"status":"Success","app_details":[{"app_id":"1","app_name":"Loopback offer",)"
              R"("app_image":"","app_credit_info":"10","app_download_status":"0"}]})";
    }
    {
      // The request is recorded before the reply goes out, so a client that has its answer can
      // already find the request in received(). The lock is released before the reply is written.
      const std::scoped_lock lock(mutex_);
      received_.push_back(std::move(got));
    }
    responder.write(QByteArray::fromStdString(reply), QByteArrayLiteral("application/json"));
  }

  // These two are read on thread_ without a lock, which holds because they are const and set
  // before the thread starts.
  const std::string knownDevice_;
  const std::string strangerReply_;
  QThread thread_;
  QHttpServer* server_ = nullptr;  // lives on thread_
  quint16 port_ = 0;
  // Guards received_, the one member that both threads use while requests are coming in; mutable
  // so that the const received() can lock it.
  mutable std::mutex mutex_;
  std::vector<ServiceRequest> received_;
};

/// Runs the event loop until done() holds; false when it has not after a generous guard time
/// (the test then fails instead of hanging).
template <class Done>
bool runUntil(Done done) {
  QDeadlineTimer guard(30000);
  // The condition is tested before the deadline, so one that already holds succeeds without
  // running any events.
  while (!done()) {
    if (guard.hasExpired()) return false;
    // Replies are delivered through this thread's event loop, so sleeping here instead would keep
    // the condition from ever coming true.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class AppDelegateLoopbackTest : public testing::Test {
 protected:
  // As the application does before its delegate goes: every load ends while the screens are
  // there to hear it.
  ~AppDelegateLoopbackTest() override {
    // This body runs before any member is destroyed, so the app still exists when the events that
    // the shutdown left queued are delivered.
    loading.shutdown();
    QCoreApplication::processEvents();
  }

  // The order of the members matters, as they are destroyed from the last to the first: the app
  // goes before the loading system it refers to, and the service goes last.
  LoopbackService service{fakes::kFakeDeviceIdentifier};
  QTemporaryDir cacheDirectory;
  platform::QtURLLoadingSystem loading{cacheDirectory.path()};
  StartupHarness app{loading};
};

TEST_F(AppDelegateLoopbackTest, AKnownDeviceGetsTheOfferListAndItsFirstPage) {
  ASSERT_TRUE(service.listening());
  ASSERT_TRUE(cacheDirectory.isValid());
  // Has to be set before the launch, which sends the device check to this address.
  app.settings.serviceBaseURL = service.baseURL();

  ASSERT_TRUE(app.delegate.applicationDidFinishLaunchingWithOptions());

  const auto offerList = app.delegate.tipsTableViewController();
  ASSERT_NE(offerList, nullptr);
  EXPECT_EQ(app.delegate.window()->rootViewController(), offerList);
  EXPECT_TRUE(app.delegate.window()->isKeyWindow());
  // The launch returns with the list in place, but its first page arrives later through the event
  // loop, hence the wait.
  ASSERT_TRUE(runUntil([&] { return offerList->offerArrays().count() == 1; }))
      << "the first page's offer never reached the list";

  const auto received = service.received();
  // Exactly two requests, the check and then one page. This is an ASSERT because the lines below
  // index into the list.
  ASSERT_EQ(received.size(), 2U);
  const ServiceRequest& check = received[0];
  EXPECT_TRUE(check.post);
  EXPECT_EQ(check.path, "/index.php/Api/UserInfo/");
  EXPECT_EQ(check.contentTypes,
            std::vector<std::string>{"application/x-www-form-urlencoded; charset=utf-8"});
  // The raw body is compared, which fixes the order and encoding of the fields too; the page
  // request below is checked field by field.
  EXPECT_EQ(check.body,
            std::string("user_device_id=") + fakes::kFakeDeviceIdentifier + "&device_type=iOS");
  const ServiceRequest& page = received[1];
  EXPECT_TRUE(page.post);
  EXPECT_EQ(page.path, "/index.php/Api/Dashboard");
  EXPECT_EQ(page.field("start"), "0");
  EXPECT_EQ(page.field("limit"), "5");
  // This is the user id from the reply to the device check, so it shows that the reply was read
  // and passed on.
  EXPECT_EQ(page.field("user_id"), "17");
  EXPECT_EQ(page.field("device_type"), "iOS");
}

TEST_F(AppDelegateLoopbackTest, AReplyCannotForgeLogLinesNorReachTheTerminal) {
  // The reply holds a line break followed by text shaped like a log line, then a NUL and terminal
  // sequences that clear the screen and set the title. The NUL is added as a string of length one,
  // since a literal would be cut off at it.
  const std::string forged = std::string("{\"user_details\":{\"user_device_id\":\"x\r\n") +
                             "2026-01-01 00:00:00.000 Pellora[1:1] forged" + std::string(1, '\0') +
                             "\x1B[2J\x1B]0;owned\x07\"}}";
  // This service knows only a device of another name, so the app's check gets the forged text as
  // its reply. The fixture's own service is not used here.
  LoopbackService hostile("another device", forged);
  app.settings.serviceBaseURL = hostile.baseURL();

  // Made before the launch, so that it hears what is logged during the device check.
  fakes::LogCapture capture;
  ASSERT_TRUE(app.delegate.applicationDidFinishLaunchingWithOptions());

  const auto& texts = capture.texts();
  // The whole reply has to be logged as one text, with each control character spelled out:
  // carriage return and line feed as \r and \n, the others as \x and two hex digits, so NUL
  // becomes \x00.
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "encodeData {\"user_details\":{\"user_device_id\":\"x\\r\\n"
                      "2026-01-01 00:00:00.000 Pellora[1:1] forged\\x00\\x1B[2J\\x1B]0;owned"
                      "\\x07\"}}"),
            texts.end());
  for (const std::string& text : texts) {
    // The length 4 is given because the set itself contains a NUL, at which a plain literal would
    // end.
    EXPECT_EQ(text.find_first_of(std::string("\r\x1B\x07\0", 4)), std::string::npos) << text;
    EXPECT_FALSE(text.starts_with("forged")) << "a reply wrote a line of its own";
  }
}

}  // namespace
}  // namespace pellora::apptest
