/*
 * Wraps dispatch, URL loading and URL opening so that a benchmark can read how much was asked of
 * them. CountingDispatch gives out queues that raise one shared count when a task is submitted and
 * lower it once the task has run on the wrapped queue. URL loading forwards its calls unless told
 * to withhold them and counts only contentsOfURL, while the URL opener just counts.
 */
#include "CountingPlatform.h"

#include <utility>

namespace pellora::bench {

namespace {

class CountingQueue final : public platform::DispatchQueue {
 public:
  CountingQueue(std::shared_ptr<platform::DispatchQueue> owned, platform::DispatchQueue& inner,
                std::shared_ptr<std::atomic<std::int64_t>> inFlight)
      : owned_(std::move(owned)), inner_(inner), inFlight_(std::move(inFlight)) {}

  void async(std::function<void()> task) override {
    // Raised before the hand-over, because the task may finish on another thread before async
    // returns. A download that submits a hand-back takes the count from 1 to 2, then back to 1 and
    // 0; raising it later could show 0 with work still pending.
    ++*inFlight_;
    // The closure holds its own share of the count, so a task may outlive this queue object.
    inner_.async([task = std::move(task), inFlight = inFlight_] {
      // Lowering the count in a destructor covers a task that throws as well as one that returns.
      struct Finished {
        std::atomic<std::int64_t>& count;
        ~Finished() { --count; }
      } finished{*inFlight};
      task();
    });
  }
  [[nodiscard]] std::string label() const override { return inner_.label(); }

 private:
  // Null for the main queue, which this wrapper only refers to.
  std::shared_ptr<platform::DispatchQueue> owned_;  // keeps a serial queue alive
  platform::DispatchQueue& inner_;
  std::shared_ptr<std::atomic<std::int64_t>> inFlight_;
};

}  // namespace

CountingDispatch::CountingDispatch(platform::Dispatch& inner)
    : inner_(inner),
      created_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      inFlight_(std::make_shared<std::atomic<std::int64_t>>(0)),
      main_(std::make_unique<CountingQueue>(nullptr, inner.mainQueue(), inFlight_)) {}

std::shared_ptr<platform::DispatchQueue> CountingDispatch::createSerialQueue(
    std::string_view label) {
  ++*created_;
  auto queue = inner_.createSerialQueue(label);
  // Taken before queue is moved from; the move passes on ownership and leaves the queue object
  // where it is.
  auto& inner = *queue;
  return std::make_shared<CountingQueue>(std::move(queue), inner, inFlight_);
}

platform::DispatchQueue& CountingDispatch::mainQueue() { return *main_; }

std::optional<std::string> CountingURLLoading::sendSynchronousRequest(
    const platform::URLRequest& request) {
  return inner_.sendSynchronousRequest(request);
}

std::shared_ptr<platform::URLConnection> CountingURLLoading::connectionWithRequest(
    const platform::URLRequest& request,
    std::shared_ptr<platform::URLConnectionDelegate> delegate) {
  if (connectionsWithheld_) return nullptr;
  return inner_.connectionWithRequest(request, std::move(delegate));
}

std::optional<std::string> CountingURLLoading::contentsOfURL(std::string_view url,
                                                             platform::LoadLimits limits) {
  // Counted before the check, so fetchesAsked includes withheld fetches.
  ++fetches_;
  if (withheld_) return std::nullopt;
  return inner_.contentsOfURL(url, limits);
}

std::optional<std::string> CountingURLLoading::stringWithContentsOfURL(
    std::string_view url, platform::LoadLimits limits) {
  return inner_.stringWithContentsOfURL(url, limits);
}

void CountingURLLoading::installSharedURLCache(std::int64_t memoryCapacity,
                                               std::int64_t diskCapacity) {
  inner_.installSharedURLCache(memoryCapacity, diskCapacity);
}

void CountingURLLoading::removeAllCachedResponses() { inner_.removeAllCachedResponses(); }

bool CountingURLOpener::canOpenURL(std::string_view url) { return !url.empty(); }

bool CountingURLOpener::openURL(std::string_view url) {
  (void)url;
  ++opened_;
  return true;
}

}  // namespace pellora::bench
