#pragma once
// The offer list: pages of offers from the service in one table, each row with the offer's name,
// credits and icon; a tap opens the offer's page in the browser.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "offers/OfferArrays.h"
#include "offers/PageCounter.h"
#include "platform/core/Platform.h"
#include "platform/core/URLConnectionDelegate.h"
#include "platform/json/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakView.h"
#include "service/ScreenConnection.h"
#include "service/Settings.h"

namespace pellora::platform {
class ActivityIndicatorView;
class ImageView;
}  // namespace pellora::platform

namespace pellora {

class TipsTableClassViewController final : public platform::ViewController,
                                           public platform::TableViewDataSource,
                                           public platform::TableViewDelegate,
                                           public platform::URLConnectionDelegate {
 public:
  /// nibName empty: the interface file "TipsTableClassViewController".
  TipsTableClassViewController(const service::Settings& settings, platform::Platform& platform,
                               offers::PageCounter& pageCounter, std::string nibName = {});
  ~TipsTableClassViewController() override;

  /// The user's id at the service as the service gave it (text or number); set before the view
  /// loads so that the first page request carries it.
  void setUserIDString(std::optional<json::Value> userID) { userIDString_ = std::move(userID); }
  [[nodiscard]] const std::optional<json::Value>& userIDString() const { return userIDString_; }
  /// Assigned by nobody; start-up logs it.
  [[nodiscard]] const std::optional<json::Value>& appdeldataArray() const {
    return appdeldataArray_;
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didReceiveMemoryWarning() override;
  bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) override;

  /// Sends one offer-page request for the page starting at start.
  void webserviceCalled(std::int32_t start);
  /// Shows a new spinner over the table that removes itself 10 seconds later.
  void WorkingIndicator();
  bool CheckInternetConnection();

  // The table's data source and delegate.
  int numberOfSectionsInTableView(platform::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
  double tableViewHeightForRowAtIndexPath(platform::TableView& tableView,
                                          const platform::IndexPath& indexPath) override;
  platform::TableViewCell* tableViewCellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(platform::TableView& tableView,
                                                 platform::TableViewCell& cell,
                                                 const platform::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView,
                                        const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::TableView& scrollView) override;
  void scrollViewWillBeginDragging(platform::TableView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(platform::TableView& scrollView,
                                              bool decelerate) override;

  // The offer-page connections.
  void connectionDidReceiveResponse(platform::URLConnection& connection,
                                    const platform::URLResponse& response) override;
  void connectionDidReceiveData(platform::URLConnection& connection,
                                std::string_view data) override;
  void connectionDidFailWithError(platform::URLConnection& connection,
                                  const platform::URLError& error) override;
  void connectionDidFinishLoading(platform::URLConnection& connection) override;

  [[nodiscard]] const offers::OfferArrays& offerArrays() const { return offers_; }
  /// The icon cache: downloaded icons by cell key.
  [[nodiscard]] const std::map<std::string, platform::Image>& cachedItems() const {
    return cachedItems_;
  }
  [[nodiscard]] platform::TableView* tableView() const { return Tableview_; }
  [[nodiscard]] const service::ScreenConnection& screenConnection() const { return connection_; }

 private:
  void startIconDownload(int row, platform::TableViewCell* cell, platform::ImageView* iconView);
  void iconHandBack(int row, const std::string& cellKey,
                    platform::WeakView<platform::TableViewCell> cell,
                    platform::WeakView<platform::ImageView> iconView,
                    std::optional<platform::Image> icon);
  std::shared_ptr<TipsTableClassViewController> self();
  /// The icon cache as its log line shows it; made again only after the cache changed.
  const std::string& describeCachedItems();

  const service::Settings& settings_;
  platform::Platform& platform_;
  offers::PageCounter& pageCounter_;

  platform::WeakView<platform::TableView> Tableview_;  // outlet
  platform::TableViewCell* myCustomcell_ = nullptr;    // outlet of the cell interface files
  offers::OfferArrays offers_;
  platform::WeakView<platform::ActivityIndicatorView> activityView_;
  service::ScreenConnection connection_;
  std::optional<json::Value> userIDString_;
  std::map<std::string, platform::Image> cachedItems_;
  std::optional<std::string> cachedItemsDescription_;
  std::optional<json::Value> appdeldataArray_;
};

}  // namespace pellora
