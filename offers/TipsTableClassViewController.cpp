/*
 * Loads pages of offers and shows them as table rows with icons. viewDidLoad requests the page at
 * start 0, and each drag end requests another at the start given by the shared page counter. The
 * connection callbacks pass the bytes to connection_, and a finished reply is decoded and appended
 * to offers_, whose callback reloads the table. Cells are filled from the parallel arrays in
 * offers_; an icon not yet in cachedItems_ is fetched on a background queue and handed back on the
 * main queue. The user id has to be set before the view loads, or the first request is built
 * without it.
 */
#include "TipsTableClassViewController.h"

#include <utility>

#include "offers/IconFetch.h"
#include "offers/OfferCellContent.h"
#include "offers/OfferDetailPage.h"
#include "offers/OfferListLayout.h"
#include "platform/core/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "service/InternetCheck.h"
#include "service/ReplyDecoding.h"
#include "service/ServiceRequests.h"

namespace pellora {

namespace {

constexpr const char* kReuseIdentifier = "cell";
constexpr double kIndicatorLifetime = 10.0;
// The cell shows its icon at most about 100 points wide: a side of 512 pixels stays sharp at
// every device pixel ratio and holds 1 MiB per icon, whatever size the service's picture has.
constexpr int kIconMaximumSide = 512;

// Numbers by which a cell's subviews are looked up. The views in both cell interface files have to
// carry the same tags: a view that is not found is skipped without a log line.
enum CellTag { kIconTag = 1, kNameTag = 2, kCreditsTag = 3, kCoinTag = 4 };

}  // namespace

TipsTableClassViewController::TipsTableClassViewController(const service::Settings& settings,
                                                           platform::Platform& platform,
                                                           offers::PageCounter& pageCounter,
                                                           std::string nibName)
    : ViewController("TipsTableClassViewController", std::move(nibName)),
      settings_(settings),
      platform_(platform),
      pageCounter_(pageCounter),
      offers_([this] {
        // The table is held weakly and is connected only after construction, so the callback has
        // to allow for there being none.
        if (Tableview_ != nullptr) Tableview_->reloadData();
      }) {
  outlet("Tableview", Tableview_);
  outlet("myCustomcell", myCustomcell_);
}

TipsTableClassViewController::~TipsTableClassViewController() {
  // The table outlives nothing of ours: make sure it never calls back into a dead controller.
  if (Tableview_ != nullptr) {
    Tableview_->setDataSource(nullptr);
    Tableview_->setDelegate(nullptr);
  }
}

// Gives connections and icon tasks a shared reference that keeps the controller alive. A
// shared_ptr has to own the controller already, since shared_from_this throws otherwise; this also
// rules out a call from the constructor.
std::shared_ptr<TipsTableClassViewController> TipsTableClassViewController::self() {
  return std::static_pointer_cast<TipsTableClassViewController>(shared_from_this());
}

void TipsTableClassViewController::viewDidLoad() {
  platform::logLine("userID -->" + json::describe(userIDString_));
  cachedItems_.clear();
  cachedItemsDescription_.reset();
  // Sent before the table is checked, so the first page is requested even when the interface file
  // has no table.
  webserviceCalled(0);
  if (Tableview_ == nullptr) {
    platform::logLine("TipsTableClassViewController: the interface file has no table");
    return;
  }
  Tableview_->setAutoresizingMask(platform::AutoresizingFlexibleHeight);
  const auto background = platform::Color::colorWithPatternImage(platform::Image::named(
      offers::tableBackgroundImageName(platform_.device.userInterfaceIdiom)));
  Tableview_->setBackgroundColor(background);
  view()->setBackgroundColor(background);
  Tableview_->setDelegate(this);
  Tableview_->setDataSource(this);
}

// Hands the request to connection_ with this controller as the delegate, so the reply comes back
// through the connection callbacks below. The spinner goes along as a callback, which leaves it to
// connection_ whether and when it appears.
void TipsTableClassViewController::webserviceCalled(std::int32_t start) {
  platform::logLine("startString " + std::to_string(start));
  auto request = service::makeOfferPageRequest(settings_, start, userIDString_);
  platform::logLine("parameter -->" + request.body);
  connection_.start(platform_.urlLoading, request, self(), [this] { WorkingIndicator(); });
}

void TipsTableClassViewController::WorkingIndicator() {
  auto* indicator =
      new platform::ActivityIndicatorView(platform::ActivityIndicatorViewStyle::WhiteLarge);
  // Only the newest spinner is remembered here. An earlier one stays in the view until its own
  // delay runs out.
  activityView_ = indicator;
  if (Tableview_ != nullptr) indicator->setCenter(Tableview_->center());
  indicator->startAnimating();
  view()->addSubview(indicator);
  // The delay is not tied to the request: if the reply comes after 2 seconds, the spinner stays
  // for another 8, and if it comes after 15, the spinner has already gone. The task holds the
  // spinner weakly, so one destroyed earlier with its view is passed over.
  platform_.scheduler.performAfterDelay(
      kIndicatorLifetime, [shown = platform::WeakView<platform::ActivityIndicatorView>(indicator)] {
        if (shown) shown->removeFromSuperview();
      });
}

bool TipsTableClassViewController::CheckInternetConnection() {
  return service::CheckInternetConnection(platform_.reachability, platform_.alerts,
                                          settings_.probeHost);
}

void TipsTableClassViewController::scrollViewDidEndDraggingWillDecelerate(
    platform::TableView& scrollView, bool decelerate) {
  (void)scrollView;
  (void)decelerate;
  // Neither the scroll position nor the deceleration plays a part: with a counter fresh at 5, two
  // drags ask for starts 5 and 10, on top of the 0 from viewDidLoad.
  webserviceCalled(pageCounter_.takeNextStart());
}

void TipsTableClassViewController::scrollViewWillBeginDragging(platform::TableView& scrollView) {
  (void)scrollView;
}

void TipsTableClassViewController::scrollViewDidScroll(platform::TableView& scrollView) {
  (void)scrollView;
}

void TipsTableClassViewController::connectionDidReceiveResponse(
    platform::URLConnection& connection, const platform::URLResponse& response) {
  // The controller keeps no reply bytes itself. This callback and the next two pass the event on
  // together with its connection, and connection_ gives out the body at the finish.
  connection_.didReceiveResponse(connection, response);
}

void TipsTableClassViewController::connectionDidReceiveData(platform::URLConnection& connection,
                                                            std::string_view data) {
  connection_.didReceiveData(connection, data);
}

void TipsTableClassViewController::connectionDidFailWithError(platform::URLConnection& connection,
                                                              const platform::URLError& error) {
  connection_.didFailWithError(connection, error);
}

void TipsTableClassViewController::connectionDidFinishLoading(platform::URLConnection& connection) {
  auto body = connection_.didFinishLoading(connection);
  // Without a body there is nothing to decode, and the rows stay as they were.
  if (!body) return;
  const auto reply = service::decodeReply(service::ServiceRequestKind::OfferPage, *body);
  platform::logLine("dataArray -->" + json::describe(reply));
  // The table is not reloaded here; that is left to the callback given to offers_ in the
  // constructor.
  offers_.appendReply(reply);
}

// The table.

int TipsTableClassViewController::numberOfSectionsInTableView(platform::TableView& tableView) {
  (void)tableView;
  return 1;
}

int TipsTableClassViewController::tableViewNumberOfRowsInSection(platform::TableView& tableView,
                                                                 int section) {
  (void)tableView;
  (void)section;
  platform::logLine("self.tblTitleArray -->" + offers_.describeTblTitleArray());
  // This count bounds the row indexes the table passes back. Cell filling and taps index the
  // arrays in offers_ without a range check, so each of those arrays has to hold at least this
  // many entries.
  return static_cast<int>(offers_.count());
}

double TipsTableClassViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  return offers::rowHeight(platform_.device.userInterfaceIdiom);
}

