/*
 * Runs one URL load through a delegate that gathers the reply into a single LoadResult and gives
 * it to the caller's function. The status comes with the response, the body grows with each piece
 * of data, and the end of the load or an error hands over the outcome. Responses are refused to
 * the cache.
 */
#include "PrivateLoad.h"

#include <utility>

#include "platform/core/URLConnectionDelegate.h"

namespace pellora::platform {
namespace {

class PrivateLoadDelegate final : public URLConnectionDelegate {
 public:
  explicit PrivateLoadDelegate(std::function<void(LoadResult)> done) : done_(std::move(done)) {}

  void connectionDidReceiveResponse(URLConnection&, const URLResponse& response) override {
    result_.statusCode = response.statusCode;
    // A further response starts the body over, so status and body belong to the same reply.
    result_.body.clear();
  }
  void connectionDidReceiveData(URLConnection&, std::string_view data) override {
    result_.body += data;
  }
  void connectionDidFailWithError(URLConnection&, const URLError&) override {
    // An empty result replaces what was gathered: a load that breaks off after a 200 and half a
    // body must not pass isSuccess().
    finish(LoadResult{});
  }
  void connectionDidFinishLoading(URLConnection&) override { finish(std::move(result_)); }
  bool connectionWillCacheResponse(URLConnection&) override { return false; }

 private:
  void finish(LoadResult result) {
    // done_ is emptied before the call, so a later delegate callback finds nothing to report.
    if (auto done = std::exchange(done_, nullptr)) done(std::move(result));
  }

  std::function<void(LoadResult)> done_;
  LoadResult result_;
};

}  // namespace

std::shared_ptr<URLConnection> startPrivateLoad(URLLoadingSystem& loading,
                                                const URLRequest& request,
                                                std::function<void(LoadResult)> done) {
  // done is copied, not moved, because it is still needed below when there is no connection.
  auto delegate = std::make_shared<PrivateLoadDelegate>(done);
  auto connection = loading.connectionWithRequest(request, delegate);
  if (!connection && done) done(LoadResult{});
  return connection;
}

}  // namespace pellora::platform
