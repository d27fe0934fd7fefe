/*
 * Answers each keyring request with Unavailable and stores nothing. The answers are queued on
 * context_, so a caller sees the same order as with an asynchronous keyring: its call returns
 * first, then done runs.
 */
#include "UnavailableKeyring.h"

#include <QMetaObject>

namespace pellora::platform {

void UnavailableKeyring::readSecret(const std::string& key, std::function<void(ReadResult)> done) {
  (void)key;
  // done moves into the queued call, which owns it until it runs or is discarded with context_.
  QMetaObject::invokeMethod(
      &context_,
      [done = std::move(done)] {
        done(ReadResult{Status::Unavailable, {}});
      },
      Qt::QueuedConnection);
}

void UnavailableKeyring::writeSecret(const std::string& key, const std::string& secret,
                                     std::function<void(Status)> done) {
  (void)key;
  (void)secret;
  QMetaObject::invokeMethod(
      &context_, [done = std::move(done)] { done(Status::Unavailable); }, Qt::QueuedConnection);
}

void UnavailableKeyring::removeSecret(const std::string& key, std::function<void(Status)> done) {
  (void)key;
  QMetaObject::invokeMethod(
      &context_, [done = std::move(done)] { done(Status::Unavailable); }, Qt::QueuedConnection);
}

}  // namespace pellora::platform