// Fills a reused cell if the table has one, or else a cell made from the interface file. Text,
// pictures and tap setting are set on each call, because a reused cell still carries those of
// another row.
platform::TableViewCell* TipsTableClassViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  const int row = indexPath.row;
  const auto index = static_cast<std::size_t>(row);
  auto* cell = tableView.dequeueReusableCellWithIdentifier(kReuseIdentifier);
  if (cell == nullptr) {
    const auto idiom = platform_.device.userInterfaceIdiom;
    const auto background = platform::Color::colorWithPatternImage(
        platform::Image::named(offers::tableBackgroundImageName(idiom)));
    if (Tableview_ != nullptr) Tableview_->setBackgroundColor(background);
    view()->setBackgroundColor(background);
    // Loading the file with this controller as owner sets myCustomcell_ through its outlet.
    // Clearing it first keeps the cell of an earlier load from being taken for a new one when the
    // file brings none.
    myCustomcell_ = nullptr;
    platform::Bundle::loadNibNamed(offers::cellInterfaceFileName(idiom), this);
    cell = myCustomcell_;
    if (cell == nullptr) {
      platform::logLine("TipsTableClassViewController: the cell interface file made no cell");
      // The table still gets a cell to show, and the tag lookups below tolerate missing views. The
      // identifier lets this cell be reused like the others.
      cell = new platform::TableViewCell();
      cell->setReuseIdentifier(kReuseIdentifier);
    }
  }
  // The key is made from the row alone, so a cached icon stays right only as long as the row keeps
  // the same offer.
  const std::string key = offers::cellKey(row);

  if (auto* name = cell->viewWithTag<platform::Label>(kNameTag)) {
    name->setText(offers::nameText(offers_.tblTitleArray()[index]));
  }
  if (auto* credits = cell->viewWithTag<platform::Label>(kCreditsTag)) {
    credits->setText(offers::creditsSentence(offers_.tblDetailArray()[index]));
  }
  if (auto* coin = cell->viewWithTag<platform::ImageView>(kCoinTag)) {
    coin->setImage(platform::Image::named(offers::kCoinImageName));
  }
  cell->setBackgroundColor(platform::Color::colorWithPatternImage(
      platform::Image::named(offers::kCellPatternImageName)));

  auto* iconView = cell->viewWithTag<platform::ImageView>(kIconTag);
  platform::logLine("imgStr " + json::describe(offers_.tblImageArray()[index]));
  if (const auto cached = cachedItems_.find(key); cached != cachedItems_.end()) {
    if (iconView != nullptr) iconView->setImage(cached->second);
    platform::logLine("self.cachedItems " + describeCachedItems());
  } else {
    // A reused cell still shows the icon of the row it showed before: until this row's own
    // arrives, it shows none.
    if (iconView != nullptr) iconView->setImage(platform::Image());
    // Runs at each filling of a row without a cached icon, so a row that scrolls away and back
    // before its icon arrives can have two downloads under way.
    startIconDownload(row, cell, iconView);
  }

  const auto& status = offers_.app_download_statusArray()[index];
  platform::logLine("app_download_statusString " + json::describe(status));
  // Set for either outcome, since a reused cell could otherwise keep refusing taps because of the
  // row it showed before.
  cell->setUserInteractionEnabled(offers::acceptsTaps(status));
  return cell;
}

