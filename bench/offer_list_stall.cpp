// The longest stretch in which the main thread is held up while the offer list loads 100
// offers and their icons, next to the same heartbeat on an idle event loop.
//
// The stand-in answers every icon 50 ms late. A precise 1 ms timer beats on the main thread;
// a gap between two beats is time the main thread spent on something else. The list is shown,
// scrolled from top to bottom at 24 points a frame of 16 ms, asks for the next page at the end
// of a drag whenever the end of the list is less than a screen away and the page before has
// come, and runs until it holds 100 offers, the end is in view and every icon download has
// handed back. The floor is the heartbeat alone, for as long, once the list is gone. Goal:
// no gap over 8 ms (a frame at 120 Hz is 8.3 ms).

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Heartbeat.h"
#include "bench/support/OfferListRig.h"
#include "bench/support/StandinProcess.h"
#include "bench/support/Stats.h"
#include "offers/TipsTableClassViewController.h"

namespace {

using pellora::bench::Heartbeat;
using pellora::bench::OfferListRig;
using pellora::bench::StandinProcess;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr std::size_t kOffers = 100;
constexpr std::size_t kPageSize = 5;
constexpr double kStep = 24.0;
constexpr Milliseconds kFrame{16};
constexpr auto kLimit = std::chrono::seconds(60);
constexpr double kGoalMs = 8.0;

struct Gaps {
  double max = 0;
  double p99 = 0;
  double p999 = 0;
  double overGoal = 0;
  double beats = 0;
};

Gaps summarise(const std::vector<double>& gaps) {
  return {gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()),
          pellora::bench::quantile(gaps, 0.99), pellora::bench::quantile(gaps, 0.999),
          static_cast<double>(pellora::bench::countAbove(gaps, kGoalMs)),
          static_cast<double>(gaps.size())};
}

// Scrolls and pages through the list as a reader would, with the heartbeat running.
bool readThrough(OfferListRig& rig) {
  auto& table = rig.table();
  std::size_t pagesAsked = 1;  // the page the list asks for when its view loads
  double y = 0;
  const auto deadline = Clock::now() + kLimit;
  while (Clock::now() < deadline) {
    rig.runFor(kFrame);
    const double end = std::max(0.0, table.contentSize().height - table.height());
    const bool pageCame = rig.offerCount() >= pagesAsked * kPageSize;
    if (rig.offerCount() < kOffers && pageCame && end - y < table.height()) {
      rig.endDrag();
      ++pagesAsked;
    }
    if (rig.offerCount() >= kOffers && y >= end) return true;
    y = std::min(y + kStep, end);
    table.setContentOffset({0, y});
  }
  return false;
}

void BM_MainThreadStallWhileIconsLoad(benchmark::State& state) {
  StandinProcess standin(PELLORA_BENCH_STANDIN_PATH,
                         {"--quiet", "--offers", std::to_string(kOffers), "--icon-delay-ms", "50"});
  if (!standin.isRunning()) {
    state.SkipWithError(standin.error().c_str());
    return;
  }
  for (auto _ : state) {
    Heartbeat beat;
    Gaps loading;
    Clock::duration loadTime{};
    {
      OfferListRig rig(standin.baseURL());
      beat.start();
      const auto loadStart = Clock::now();
      rig.show();
      const bool read = readThrough(rig);
      const bool settled = rig.runUntilIconsSettled(std::chrono::seconds(30));
      loadTime = Clock::now() - loadStart;
      beat.stop();
      if (!read || !settled) {
        state.SkipWithError("the list did not load 100 offers and their icons within the limit");
        return;
      }
      loading = summarise(beat.gaps());
      state.counters["load_s"] = std::chrono::duration<double>(loadTime).count();
      state.counters["offers"] = static_cast<double>(rig.offerCount());
      state.counters["icons_cached"] = static_cast<double>(rig.list().cachedItems().size());
      state.counters["downloads_started"] =
          static_cast<double>(rig.dispatch().serialQueuesCreated());
    }

    // The floor: the same heartbeat for as long, once the list and its window are gone.
    OfferListRig::runEventLoopFor(std::chrono::milliseconds(200));
    beat.start();
    OfferListRig::runEventLoopFor(std::chrono::duration_cast<Milliseconds>(loadTime));
    beat.stop();
    const Gaps idle = summarise(beat.gaps());

    state.counters["list_max_gap_ms"] = loading.max;
    state.counters["list_p99_gap_ms"] = loading.p99;
    state.counters["list_p999_gap_ms"] = loading.p999;
    state.counters["list_gaps_over_8ms"] = loading.overGoal;
    state.counters["idle_max_gap_ms"] = idle.max;
    state.counters["idle_p99_gap_ms"] = idle.p99;
    state.counters["ratio_max_gap"] = idle.max > 0 ? loading.max / idle.max : 0;
  }
}
BENCHMARK(BM_MainThreadStallWhileIconsLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
