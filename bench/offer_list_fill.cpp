// Filling an offer row's cell whose icon is already in the icon cache, next to a floor that
// sets the same texts and pictures on the same cell's label and image views directly.
//
// The list loads its offers from the stand-in and keeps every row's icon. The cells are made by
// the list itself from its cell interface file and parked in a table of their own, so that each
// fill is the list's own tableViewCellForRowAtIndexPath dequeuing one of them, as it does while
// the table scrolls or reloads. Every iteration times one fill of row r and then the floor on
// the same cell with the values of another row (so every set changes what the views show);
// reported: the median of each over all iterations, and their ratio.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/OfferListRig.h"
#include "bench/support/StandinProcess.h"
#include "bench/support/Stats.h"
#include "offers/OfferCellContent.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace {

using pellora::bench::OfferListRig;
using pellora::bench::StandinProcess;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 20;
constexpr int kParkedCells = 8;
constexpr double kRowHeight = 80.0;
// One run of many fills (rather than Google Benchmark's growing runs, each of which would
// start the stand-in and load the list again).
constexpr int kIterations = 20000;

enum CellTag { kIconTag = 1, kNameTag = 2, kCreditsTag = 3, kCoinTag = 4 };

// A table that holds cells made by the list: first it shows kParkedCells rows, each filled by
// the list; parked, it has one empty row, so that a reload puts every cell in its reuse queue.
class ParkingSource final : public pellora::platform::TableViewDataSource,
                            public pellora::platform::TableViewDelegate {
 public:
  explicit ParkingSource(pellora::TipsTableClassViewController& list) : list_(list) {}

  void park() { parked_ = true; }

  int tableViewNumberOfRowsInSection(pellora::platform::TableView& tableView,
                                     int section) override {
    (void)tableView;
    (void)section;
    return parked_ ? 1 : kParkedCells;
  }
  pellora::platform::TableViewCell* tableViewCellForRowAtIndexPath(
      pellora::platform::TableView& tableView,
      const pellora::platform::IndexPath& indexPath) override {
    if (parked_) return nullptr;
    return list_.tableViewCellForRowAtIndexPath(tableView, indexPath);
  }
  double tableViewHeightForRowAtIndexPath(pellora::platform::TableView& tableView,
                                          const pellora::platform::IndexPath& indexPath) override {
    (void)tableView;
    (void)indexPath;
    return kRowHeight;
  }

 private:
  pellora::TipsTableClassViewController& list_;
  bool parked_ = false;
};

// What the floor sets for one row, worked out before timing.
struct RowValues {
  std::string name;
  std::string credits;
  pellora::platform::Image icon;
  bool acceptsTaps = false;
};

double nanosecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::nano>(to - from).count();
}

void BM_FillCellWithCachedIcon(benchmark::State& state) {
  StandinProcess standin(PELLORA_BENCH_STANDIN_PATH,
                         {"--quiet", "--offers", std::to_string(kRows)});
  if (!standin.isRunning()) {
    state.SkipWithError(standin.error().c_str());
    return;
  }
  OfferListRig rig(standin.baseURL());
  rig.show();
  if (!rig.loadOffers(kRows, std::chrono::seconds(20))) {
    state.SkipWithError("the offers did not load from the stand-in");
    return;
  }
  rig.scrollThrough(kRowHeight, std::chrono::milliseconds(16), true);
  auto& list = rig.list();
  std::vector<RowValues> rows;
  const auto& arrays = list.offerArrays();
  for (int row = 0; row < kRows; ++row) {
    const auto index = static_cast<std::size_t>(row);
    const auto cached = list.cachedItems().find(pellora::offers::cellKey(row));
    if (cached == list.cachedItems().end()) {
      state.SkipWithError("not every row's icon reached the icon cache");
      return;
    }
    rows.push_back({pellora::offers::nameText(arrays.tblTitleArray()[index]),
                    pellora::offers::creditsSentence(arrays.tblDetailArray()[index]),
                    cached->second,
                    pellora::offers::acceptsTaps(arrays.app_download_statusArray()[index])});
  }
  const auto coin = pellora::platform::Image::named("coin_blue.png");
  const auto cellBackground = pellora::platform::Color::colorWithPatternImage(
      pellora::platform::Image::named("background.png"));

  pellora::platform::TableView parking;
  parking.resize(320, static_cast<int>(kParkedCells * kRowHeight));
  ParkingSource source(list);
  parking.setDataSource(&source);
  parking.setDelegate(&source);
  parking.reloadData();
  source.park();
  parking.reloadData();

  // The cell interface file must give the four tagged views the floor sets.
  auto* probe = list.tableViewCellForRowAtIndexPath(parking, {0, 0});
  if (probe == nullptr || probe->viewWithTag<pellora::platform::Label>(kNameTag) == nullptr ||
      probe->viewWithTag<pellora::platform::Label>(kCreditsTag) == nullptr ||
      probe->viewWithTag<pellora::platform::ImageView>(kCoinTag) == nullptr ||
      probe->viewWithTag<pellora::platform::ImageView>(kIconTag) == nullptr) {
    state.SkipWithError("the list's cell lacks one of the views tagged 1 to 4");
    return;
  }
  parking.reloadData();

  const auto downloadsBefore = rig.dispatch().serialQueuesCreated();
  std::vector<double> fills;
  std::vector<double> floors;
  fills.reserve(kIterations);
  floors.reserve(kIterations);
  int next = 0;
  int lent = 0;
  for (auto _ : state) {
    if (lent == kParkedCells) {
      parking.reloadData();  // every lent cell goes back to the reuse queue
      lent = 0;
    }
    const int row = next++ % kRows;
    const auto fillStart = Clock::now();
    auto* cell = list.tableViewCellForRowAtIndexPath(parking, {0, row});
    const auto fillEnd = Clock::now();
    ++lent;
    benchmark::DoNotOptimize(cell);

    const RowValues& other = rows[static_cast<std::size_t>((row + kRows / 2) % kRows)];
    const auto floorStart = Clock::now();
    cell->viewWithTag<pellora::platform::Label>(kNameTag)->setText(other.name);
    cell->viewWithTag<pellora::platform::Label>(kCreditsTag)->setText(other.credits);
    cell->viewWithTag<pellora::platform::ImageView>(kCoinTag)->setImage(coin);
    cell->setBackgroundColor(cellBackground);
    cell->viewWithTag<pellora::platform::ImageView>(kIconTag)->setImage(other.icon);
    cell->setUserInteractionEnabled(other.acceptsTaps);
    const auto floorEnd = Clock::now();

    fills.push_back(nanosecondsBetween(fillStart, fillEnd));
    floors.push_back(nanosecondsBetween(floorStart, floorEnd));
    state.SetIterationTime(fills.back() / 1e9);
  }
  const double fill = pellora::bench::median(fills);
  const double floor = pellora::bench::median(floors);
  state.counters["fill_median_ns"] = fill;
  state.counters["floor_median_ns"] = floor;
  state.counters["ratio"] = floor > 0 ? fill / floor : 0;
  // 0 when every fill found its icon in the cache, as it must.
  state.counters["downloads_during_fills"] =
      static_cast<double>(rig.dispatch().serialQueuesCreated() - downloadsBefore);
}
BENCHMARK(BM_FillCellWithCachedIcon)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
