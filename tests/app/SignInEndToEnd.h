#pragma once
// Sign-in end to end: the application delegate with the real URL-loading system, the real sign-in
// components, the real browser stand-in (through xdg-open and BROWSER) and a keyring, against
// the stand-in of the service and of both providers, served on a thread of its own. Whatever
// passed through as a secret (states, codes, verifiers, tokens) is kept for the checks that no
// log line and no file shows it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include "RunEventsUntil.h"
#include "app/AppDelegate.h"
#include "app/SignInConfiguration.h"
#include "fakes/FakeDeviceIdentifier.h"
#include "fakes/FakeNetworkActivityIndicator.h"
#include "fakes/FakeReachability.h"
#include "fakes/ManualDispatch.h"
#include "fakes/RecordingAlertPresenter.h"
#include "fakes/RecordingURLOpener.h"
#include "offers/PageCounter.h"
#include "platform/core/Keyring.h"
#include "platform/core/ManualScheduler.h"
#include "platform/core/Platform.h"
#include "platform/net/QtURLLoadingSystem.h"
#include "platform/signin/FacebookSignInComponent.h"
#include "platform/signin/GoogleSignInComponent.h"
#include "platform/signin/SystemBrowser.h"
#include "platform/system/QtScheduler.h"
#include "platform/system/SettingsUserDefaults.h"
#include "service/Settings.h"
#include "signin/LaunchCounter.h"
#include "signin/LoginViewController.h"
#include "standin/StandinServer.h"
#include "standin/StandinStore.h"

namespace pellora::e2e {

/// The stand-in, on 127.0.0.1 and a thread of its own: start-up's device check and the Google
/// user-info read block the test's thread while it answers.
class StandinThread {
 public:
  StandinThread() {
    thread_.start();
    onThread([this] {
      scheduler_ = std::make_unique<platform::ManualScheduler>();
      store_ = std::make_unique<standin::StandinStore>(10);
      standin::StandinServer::Settings settings;
      settings.quiet = true;
      server_ = std::make_unique<standin::StandinServer>(*store_, *scheduler_, settings);
      port_ = server_->listen(0).value_or(0);
    });
  }
  ~StandinThread() {
    onThread([this] {
      server_.reset();
      store_.reset();
      scheduler_.reset();
    });
    thread_.quit();
    thread_.wait();
  }
  StandinThread(const StandinThread&) = delete;
  StandinThread& operator=(const StandinThread&) = delete;

  [[nodiscard]] bool listening() const { return port_ != 0; }
  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  /// The user the store keeps for device, read on the stand-in's thread.
  [[nodiscard]] std::optional<standin::User> userOfDevice(const std::string& device) {
    std::optional<standin::User> user;
    onThread([&] {
      if (const standin::User* kept = store_->userByDevice(device)) user = *kept;
    });
    return user;
  }

  /// The settings that point the client at this stand-in, as scripts/run gives them.
  void pointAtThis(service::Settings& settings) const {
    const std::string base = baseURL();
    settings.serviceBaseURL = base;
    settings.siteBaseURL = base;
    settings.facebookAuthorizeURL = base + "/facebook/dialog/oauth";
    settings.facebookTokenURL = base + "/facebook/oauth/access_token";
    settings.facebookGraphBaseURL = base + "/facebook";
    settings.facebookGraphHost = "127.0.0.1:" + std::to_string(port_);
    settings.googleAuthorizeURL = base + "/google/o/oauth2/v2/auth";
    settings.googleTokenURL = base + "/google/token";
    settings.googleUserInfoBaseURL = base + "/google";
    settings.googleClientSecret = "standin";
  }

 private:
  template <class Task>
  void onThread(Task task) {
    QObject context;
    context.moveToThread(&thread_);
    QMetaObject::invokeMethod(&context, std::move(task), Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        &context, [&context] { context.moveToThread(nullptr); }, Qt::BlockingQueuedConnection);
  }

  QThread thread_;
  std::unique_ptr<platform::ManualScheduler> scheduler_;
  std::unique_ptr<standin::StandinStore> store_;
  std::unique_ptr<standin::StandinServer> server_;
  std::uint16_t port_ = 0;
};

/// One request made through the URL-loading system and the reply body that came back to it.
struct Exchange {
  platform::URLRequest request;
  std::string reply;
};

/// Forwards to the real URL-loading system and keeps every request with its reply.
class RecordingURLLoading final : public platform::URLLoadingSystem {
 public:
  explicit RecordingURLLoading(platform::URLLoadingSystem& inner) : inner_(inner) {}

