/*
 * Sets up the offer list with its window and platform pieces, and drives it by running the event
 * loop for bounded stretches. show brings the list on screen, loadOffers ends drags to fetch
 * further pages, and scrollThrough moves the table frame by frame. Their waits come down to
 * runUntil, which polls a condition, or runEventLoopFor, which lets a fixed time pass. Settling of
 * icons is read from the count of unfinished tasks in dispatch_.
 */
#include "OfferListRig.h"

#include <algorithm>

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include "offers/TipsTableClassViewController.h"

namespace pellora::bench {

namespace {

constexpr const char* kDeviceIdentifierKey = "pellora-device-identifier-v1";
// The shared URL cache that start-up installs.
constexpr std::int64_t kURLCacheMemoryCapacity = 4194304;
constexpr std::int64_t kURLCacheDiskCapacity = 20971520;

// An unknown name falls back to the iphone profile.
platform::DeviceProfile profileNamed(const std::string& name) {
  if (auto profile = platform::DeviceProfile::named(name)) return *profile;
  return *platform::DeviceProfile::named("iphone");
}

std::unique_ptr<service::Settings> settingsFor(const std::string& serviceBaseURL) {
  auto settings = std::make_unique<service::Settings>();
  settings->serviceBaseURL = serviceBaseURL;
  settings->siteBaseURL = serviceBaseURL;
  settings->probeHost = "127.0.0.1";
  return settings;
}

}  // namespace

// Members are built in the order of their declaration, not of this list: platform_ comes after the
// pieces it is given, and list_ comes last. alerts_ is built before window_, but its callback
// reads window_ only when called.
OfferListRig::OfferListRig(const std::string& serviceBaseURL, const std::string& device)
    : scratch_("pellora-bench-list-"),
      device_(profileNamed(device)),
      settings_(settingsFor(serviceBaseURL)),
      realURLLoading_(QString::fromStdString((scratch_.path() / "URLCache").string())),
      deviceIdentifier_(kDeviceIdentifierKey),
      userDefaults_(scratch_.path() / "UserDefaults.conf"),
      platform_{urlLoading_, reachability_, alerts_,    deviceIdentifier_,         userDefaults_,
                scheduler_,  dispatch_,     urlOpener_, networkActivityIndicator_, device_},
      window_(std::make_unique<platform::Window>(device_, scheduler_)),
      list_(std::make_shared<TipsTableClassViewController>(*settings_, platform_, pageCounter_)) {
  urlLoading_.installSharedURLCache(kURLCacheMemoryCapacity, kURLCacheDiskCapacity);
  list_->setUserIDString(json::Value(std::string("1")));
}

OfferListRig::~OfferListRig() {
  // Loads and queues are shut down while the list, the window and the platform pieces still exist,
  // since work in progress may still call on them.
  realURLLoading_.shutdown();
  realDispatch_.shutdown();
  // The window holds the list as its root and destroys the list's view with itself: the list
  // must go with the window's last reference, while its view is still there.
  list_.reset();
  window_.reset();
}

void OfferListRig::show() {
  window_->setRootViewController(list_);
  window_->makeKeyAndVisible();
}

platform::TableView& OfferListRig::table() { return *list_->tableView(); }

std::size_t OfferListRig::offerCount() const { return list_->offerArrays().count(); }

bool OfferListRig::runUntil(const std::function<bool()>& done, Milliseconds timeout) {
  // A condition that already holds returns here without any event being processed.
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  deadline.start(timeout);
  loop.exec();
  // Asked once more because the deadline quits the loop as well; done therefore has to bear
  // repeated calls.
  return done();
}

void OfferListRig::runEventLoopFor(Milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

bool OfferListRig::runUntilIconsSettled(Milliseconds timeout) {
  // The count covers every task on the wrapped queues, not just icons. It is also 0 before
  // anything was submitted, so the downloads must have been started before this call.
  return runUntil([this] { return dispatch_.tasksInFlight() == 0; }, timeout);
}

void OfferListRig::endDrag() { list_->scrollViewDidEndDraggingWillDecelerate(table(), false); }

bool OfferListRig::loadOffers(std::size_t count, Milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (offerCount() < count) {
    // Waiting for growth past before keeps it to one drag per page, and a page that adds nothing
    // runs into the timeout. Starting from 20 offers with 20 to a page, a count of 45 takes two
    // drags and ends at 60.
    const auto before = offerCount();
    // Each wait gets only what remains, so timeout bounds all the pages together.
    const auto left =
        std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    endDrag();
    if (!runUntil([&] { return offerCount() > before; }, left)) return false;
  }
  return true;
}

void OfferListRig::scrollThrough(double step, Milliseconds frame, bool settleEachFrame, double from,
                                 std::optional<double> to) {
  auto& tableView = table();
  double y = from;
  tableView.setContentOffset({0, y});
  while (true) {
    runFor(frame);
    if (settleEachFrame) runUntilIconsSettled(std::chrono::seconds(10));
    // Worked out anew each frame, since the content may grow while the event loop runs. A content
    // height of 4000 in a table 480 high gives 3520, so steps of 1000 from 0 stop at 1000, 2000,
    // 3000 and 3520.
    const double listEnd = tableView.contentSize().height - tableView.height();
    const double end = to ? std::min(*to, listEnd) : listEnd;
    // Checked after the frame has run, so the last position gets its frame too. step has to be
    // above 0 for y to reach an end further down.
    if (y >= end) break;
    y = std::min(y + step, end);
    tableView.setContentOffset({0, y});
  }
}

}  // namespace pellora::bench