void TipsTableClassViewController::tableViewWillDisplayCellForRowAtIndexPath(
    platform::TableView& tableView, platform::TableViewCell& cell,
    const platform::IndexPath& indexPath) {
  (void)tableView;
  auto* background = new platform::ImageView();
  background->setImage(platform::Image::named(offers::rowBackgroundImageName(indexPath.row)));
  cell.setBackgroundView(background);
  if (Tableview_ != nullptr) {
    Tableview_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  }
}

// Icons: fetched and decoded on a queue of their own, handed back on the main queue.

void TipsTableClassViewController::startIconDownload(int row, platform::TableViewCell* cell,
                                                     platform::ImageView* iconView) {
  std::string key = offers::cellKey(row);
  // A queue per download lets the icons of several rows load side by side instead of waiting for
  // each other. The local pointer may go at once, because a submitted task keeps its queue alive.
  auto queue = platform_.dispatch.createSerialQueue(key);
  // The image entry is copied now, as offers_ may change while the task runs. The views are
  // carried as weak references and are not touched off the main thread, while owner keeps the
  // controller alive until the hand-back.
  queue->async([entry = offers_.tblImageArray()[static_cast<std::size_t>(row)], owner = self(),
                cellRef = platform::WeakView<platform::TableViewCell>(cell), row, key,
                iconRef = platform::WeakView<platform::ImageView>(iconView)]() mutable {
    std::optional<platform::Image> icon;
    // Without a URL or without bytes the icon stays empty, and the hand-back still runs.
    if (const auto url = offers::iconURLForFetch(entry)) {
      if (const auto bytes = owner->platform_.urlLoading.contentsOfURL(*url)) {
        icon = platform::Image::withData(*bytes, kIconMaximumSide);
      }
    }
    // The queue has to be fetched before owner is moved into the next task, because owner is null
    // afterwards. Moving it also leaves the worker without a reference, so the controller's
    // destructor, which touches the table, is not run from there.
    auto& mainQueue = owner->platform_.dispatch.mainQueue();
    mainQueue.async([owner = std::move(owner), cellRef = std::move(cellRef), row,
                     key = std::move(key), iconRef = std::move(iconRef),
                     icon = std::move(icon)]() mutable {
      owner->iconHandBack(row, key, std::move(cellRef), std::move(iconRef), std::move(icon));
    });
  });
}

