// Resident memory per loaded offer and per cached icon, next to the resident memory of the
// offer list shown empty and to the bytes the data itself takes.
//
// One process, three readings of VmRSS (each after the event loop has run for a moment and
// malloc_trim has handed freed memory back, so that only what is held counts):
//   empty:  the list shown with no offers (its first page request finds no connection);
//   offers: after N offers have loaded and the list was scrolled through with icon fetches
//           failing, so every row was filled and no icon stored;
//   icons:  after the list was scrolled through again with icons served, each row waiting in
//           view until its icon was stored, so all N icons are in the icon cache (and in the
//           shared URL cache, whose memory tier holds up to 4 MiB).
// Reported: (offers - empty) / N per offer, (icons - offers) / icons stored per icon, each next
// to its floor: the text the offer's five values hold, and the decoded icon's pixel bytes.

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/OfferListRig.h"
#include "bench/support/ResidentMemory.h"
#include "bench/support/StandinProcess.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/json/Value.h"

namespace {

using pellora::bench::OfferListRig;
using pellora::bench::StandinProcess;

constexpr double kRowHeight = 80.0;

// Longer than the dispatch pool keeps an idle worker thread (5 s), so that the downloads'
// threads, with their stacks, are gone and only what the list holds is counted.
constexpr std::chrono::milliseconds kSettle{6000};

std::optional<double> settledResidentBytes(OfferListRig& rig) {
  rig.runFor(kSettle);
  malloc_trim(0);
  const auto bytes = pellora::bench::residentBytes();
  if (!bytes) return std::nullopt;
  return static_cast<double>(*bytes);
}

std::size_t textBytes(const pellora::json::Value& value) {
  if (const auto* text = value.asString()) return text->size();
  return pellora::json::describe(value).size();
}

void BM_ResidentMemoryPerOfferAndIcon(benchmark::State& state) {
  const auto offers = static_cast<std::size_t>(state.range(0));
  // The list's first page (start 0) is never asked for, so the stand-in holds five more.
  StandinProcess standin(PELLORA_BENCH_STANDIN_PATH,
                         {"--quiet", "--offers", std::to_string(offers + 5)});
  if (!standin.isRunning()) {
    state.SkipWithError(standin.error().c_str());
    return;
  }
  for (auto _ : state) {
    OfferListRig rig(standin.baseURL());
    rig.urlLoading().setConnectionsWithheld(true);
    rig.show();
    const auto empty = settledResidentBytes(rig);
    rig.urlLoading().setConnectionsWithheld(false);

    rig.urlLoading().setFetchesWithheld(true);
    if (!rig.loadOffers(offers, std::chrono::seconds(60))) {
      state.SkipWithError("the offers did not load from the stand-in");
      return;
    }
    rig.scrollThrough(kRowHeight, std::chrono::milliseconds(16), true);
    rig.table().setContentOffset({0, 0});
    rig.runUntilIconsSettled(std::chrono::seconds(10));
    const auto withOffers = settledResidentBytes(rig);

    rig.urlLoading().setFetchesWithheld(false);
    rig.scrollThrough(kRowHeight, std::chrono::milliseconds(16), true);
    rig.table().setContentOffset({0, 0});
    rig.runUntilIconsSettled(std::chrono::seconds(10));
    const auto withIcons = settledResidentBytes(rig);

    const auto& list = rig.list();
    const std::size_t icons = list.cachedItems().size();
    if (!empty || !withOffers || !withIcons || icons == 0) {
      state.SkipWithError("cannot read VmRSS, or no icon was stored");
      return;
    }
    const auto& arrays = list.offerArrays();
    std::size_t offerText = 0;
    for (std::size_t i = 0; i < arrays.count(); ++i) {
      offerText += textBytes(arrays.tblTitleArray()[i]) + textBytes(arrays.tblImageArray()[i]) +
                   textBytes(arrays.tblDetailArray()[i]) + textBytes(arrays.appOfferIDarray()[i]) +
                   textBytes(arrays.app_download_statusArray()[i]);
    }
    const double offerFloor = static_cast<double>(offerText) / static_cast<double>(arrays.count());
    const double iconFloor =
        static_cast<double>(list.cachedItems().begin()->second.qimage().sizeInBytes());
    const double perOffer = (*withOffers - *empty) / static_cast<double>(arrays.count());
    const double perIcon = (*withIcons - *withOffers) / static_cast<double>(icons);

    state.counters["empty_list_rss_MiB"] = *empty / (1024.0 * 1024.0);
    state.counters["rss_with_icons_MiB"] = *withIcons / (1024.0 * 1024.0);
    state.counters["ratio_rss_to_empty"] = *withIcons / *empty;
    state.counters["offers"] = static_cast<double>(arrays.count());
    state.counters["icons_cached"] = static_cast<double>(icons);
    state.counters["per_offer_B"] = perOffer;
    state.counters["offer_text_B"] = offerFloor;
    state.counters["ratio_per_offer"] = perOffer / offerFloor;
    state.counters["per_icon_B"] = perIcon;
    state.counters["icon_pixels_B"] = iconFloor;
    state.counters["ratio_per_icon"] = perIcon / iconFloor;
  }
}
BENCHMARK(BM_ResidentMemoryPerOfferAndIcon)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
