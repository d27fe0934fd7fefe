// Resident memory per loaded offer and per cached icon, next to the resident memory of the
// offer list shown empty and to the bytes the data itself takes.
//
// One process; VmRSS is read after the event loop has run for longer than the dispatch pool
// keeps an idle worker thread and malloc_trim has handed freed memory back, so that only what
// is held counts:
//   empty:         the list shown with no offers (its first page request finds no connection);
//   half offers:   N/2 offers loaded, the list scrolled through with icon fetches failing (every
//                  row filled, no icon stored);
//   all offers:    the same for N offers;
//   half icons:    the list scrolled through its first half again with icons served, each
//                  position waiting until its icons were stored;
//   all icons:     the same for the second half.
// Growth per item is the slope between the half and the whole, so the cells that the table makes
// once (as many as fit on the screen) are not spread over the offers; they show in the fixed
// growth from the empty list to the first half. Floors: the empty list's resident memory; per
// offer, the text of its five values; per icon, its decoded pixels.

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
constexpr double kMiB = 1024.0 * 1024.0;
// Longer than the dispatch pool keeps an idle worker thread (5 s), so that the downloads'
// threads, with their stacks, are gone.
constexpr std::chrono::milliseconds kSettle{6000};

std::optional<double> settledResidentBytes(OfferListRig& rig) {
  rig.table().setContentOffset({0, 0});
  rig.runUntilIconsSettled(std::chrono::seconds(10));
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
  const std::size_t half = offers / 2;
  // The list's first page (start 0) is never asked for, so the stand-in holds five more.
  StandinProcess standin(PELLORA_BENCH_STANDIN_PATH,
                         {"--quiet", "--offers", std::to_string(offers + 5)});
  if (!standin.isRunning()) {
    state.SkipWithError(standin.error().c_str());
    return;
  }
  for (auto _ : state) {
    OfferListRig rig(standin.baseURL());
    const auto fill = [&rig](double from, std::optional<double> to) {
      rig.scrollThrough(kRowHeight, std::chrono::milliseconds(16), true, from, to);
    };
    rig.urlLoading().setConnectionsWithheld(true);
    rig.show();
    const auto empty = settledResidentBytes(rig);
    rig.urlLoading().setConnectionsWithheld(false);

    rig.urlLoading().setFetchesWithheld(true);
    const bool loadedHalf = rig.loadOffers(half, std::chrono::seconds(60));
    fill(0, std::nullopt);
    const auto halfOffers = settledResidentBytes(rig);
    const bool loadedAll = rig.loadOffers(offers, std::chrono::seconds(60));
    fill(0, std::nullopt);
    const auto allOffers = settledResidentBytes(rig);
    if (!loadedHalf || !loadedAll) {
      state.SkipWithError("the offers did not load from the stand-in");
      return;
    }

    rig.urlLoading().setFetchesWithheld(false);
    const double halfway = static_cast<double>(half) * kRowHeight;
    fill(0, halfway);
    const auto halfIcons = settledResidentBytes(rig);
    const std::size_t iconsAtHalf = rig.list().cachedItems().size();
    fill(halfway, std::nullopt);
    const auto allIcons = settledResidentBytes(rig);
    const auto& list = rig.list();
    const std::size_t icons = list.cachedItems().size();
    if (!empty || !halfOffers || !allOffers || !halfIcons || !allIcons || icons <= iconsAtHalf) {
      state.SkipWithError("cannot read VmRSS, or the second half stored no icon");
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
    const double perOffer = (*allOffers - *halfOffers) / static_cast<double>(arrays.count() - half);
    const double perIcon = (*allIcons - *halfIcons) / static_cast<double>(icons - iconsAtHalf);

    state.counters["empty_list_rss_MiB"] = *empty / kMiB;
    state.counters["fixed_growth_MiB"] =
        (*halfOffers - *empty - perOffer * static_cast<double>(half)) / kMiB;
    state.counters["rss_with_icons_MiB"] = *allIcons / kMiB;
    state.counters["ratio_rss_to_empty"] = *allIcons / *empty;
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
BENCHMARK(BM_ResidentMemoryPerOfferAndIcon)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
