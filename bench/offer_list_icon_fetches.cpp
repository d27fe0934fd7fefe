// How many icon fetches reach the server per distinct icon URL while the offer list loads the
// stand-in's 60 offers (icons served with "Cache-Control: public, max-age=86400" and an ETag)
// and is scrolled through twice, next to how many icon downloads the list itself started.
//
// The list starts a download at every filling of a row whose icon it has not stored yet, so it
// starts many more than it has rows; the URL-loading system shares concurrent fetches of one
// URL and serves later ones from the shared URL cache, so the server should see about one per
// URL. The floor is one fetch per distinct icon URL of the list's offers, counted in the same
// run; the ratio is the server's icon requests (from the stand-in's GET /stats) over it.
// Goal: at most 1.05.

#include <chrono>
#include <set>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/OfferListRig.h"
#include "bench/support/StandinProcess.h"
#include "offers/TipsTableClassViewController.h"

namespace {

using pellora::bench::OfferListRig;
using pellora::bench::StandinProcess;

constexpr std::size_t kOffers = 60;

void BM_IconFetchesPerDistinctURL(benchmark::State& state) {
  StandinProcess standin(PELLORA_BENCH_STANDIN_PATH,
                         {"--quiet", "--offers", std::to_string(kOffers)});
  if (!standin.isRunning()) {
    state.SkipWithError(standin.error().c_str());
    return;
  }
  for (auto _ : state) {
    OfferListRig rig(standin.baseURL());
    rig.show();
    if (!rig.loadOffers(kOffers, std::chrono::seconds(30))) {
      state.SkipWithError("the offers did not load from the stand-in");
      return;
    }
    for (int pass = 0; pass < 2; ++pass) {
      rig.scrollThrough(24.0, std::chrono::milliseconds(16), false);
    }
    if (!rig.runUntilIconsSettled(std::chrono::seconds(30))) {
      state.SkipWithError("icon downloads were still running after 30 s");
      return;
    }
    const auto counts = standin.iconRequestCounts();
    if (!counts) {
      state.SkipWithError("cannot read the stand-in's GET /stats");
      return;
    }
    std::set<std::string> distinct;
    for (const auto& entry : rig.list().offerArrays().tblImageArray()) {
      if (const auto* url = entry.asString()) distinct.insert(*url);
    }
    const auto perURL = distinct.empty() ? 0.0
                                         : static_cast<double>(counts->total) /
                                               static_cast<double>(distinct.size());
    state.counters["server_icon_requests"] = static_cast<double>(counts->total);
    state.counters["distinct_icon_urls"] = static_cast<double>(distinct.size());
    state.counters["ratio_requests_per_url"] = perURL;
    state.counters["downloads_started"] = static_cast<double>(rig.dispatch().serialQueuesCreated());
    state.counters["fetches_asked"] = static_cast<double>(rig.urlLoading().fetchesAsked());
    state.counters["icons_cached"] = static_cast<double>(rig.list().cachedItems().size());
    state.counters["rows"] = static_cast<double>(rig.offerCount());
  }
}
BENCHMARK(BM_IconFetchesPerDistinctURL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