void TipsTableClassViewController::iconHandBack(int row, const std::string& cellKey,
                                                platform::WeakView<platform::TableViewCell> cell,
                                                platform::WeakView<platform::ImageView> iconView,
                                                std::optional<platform::Image> icon) {
  // Stays empty when the cell is gone or no longer in the table. If a download for row 3 finishes
  // while its cell shows row 9, the decision below gets 9 as the shown row and 3 as the wanted
  // one.
  std::optional<int> shownRow;
  if (cell && Tableview_ != nullptr) {
    if (const auto shown = Tableview_->indexPathForCell(*cell)) shownRow = shown->row;
  }
  // The filling emptied the icon view already: a download that brings nothing leaves it so,
  // and never empties an icon that another download of the row has set since.
  if (offers::handBackAction(shownRow, row, icon.has_value()) != offers::HandBackAction::Store) {
    return;
  }
  // Store has to mean that an icon came and that the table still shows the cell: from here on the
  // icon and Tableview_ are used without another check.
  auto& stored = cachedItems_[cellKey] = std::move(*icon);
  cachedItemsDescription_.reset();
  if (iconView) iconView->setImage(stored);
  // The reload comes after the storing, because refilled cells look in cachedItems_ first; in the
  // other order this row would start another download.
  Tableview_->reloadData();
}

const std::string& TipsTableClassViewController::describeCachedItems() {
  // The text is logged whenever a row is filled from the cache, so it is kept rather than rebuilt
  // from all icons each time. Code that changes cachedItems_ has to reset it, and the returned
  // reference holds only until that reset.
  if (!cachedItemsDescription_) {
    json::Object described;
    for (const auto& [key, icon] : cachedItems_) {
      const auto size = icon.size();
      described.set(key, "<image " + std::to_string(static_cast<int>(size.width)) + "x" +
                             std::to_string(static_cast<int>(size.height)) + ">");
    }
    cachedItemsDescription_ = json::describe(json::Value(std::move(described)));
  }
  return *cachedItemsDescription_;
}

// Taps, rotation, memory.

void TipsTableClassViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  (void)tableView;
  CheckInternetConnection();
  const auto& offerIDs = offers_.appOfferIDarray();
  platform::logLine("self.appOfferIDarray -->" +
                    json::describe(json::Value(json::Array(offerIDs))));
  const auto& offerID = offerIDs[static_cast<std::size_t>(indexPath.row)];
  platform::logLine("offerIDStr " + json::describe(offerID));
  const std::string deviceIdentifier = platform_.deviceIdentifier.identifier();
  const auto address =
      offers::offerDetailPageAddress(settings_.siteBaseURL, offerID, deviceIdentifier);
  platform::logLine("customUrlString " + (address ? *address : std::string("(null)")));
  // An id that yields no address ends the tap here with nothing opened.
  if (address) platform_.urlOpener.openURL(*address);
}

void TipsTableClassViewController::viewWillAppear(bool animated) { (void)animated; }

bool TipsTableClassViewController::shouldAutorotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation) {
  return orientation == platform::InterfaceOrientation::Portrait;
}

void TipsTableClassViewController::didReceiveMemoryWarning() {
  ViewController::didReceiveMemoryWarning();
}

}  // namespace pellora
