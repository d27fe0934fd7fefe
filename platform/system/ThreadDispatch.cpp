#include "ThreadDispatch.h"

#include <string>

#include "SerialDispatchQueue.h"

namespace pellora::platform {

ThreadDispatch::ThreadDispatch(ThreadPoolLimits limits)
    : pool_(std::make_shared<ElasticThreadPool>(limits)) {}

ThreadDispatch::~ThreadDispatch() { shutdown(); }

std::shared_ptr<DispatchQueue> ThreadDispatch::createSerialQueue(std::string_view label) {
  return std::make_shared<SerialDispatchQueue>(std::string(label), pool_);
}

void ThreadDispatch::shutdown() {
  // Workers first: the last tasks may still hand work to the main queue, which is closed after
  // them so those hand-backs are destroyed here, on the GUI thread, like the rest.
  pool_->shutdown();
  mainQueue_.close();
}

}  // namespace pellora::platform
