/*
 * The first caller for a key puts a shared future in the table and runs load without the lock;
 * later callers find that entry and block on its future.
 */
#include "FetchCoalescer.h"

#include <exception>

namespace pellora::platform {

FetchCoalescer::Result FetchCoalescer::fetch(const std::string& key,
                                             const std::function<Result()>& load) {
  std::promise<Result> promise;
  {
    std::unique_lock lock(mutex_);
    if (const auto found = inFlight_.find(key); found != inFlight_.end()) {
      ++found->second.waiting;
      // Copied under the lock, since the loading caller may erase the entry once the lock is free.
      // Waiting with it held would keep finish from ever taking it.
      std::shared_future<Result> result = found->second.result;
      lock.unlock();
      return result.get();
    }
    inFlight_.emplace(key, InFlight{promise.get_future().share(), 0});
  }

  // The entry goes before the result is published, so that no caller joins a load that is over.
  const auto finish = [&] {
    const std::scoped_lock lock(mutex_);
    inFlight_.erase(key);
  };
  try {
    Result result = load();
    finish();
    promise.set_value(result);
    return result;
  } catch (...) {
    finish();
    // Waiting callers get from get() the same exception that this caller rethrows.
    promise.set_exception(std::current_exception());
    throw;
  }
}

std::size_t FetchCoalescer::waitingCount(const std::string& key) const {
  const std::scoped_lock lock(mutex_);
  const auto found = inFlight_.find(key);
  return found == inFlight_.end() ? 0 : found->second.waiting;
}

}  // namespace pellora::platform