  std::optional<std::string> sendSynchronousRequest(const platform::URLRequest& request) override {
    auto body = inner_.sendSynchronousRequest(request);
    note(request, body.value_or(""));
    return body;
  }
  std::shared_ptr<platform::URLConnection> connectionWithRequest(
      const platform::URLRequest& request,
      std::shared_ptr<platform::URLConnectionDelegate> delegate) override {
    const std::size_t index = note(request, "");
    return inner_.connectionWithRequest(request,
                                        std::make_shared<Tee>(record_, index, std::move(delegate)));
  }
  std::optional<std::string> contentsOfURL(std::string_view url,
                                           platform::LoadLimits limits) override {
    auto body = inner_.contentsOfURL(url, limits);
    platform::URLRequest request;
    request.url = std::string(url);
    note(request, body.value_or(""));
    return body;
  }
  std::optional<std::string> stringWithContentsOfURL(std::string_view url,
                                                     platform::LoadLimits limits) override {
    auto text = inner_.stringWithContentsOfURL(url, limits);
    platform::URLRequest request;
    request.url = std::string(url);
    note(request, text.value_or(""));
    return text;
  }
  void installSharedURLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity) override {
    inner_.installSharedURLCache(memoryCapacity, diskCapacity);
  }
  void removeAllCachedResponses() override { inner_.removeAllCachedResponses(); }

  [[nodiscard]] std::vector<Exchange> exchanges() const {
    const std::scoped_lock lock(record_->mutex);
    return record_->exchanges;
  }
  /// The requests whose URL's path ends with path, oldest first.
  [[nodiscard]] std::vector<Exchange> to(std::string_view path) const {
    std::vector<Exchange> found;
    for (Exchange& exchange : exchanges()) {
      const std::string url = exchange.request.url.substr(0, exchange.request.url.find('?'));
      if (url.ends_with(path)) found.push_back(std::move(exchange));
    }
    return found;
  }

 private:
  /// What was recorded; a connection's callbacks may outlive the recorder.
  struct Record {
    std::mutex mutex;
    std::vector<Exchange> exchanges;
    std::size_t note(const platform::URLRequest& request, std::string reply) {
      const std::scoped_lock lock(mutex);
      exchanges.push_back({request, std::move(reply)});
      return exchanges.size() - 1;
    }
    void append(std::size_t index, std::string_view data) {
      const std::scoped_lock lock(mutex);
      exchanges.at(index).reply += data;
    }
  };

  /// Hands every callback on, keeping the body.
  class Tee final : public platform::URLConnectionDelegate {
   public:
    Tee(std::shared_ptr<Record> record, std::size_t index,
        std::shared_ptr<platform::URLConnectionDelegate> inner)
        : record_(std::move(record)), index_(index), inner_(std::move(inner)) {}
    void connectionDidReceiveResponse(platform::URLConnection& connection,
                                      const platform::URLResponse& response) override {
      if (inner_) inner_->connectionDidReceiveResponse(connection, response);
    }
    void connectionDidReceiveData(platform::URLConnection& connection,
                                  std::string_view data) override {
      record_->append(index_, data);
      if (inner_) inner_->connectionDidReceiveData(connection, data);
    }
    void connectionDidFailWithError(platform::URLConnection& connection,
                                    const platform::URLError& error) override {
      if (inner_) inner_->connectionDidFailWithError(connection, error);
    }
    void connectionDidFinishLoading(platform::URLConnection& connection) override {
      if (inner_) inner_->connectionDidFinishLoading(connection);
    }
    bool connectionWillCacheResponse(platform::URLConnection& connection) override {
      return !inner_ || inner_->connectionWillCacheResponse(connection);
    }

   private:
    std::shared_ptr<Record> record_;
    std::size_t index_;
    std::shared_ptr<platform::URLConnectionDelegate> inner_;
  };

  std::size_t note(const platform::URLRequest& request, std::string reply) {
    return record_->note(request, std::move(reply));
  }

  platform::URLLoadingSystem& inner_;
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

/// The system's browser (xdg-open, which runs BROWSER: the browser stand-in), keeping the
/// addresses it was asked to show.
class RecordingBrowser final : public platform::SignInBrowser {
 public:
  void open(const std::string& url, std::function<void()> failed) override {
    opened_.push_back(url);
    inner_.open(url, std::move(failed));
  }
  [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }

 private:
  platform::SystemBrowser inner_;
  std::vector<std::string> opened_;
};

/// A value of a query or form text, decoded by the form rules ('+' is a blank); empty when
/// absent.
inline std::string formValue(std::string_view text, std::string_view name) {
  for (const QByteArray& pair :
       QByteArray(text.data(), static_cast<qsizetype>(text.size())).split('&')) {
    const qsizetype equals = pair.indexOf('=');
    if (pair.left(equals) != QByteArray(name.data(), static_cast<qsizetype>(name.size()))) continue;
    QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    value.replace('+', ' ');
    return QByteArray::fromPercentEncoding(value).toStdString();
  }
  return {};
}

/// The secrets of the sign-ins that went through: each attempt's state (in the address the
/// browser was sent to), each code and verifier (in the token requests), each token (in their
/// replies).
inline std::vector<std::string> secretsOf(const RecordingURLLoading& loading,
                                          const RecordingBrowser& browser) {
  std::vector<std::string> secrets;
  const auto add = [&secrets](std::string secret) {
    if (secret.size() >= 8) secrets.push_back(std::move(secret));
  };
  for (const std::string& url : browser.opened()) {
    add(formValue(url.substr(url.find('?') + 1), "state"));
  }
  for (const Exchange& exchange : loading.exchanges()) {
    const std::string& url = exchange.request.url;
    if (!url.ends_with("/token") && url.find("/oauth/access_token") == std::string::npos) continue;
    const std::string form =
        exchange.request.method == "POST" ? exchange.request.body : url.substr(url.find('?') + 1);
    add(formValue(form, "code"));
    add(formValue(form, "code_verifier"));
    for (const char* key : {"access_token", "id_token"}) {
      const std::string marker = std::string("\"") + key + "\":\"";
      if (const std::size_t at = exchange.reply.find(marker); at != std::string::npos) {
        const std::size_t start = at + marker.size();
        add(exchange.reply.substr(start, exchange.reply.find('"', start) - start));
      }
    }
  }
  return secrets;
}

/// One launch of the application: its own delegate, components and screens over a real
/// URL-loading system, user defaults, scheduler and browser of its own, with the device
/// identifier given, and the settings as they are when it is made. What it shares with other
/// launches (the keyring, the stand-in, the files of the run's home) is the caller's.
class Launch {
 public:
  Launch(const service::Settings& settings, platform::Keyring& keyring, std::string deviceID)
      : settings_(settings),
        deviceIdentifier(std::move(deviceID)),
        facebook(facebookSignInConfig(settings_), flowEnvironment(), keyring),
        google(googleSignInConfig(settings_), flowEnvironment()) {
    reachability.setStatus(settings_.probeHost, platform::NetworkStatus::ReachableViaWiFi);
  }
  ~Launch() {
    // The icon downloads waiting to run hold the offer list; they run while everything is here,
    // and so do the ends of the loads still running.
    dispatch.runAll();
    realLoading.shutdown();
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  bool launch() { return delegate.applicationDidFinishLaunchingWithOptions(); }

  /// The sign-in screen at the root, or null.
  [[nodiscard]] LoginViewController* signInScreen() const {
    return delegate.LoginViewController().get();
  }

 private:
  platform::CodeFlowEnvironment flowEnvironment() {
    return platform::CodeFlowEnvironment{
        loading, scheduler, browser, [this](const platform::URL& url) {
          return delegate.applicationOpenURLSourceApplicationAnnotation(url, "browser",
                                                                        std::nullopt);
        }};
  }

  const service::Settings settings_;

 public:
  platform::QtURLLoadingSystem realLoading{
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
      QStringLiteral("/URLCache")};
  RecordingURLLoading loading{realLoading};
  fakes::FakeReachability reachability;
  fakes::RecordingAlertPresenter alerts;
  fakes::FakeDeviceIdentifier deviceIdentifier;
  platform::SettingsUserDefaults userDefaults;
  platform::QtScheduler scheduler;
  fakes::ManualDispatch dispatch;
  fakes::RecordingURLOpener urlOpener;
  fakes::FakeNetworkActivityIndicator networkActivityIndicator;
  platform::DeviceProfile device = *platform::DeviceProfile::named("iphone");
  platform::Platform platform{
      loading,   reachability, alerts,    deviceIdentifier,         userDefaults,
      scheduler, dispatch,     urlOpener, networkActivityIndicator, device};
  RecordingBrowser browser;
  platform::FacebookSignInComponent facebook;
  platform::GoogleSignInComponent google;
  offers::PageCounter pageCounter;
  signin::LaunchCounter launchCounter;
  AppDelegate delegate{
      AppEnvironment{settings_, platform, facebook, google, pageCounter, launchCounter}};
};

}  // namespace pellora::e2e
