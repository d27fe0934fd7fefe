// The offer list screen in real widgets on the offscreen platform: paging, replies, cells, icons,
// the table's shape, taps, the remaining callbacks and the activity indicator on a manual clock.
#include "offers/TipsTableClassViewController.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "fakes/FakeDeviceIdentifier.h"
#include "fakes/FakeNetworkActivityIndicator.h"
#include "fakes/FakeReachability.h"
#include "fakes/FakeURLLoadingSystem.h"
#include "fakes/LogCapture.h"
#include "fakes/ManualDispatch.h"
#include "fakes/MemoryUserDefaults.h"
#include "fakes/RecordingAlertPresenter.h"
#include "fakes/RecordingURLOpener.h"
#include "offers/PageCounter.h"
#include "platform/core/ManualScheduler.h"
#include "platform/core/Platform.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "service/Settings.h"

namespace pellora {
namespace {

using fakes::FakeConnection;
using platform::ActivityIndicatorView;
using platform::Image;
using platform::ImageView;
using platform::IndexPath;
using platform::Label;
using platform::TableView;
using platform::TableViewCell;

// Holds for the phone profiles alone; the pad's rows are 110 high. Helpers that scroll by this
// height are therefore used with the phone.
constexpr double kPhoneRowHeight = 80.0;
// The list logs this line when the table asks for its row count. Tests take the absence of new
// lines as proof that the table was not reloaded.
constexpr std::string_view kRowCountLine = "self.tblTitleArray -->";

// Runs what is queued for the event loop, deferred deletions included.
void settle() {
  // Handling one event can post another, hence several rounds. Deferred deletions are sent
  // explicitly because Qt does not deliver them through processEvents when no event loop is
  // running around it.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// PNG is lossless, so decoding these bytes gives the same colour back. The 8 by 8 size also
// appears in the log test, where a stored icon reads "<image 8x8>".
std::string pngOf(const QColor& color) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The address serves as a key into the fake loading system's contents, and a test that scripts
// nothing for it makes the fetch fail.
std::string iconURL(int n) { return "http://127.0.0.1:9/icons/" + std::to_string(n) + ".png"; }

// An offer as the service sends it: id n, name "Offer n", its own icon, n * 10 credits, taps on.
std::string offer(int n) {
  const std::string id = std::to_string(n);
  return R"({"app_id":)" + id + R"(,"app_name":"Offer )" + id + R"(","app_image":")" + iconURL(n) +
         R"(","app_credit_info":)" + std::to_string(n * 10) + R"(,"app_download_status":"0"})";
}

// Joins the offers as raw JSON text, so a test can mix complete offers with ones that lack keys.
std::string reply(const std::vector<std::string>& offers) {
  std::string details;
  for (const std::string& one : offers) details += (details.empty() ? "" : ",") + one;
  return R"({"status":"Success","app_details":[)" + details + "]}";
}

// The offers first, first + 1, ... as one reply.
std::string page(int first, int count) {
  std::vector<std::string> offers;
  for (int n = first; n < first + count; ++n) offers.push_back(offer(n));
  return reply(offers);
}

// Reads a form body into its fields without percent-decoding. A key given twice keeps its last
// value, and a pair without "=" gets an empty one.
std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at <= body.size()) {
    // The last pair has no "&" after it, so the end is capped at the body's length. The next start
    // is then one past that length, which ends the loop. In "start=5&limit=5" the pairs are cut at
    // 7 and 15, and the loop stops at 16.
    const std::size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    at = end + 1;
  }
  return fields;
}

// Keeps order and repeats, so callers can count how often a line was written.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& texts,
                                           std::string_view prefix) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    if (text.starts_with(prefix)) lines.push_back(text);
  }
  return lines;
}

// One offer list shown in a window of the device profile, with every effect faked. The user id
// is the number 42.
class OfferListRig {
 public:
  // The name must be a known device profile, since the result is dereferenced at once. When the
  // constructor returns, the list is on screen and has already asked for its first page.
  explicit OfferListRig(const char* deviceName)
      : device(*platform::DeviceProfile::named(deviceName)),
        window(std::make_unique<platform::Window>(device, scheduler)) {
    settings.probeHost = "127.0.0.1";
    // Connected by default, so a tap shows no alert unless a test changes the status.
    reachability.setStatus(settings.probeHost, platform::NetworkStatus::ReachableViaWiFi);
    list = makeList();
    // Showing the list loads its view, and loading sends the first page request. Every test on
    // this rig therefore starts with connection 0 open and one indicator on the view.
    window->setRootViewController(list);
    window->makeKeyAndVisible();
    settle();
  }
  // The platform and the list are built on members of this very object, so a copy would still work
  // on the original's fakes.
  OfferListRig(const OfferListRig&) = delete;
  OfferListRig& operator=(const OfferListRig&) = delete;

  /// Another offer list on the same platform and page counter, its view not yet loaded.
  std::shared_ptr<TipsTableClassViewController> makeList() {
    auto made = std::make_shared<TipsTableClassViewController>(settings, platform, pageCounter);
    // The user id must be in place before the view loads, because the request sent at load already
    // carries it.
    made->setUserIDString(json::Value(42));
    return made;
  }

  // Needs a loaded view. It follows the list member, so after a test replaces the list it gives
  // the new list's table.
  TableView& table() { return *list->tableView(); }
  // Calls the table's drag callback directly, which asks for the next page without simulating any
  // pointer movement.
  void dragEnd() { list->scrollViewDidEndDraggingWillDecelerate(table(), false); }

  /// Delivers body as the whole reply of the index-th connection made.
  void answer(std::size_t index, std::string_view body) {
    // The index counts connections that were made, not requests: a request that got no connection
    // has no index here. An index out of range throws.
    loading.succeed(loading.connections().at(index), body);
    settle();
  }

  /// The start index of every offer page asked for, in order, connection or not.
  std::vector<std::string> startsAsked() const {
    std::vector<std::string> starts;
    for (const auto& request : loading.connectionRequests()) {
      // A request without a start field would show as an empty text and fail the comparison
      // instead of throwing.
      starts.push_back(formFields(request.body)["start"]);
    }
    return starts;
  }

  /// The cell that shows row now, or nullptr.
  TableViewCell* cellAt(int row) {
    // Cells are reused, so the pointer stands for this row only until the next scroll or reload.
    // Look the cell up again after either.
    for (TableViewCell* cell : table().visibleCells()) {
      if (const auto shown = table().indexPathForCell(*cell); shown && shown->row == row) {
        return cell;
      }
    }
    return nullptr;
  }

  /// Scrolls rows of the phone's height until row is in view (as near the top as the content
  /// allows) and gives its cell.
  TableViewCell* scrollToRow(int row) {
    // Row 3 asks for offset 240. Near the end the table cannot scroll that far, so the row lies
    // lower in view; the cell is therefore looked up by row and not by position.
    table().setContentOffset({0, kPhoneRowHeight * row});
    settle();
    return cellAt(row);
  }

  /// Clicks the middle of row's cell where it lies in the window, as the pointer would.
  void clickRow(int row) {
    TableViewCell* cell = scrollToRow(row);
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_NE(cell, nullptr) << "row " << row << " is not shown";
    // The click goes to the window and not to the cell, so the toolkit's own search for the widget
    // under the pointer applies. A cell that refuses interaction is thereby tested as a user would
    // meet it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      cell->mapTo(window.get(), cell->rect().center()));
    settle();
  }

  // Tag 1 is the icon in the cell files; the tests also use 2 for the name, 3 for the credits
  // sentence and 4 for the coin. A null cell is passed on as a null view, so callers can assert
  // afterwards.
  static ImageView* iconViewOf(TableViewCell* cell) {
    return cell == nullptr ? nullptr : cell->viewWithTag<ImageView>(1);
  }

  /// The indicators standing on the list's view.
  std::vector<ActivityIndicatorView*> indicators() {
    // Keeps the order of the subviews, which the test of overlapping indicators relies on to tell
    // the earlier one from the later.
    std::vector<ActivityIndicatorView*> shown;
    for (platform::View* view : list->view()->subviews()) {
      if (auto* indicator = qobject_cast<ActivityIndicatorView*>(view)) shown.push_back(indicator);
    }
    return shown;
  }

  // Declared first, so it runs last: views taken out of their superviews, and the views of lists
  // that the fakes held, are deleted at the next turn of the event loop.
  struct FlushDeferredDeletes {
    ~FlushDeferredDeletes() { settle(); }
  } flushLast;
  // The window comes before the fakes so that it goes after them: they may hold the list (its
  // connections, its icon tasks), and the list must be gone before its table is.
  platform::DeviceProfile device;
  service::Settings settings;
  std::unique_ptr<platform::Window> window;
  fakes::FakeURLLoadingSystem loading;
  fakes::FakeReachability reachability;
  fakes::RecordingAlertPresenter alerts;
  fakes::FakeDeviceIdentifier deviceIdentifier;
  fakes::MemoryUserDefaults userDefaults;
  platform::ManualScheduler scheduler;
  fakes::ManualDispatch dispatch;
  fakes::RecordingURLOpener urlOpener;
  fakes::FakeNetworkActivityIndicator networkActivityIndicator;
  platform::Platform platform{
      loading,   reachability, alerts,    deviceIdentifier,         userDefaults,
      scheduler, dispatch,     urlOpener, networkActivityIndicator, device};
  // Shared by all lists that makeList gives, which is what lets a second list continue the first
  // one's paging.
  offers::PageCounter pageCounter;
  // Declared last, so the rig's own hold on the list is the first thing released. The fakes then
  // drop theirs, and the window goes after them.
  std::shared_ptr<TipsTableClassViewController> list;
};

class OfferListTest : public ::testing::Test, protected OfferListRig {
 protected:
  // The rig is a base class, so each test gets its own window, fakes and page counter, and can
  // name them without a prefix.
  OfferListTest() : OfferListRig("iphone") {}

  /// Gives every offer of offers [first, first + count) its own icon, of a colour of its own.
  void scriptIcons(int first, int count) {
    // Offers outside the range stay without contents, which is how a test makes the fetch of one
    // particular icon fail.
    for (int n = first; n < first + count; ++n) {
      loading.setContents(iconURL(n), pngOf(colourOf(n)));
    }
  }
  /// The icon that scriptIcons gave offer n, decoded.
  static Image iconOf(int n) { return *Image::withData(pngOf(colourOf(n))); }
  // The hue moves on by 37 degrees per offer: 0, 37, 74 and so on, with offer 10 at 370 - 360 =
  // 10. As 37 and 360 share no factor, no hue comes back within 360 offers, so a wrong row's icon
  // cannot pass for the right one.
  static QColor colourOf(int n) { return QColor::fromHsv((n * 37) % 360, 200, 200); }
};

// ---------------------------------------------------------------------------------------------
// Paging

TEST_F(OfferListTest, FirstListAsksZeroAtLoadThenEveryDragEndAsksTheNextPage) {
  ASSERT_EQ(loading.connectionRequests().size(), 1u);
  const platform::URLRequest& first = loading.connectionRequests().front();
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.url, settings.serviceBaseURL + "/index.php/Api/Dashboard");
  // The body is compared as a whole, so the order of its fields is fixed as well.
  EXPECT_EQ(first.body, "start=0&limit=5&user_id=42&device_type=iOS");

  // Whether the table will go on gliding makes no difference: both forms of the callback ask for a
  // page.
  list->scrollViewDidEndDraggingWillDecelerate(table(), true);
  list->scrollViewDidEndDraggingWillDecelerate(table(), false);
  EXPECT_EQ(startsAsked(), (std::vector<std::string>{"0", "5", "10"}));

  // A real drag on the table, pulling towards the top of an empty list: it still asks.
  QWidget* viewport = table().viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 150));
  QTest::mouseMove(viewport, QPoint(100, 190));
  QTest::mouseMove(viewport, QPoint(100, 240));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 240));
  settle();
  EXPECT_EQ(startsAsked(), (std::vector<std::string>{"0", "5", "10", "15"}));
  for (const auto& request : loading.connectionRequests()) {
    const auto fields = formFields(request.body);
    EXPECT_EQ(fields.at("limit"), "5");
    EXPECT_EQ(fields.at("user_id"), "42");
    EXPECT_EQ(fields.at("device_type"), "iOS");
  }
}

TEST_F(OfferListTest, ASecondListAsksZeroAtLoadThenTheSharedCounter) {
  // Moves the shared counter past 5, so that the second list's first drag must give 10.
  dragEnd();
  ASSERT_EQ(startsAsked(), (std::vector<std::string>{"0", "5"}));

  const auto second = makeList();
  // Asking for the view loads it, and that sends the request for start 0. This zero does not come
  // from the counter, so the counter still stands at 10 afterwards.
  ASSERT_NE(second->view(), nullptr);
  second->scrollViewDidEndDraggingWillDecelerate(*second->tableView(), false);

  EXPECT_EQ(startsAsked(), (std::vector<std::string>{"0", "5", "0", "10"}));
  // The lists share the counter but not their offers.
  EXPECT_EQ(second->offerArrays().count(), 0u);
}

TEST_F(OfferListTest, ADragEndWithoutAConnectionStillAdvancesTheCounterAndShowsNoIndicator) {
  // This indicator belongs to the request made at load, and so does the one pending removal
  // counted below.
  ASSERT_EQ(indicators().size(), 1u);
  loading.setMakesConnections(false);
  // The start index is taken from the counter before it is known whether a connection can be made,
  // so 5 is used up even though no page comes.
  dragEnd();
  EXPECT_EQ(indicators().size(), 1u);
  EXPECT_EQ(scheduler.pendingCount(), 1u) << "no removal is scheduled for an indicator not shown";

  loading.setMakesConnections(true);
  dragEnd();
  EXPECT_EQ(startsAsked(), (std::vector<std::string>{"0", "5", "10"})) << "5 is skipped for good";
  // One connection from the load and one from the last drag; the refused request left none behind.
  EXPECT_EQ(loading.connections().size(), 2u);
  EXPECT_EQ(indicators().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Replies

TEST_F(OfferListTest, ReplyAppendsEveryOfferInOrderWithNullForAMissingKey) {
  // The middle offer has no image key and sends its id and credits as text, so the arrays must
  // show a null and keep both kinds of value.
  answer(0, reply({offer(1),
                   R"({"app_id":"b2","app_name":"Offer 2","app_credit_info":"20",)"
                   R"("app_download_status":1})",
                   offer(3)}));

  const offers::OfferArrays& arrays = list->offerArrays();
  using Values = std::vector<json::Value>;
  EXPECT_EQ(arrays.tblTitleArray(), (Values{"Offer 1", "Offer 2", "Offer 3"}));
  EXPECT_EQ(arrays.tblImageArray(), (Values{iconURL(1), json::Null{}, iconURL(3)}));
  EXPECT_EQ(arrays.tblDetailArray(), (Values{10, "20", 30}));
  EXPECT_EQ(arrays.appOfferIDarray(), (Values{1, "b2", 3}));
  EXPECT_EQ(arrays.app_download_statusArray(), (Values{"0", 1, "0"}));
  EXPECT_EQ(table().visibleCells().size(), 3u);

  // A later reply's offers come after those already there; an offer sent twice fills two rows.
  dragEnd();
  // The reply repeats offers 1 to 3. They fill rows 3 to 5, so index 3 is "Offer 1" once more.
  answer(1, page(1, 3));
  EXPECT_EQ(arrays.tblTitleArray().size(), 6u);
  EXPECT_EQ(arrays.tblTitleArray()[3], json::Value("Offer 1"));
  EXPECT_EQ(table().visibleCells().size(), 6u);
}

TEST_F(OfferListTest, UnreadableRepliesChangeNothing) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"app_details null", R"({"app_details":null})"},
      {"app_details missing", R"({"status":"Success"})"},
      {"app_details not an array", R"({"app_details":{"app_name":"x"}})"},
      {"empty app_details", R"({"app_details":[]})"},
      {"a JSON array", "[" + offer(9) + "]"},
      {"not JSON", "<html>Service Unavailable</html>"},
      {"not UTF-8", "{\"app_details\":[{\"app_name\":\"\xff\"}]}"},
      {"empty body", ""},
  };
  // With one offer already shown, a reply that cleared the list would be noticed as well as one
  // that added to it.
  answer(0, page(0, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A connection ends with its reply, so each case opens a new one and answers the newest.
    dragEnd();
    // Starts after the drag, so the lines captured are those the reply causes.
    fakes::LogCapture log;
    answer(loading.connections().size() - 1, c.body);
    EXPECT_TRUE(linesStartingWith(log.texts(), kRowCountLine).empty()) << "the table reloaded";
    EXPECT_EQ(list->offerArrays().count(), 1u);
    EXPECT_EQ(list->offerArrays().tblImageArray().size(), 1u);
    EXPECT_EQ(table().visibleCells().size(), 1u);
  }
}

TEST_F(OfferListTest, OverlappingRepliesAreEachAppendedOnceAndWhole) {
  dragEnd();
  ASSERT_EQ(loading.connections().size(), 2u);
  const auto a = loading.connections()[0];
  const auto b = loading.connections()[1];
  const std::string bodyA = page(0, 2);
  const std::string bodyB = page(5, 2);

  // Both bodies are cut in the middle of their JSON and their pieces alternate. Bytes gathered in
  // one common buffer would give neither reply, so each connection must keep its own.
  loading.respond(a);
  loading.data(a, bodyA.substr(0, 30));
  loading.respond(b);
  loading.data(b, bodyB.substr(0, 20));
  loading.data(a, bodyA.substr(30));
  loading.data(b, bodyB.substr(20));
  // The second connection finishes first, so its offers 5 and 6 come before 0 and 1: rows follow
  // the order of finishing, not of asking.
  loading.finish(b);
  loading.finish(a);
  settle();

  using Values = std::vector<json::Value>;
  EXPECT_EQ(list->offerArrays().tblTitleArray(),
            (Values{"Offer 5", "Offer 6", "Offer 0", "Offer 1"}));
  EXPECT_EQ(list->offerArrays().appOfferIDarray(), (Values{5, 6, 0, 1}));
}

TEST_F(OfferListTest, AFailureAfterSomeDataLogsOneLineAndAppendsNothing) {
  const auto first = loading.connections()[0];
  {
    fakes::LogCapture log;
    loading.respond(first);
    // The data delivered is a complete, readable reply, so an empty list afterwards shows that the
    // failure discards it rather than that it could not be read.
    loading.data(first, page(0, 2));
    loading.fail(first, "The network connection was lost.");
    settle();
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"Connection failed: The network connection was lost."});
  }
  EXPECT_EQ(list->offerArrays().count(), 0u);
  EXPECT_TRUE(table().visibleCells().empty());

  // The next page is read from its own bytes alone.
  dragEnd();
  // Leftover bytes of the failed reply would stand before this one and make it unreadable.
  answer(1, page(5, 1));
  EXPECT_EQ(list->offerArrays().tblTitleArray(), std::vector<json::Value>{"Offer 5"});
}

// ---------------------------------------------------------------------------------------------
// Cells

TEST_F(OfferListTest, ARowTakesTapsOnlyWhenItsStatusReadsZero) {
  struct Case {
    const char* status;  // as JSON
    bool accepts;
  };
  // The index of a case is its row and also its offer id. Rows 0 to 2 take taps, rows 3 to 8 do
  // not.
  const Case cases[] = {{R"("0")", true},   {"0", true},        {"false", true},
                        {R"("00")", false}, {R"(" 0")", false}, {R"("0 ")", false},
                        {"1", false},       {"true", false},    {"null", false}};
  std::vector<std::string> offers;
  for (const Case& c : cases) {
    const int n = static_cast<int>(offers.size());
    offers.push_back(R"({"app_id":)" + std::to_string(n) + R"(,"app_name":"Offer",)" +
                     R"("app_download_status":)" + c.status + "}");
  }
  answer(0, reply(offers));

  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.status);
    // Nine rows do not fit on the phone's screen, so each is scrolled into view before its cell is
    // read.
    TableViewCell* cell = scrollToRow(row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->isUserInteractionEnabled(), c.accepts);
  }

  // A click on a refusing row opens nothing; one on an accepting row opens its page.
  clickRow(3);
  clickRow(8);
  EXPECT_TRUE(urlOpener.opened().empty());
  clickRow(2);
  ASSERT_EQ(urlOpener.opened().size(), 1u);
  EXPECT_TRUE(urlOpener.opened().front().find("/site/OfferDetailView/2/") != std::string::npos);
}

// A cell reused for a row whose icon is stored takes the tap response of that row, not of the row
// it showed before: rows 0 and 1 take taps, rows 6 and 7 do not, and their cells trade places.
TEST_F(OfferListTest, ARowFilledFromTheIconCacheTakesTapsByItsOwnStatus) {
  const auto accepts = [](int row) { return row < 6; };
  std::vector<std::string> offers;
  for (int n = 0; n < 8; ++n) {
    offers.push_back(R"({"app_name":"Offer","app_image":")" + iconURL(n) +
                     R"(","app_download_status":)" + (accepts(n) ? R"("0")" : R"("1")") + "}");
  }
  scriptIcons(0, 8);
  answer(0, reply(offers));
  dispatch.runAll();  // rows 0 to 5 are shown: their icons are stored
  scrollToRow(7);
  dispatch.runAll();  // and those of rows 6 and 7
  settle();
  // With all eight icons stored, the scrolls below fill cells from the icon cache and start no
  // download. That is the path on which the tap status must still be set.
  scrollToRow(0);
  ASSERT_EQ(list->cachedItems().size(), 8u);

  const struct {
    const char* name;
    int top;
  } rows[] = {{"down: the cells of taking rows show refusing rows", 7},
              {"up: the cells of refusing rows show taking rows", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Notes which row each cell object shows before the scroll, so that reuse can be recognised
    // afterwards by the cell's address.
    std::map<TableViewCell*, int> shownBefore;
    for (TableViewCell* cell : table().visibleCells()) {
      shownBefore[cell] = table().indexPathForCell(*cell)->row;
    }
    scrollToRow(row.top);
    // Counts the cells that went from a taking row to a refusing one or back. If there were none,
    // the status check above it would prove nothing about reuse.
    int changedStatus = 0;
    for (TableViewCell* cell : table().visibleCells()) {
      const int shown = table().indexPathForCell(*cell)->row;
      EXPECT_EQ(cell->isUserInteractionEnabled(), accepts(shown)) << "row " << shown;
      const auto before = shownBefore.find(cell);
      if (before != shownBefore.end() && accepts(before->second) != accepts(shown)) {
        ++changedStatus;
      }
    }
    EXPECT_GT(changedStatus, 0) << "no cell was reused for a row of the other status";
    EXPECT_EQ(dispatch.pendingCount(), 0u) << "every filling found its icon";
  }
}

TEST_F(OfferListTest, CellsShowTheNameTheCreditsSentenceAndTheCoin) {
  struct Case {
    const char* name;
    std::string offer;
    std::string nameText;
    std::string creditsText;
  };
  // Neither offer has an id, image or status, and the texts must show all the same. Credits sent
  // as text are inserted as they are, so "1,000" keeps its comma.
  const Case cases[] = {
      {"number credits", R"({"app_name":"Tiny Tower","app_credit_info":25})", "Tiny Tower",
       "Download and Earn 25 Credits"},
      {"text credits", R"({"app_name":"<b>Bold</b>","app_credit_info":"1,000"})", "<b>Bold</b>",
       "Download and Earn 1,000 Credits"},
  };
  std::vector<std::string> offers;
  for (const Case& c : cases) offers.push_back(c.offer);
  answer(0, reply(offers));

  const Image coin = Image::named("coin_blue.png");
  // A picture that failed to load would be null on both sides of the comparison below and let it
  // pass.
  ASSERT_FALSE(coin.isNull());
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.name);
    TableViewCell* cell = cellAt(row);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->viewWithTag<Label>(2), nullptr);
    ASSERT_NE(cell->viewWithTag<Label>(3), nullptr);
    ASSERT_NE(cell->viewWithTag<ImageView>(4), nullptr);
    EXPECT_EQ(cell->viewWithTag<Label>(2)->text(), c.nameText);
    EXPECT_EQ(cell->viewWithTag<Label>(3)->text(), c.creditsText);
    // The coin does not depend on the offer: both rows show the same picture.
    EXPECT_EQ(cell->viewWithTag<ImageView>(4)->image(), coin);
    EXPECT_EQ(cell->backgroundColor().patternImage(), Image::named("background.png"));
  }
}

TEST_F(OfferListTest, RowBackgroundsAlternateByParityWithoutSeparatorsAlsoOnReusedCells) {
  answer(0, page(0, 20));
  const Image odd = Image::named("bg1.png");
  const Image even = Image::named("bg2.png");
  ASSERT_FALSE(odd.isNull());
  ASSERT_FALSE(even.isNull());
  // If the two pictures were equal, the test could not tell whether they alternate.
  ASSERT_FALSE(odd == even);

  // From the top, the middle and near the end, cells are filled for new rows. The moves are by an
  // odd number of rows, so a background left over from an earlier row is likely to have the wrong
  // parity.
  for (const int top : {0, 7, 13}) {
    SCOPED_TRACE(top);
    scrollToRow(top);
    for (TableViewCell* cell : table().visibleCells()) {
      const int row = table().indexPathForCell(*cell)->row;
      auto* background = dynamic_cast<ImageView*>(cell->backgroundView());
      ASSERT_NE(background, nullptr) << "row " << row;
      EXPECT_EQ(background->image(), row % 2 == 1 ? odd : even) << "row " << row;
      EXPECT_EQ(cell->height(), static_cast<int>(kPhoneRowHeight)) << "row " << row;
    }
  }
  EXPECT_EQ(table().separatorStyle(), platform::TableViewCellSeparatorStyle::None);
}

TEST_F(OfferListTest, ScrollingThroughTwentyRowsReusesCells) {
  answer(0, page(0, 20));
  std::size_t mostVisible = 0;
  // The largest offset the table allows: 20 rows of 80 make 1600, less the height in view.
  const double end = table().contentSize().height - table().height();
  // Steps of half a row let every row pass through the view. The last step can end less than 40
  // short of the end, which still shows part of row 19.
  for (double y = 0; y <= end; y += 40) {
    table().setContentOffset({0, y});
    settle();
    mostVisible = std::max(mostVisible, table().visibleCells().size());
  }
  // Makes sure that the sweep really reached the last row.
  ASSERT_EQ(table().indexPathsForVisibleRows().back().row, 19);

  // The search takes in hidden cells as well, so it counts every cell still kept under the
  // viewport. Without reuse there would be about twenty; one spare beyond the fullest screen is
  // accepted.
  const auto cells = table().viewport()->findChildren<TableViewCell*>();
  EXPECT_LE(static_cast<std::size_t>(cells.size()), mostVisible + 1);
}

// ---------------------------------------------------------------------------------------------
// Icons

TEST_F(OfferListTest, EveryFillingWithoutAStoredIconStartsADownloadOffTheMainThread) {
  // The icons could be fetched, so the empty list of fetched URLs below means that the downloads
  // wait in their queues and not that they failed.
  scriptIcons(0, 2);
  answer(0, page(0, 2));

  // Each appended offer reloads the table, so row 0 is filled twice and row 1 once.
  EXPECT_EQ(dispatch.labels(), (std::vector<std::string>{"Cell0", "Cell0", "Cell1"}));
  EXPECT_TRUE(loading.fetchedURLs().empty()) << "nothing is fetched before the queues run";
  EXPECT_TRUE(list->cachedItems().empty());
}

TEST_F(OfferListTest, AHandBackStoresTheIconUnderTheCellKeySetsItAndReloads) {
  scriptIcons(0, 3);
  answer(0, page(0, 1));
  // Fills row 0 a second time before its first download has run, which leaves two downloads
  // waiting for the same cell and key.
  table().reloadData();
  settle();
  ASSERT_EQ(dispatch.labels(), (std::vector<std::string>{"Cell0", "Cell0"}));

  {
    fakes::LogCapture log;
    // The first hand-back stores the icon and reloads, but the second was already queued and still
    // fetches. The reloads themselves find the stored icon, so the number of downloads stays at
    // two.
    dispatch.runAll();
    settle();
    // Both downloads hand back while the cell still shows row 0: each stores and reloads.
    EXPECT_EQ(linesStartingWith(log.texts(), kRowCountLine).size(), 2u);
  }
  EXPECT_EQ(loading.fetchedURLs(), (std::vector<std::string>{iconURL(0), iconURL(0)}));
  ASSERT_EQ(list->cachedItems().size(), 1u);
  ASSERT_EQ(list->cachedItems().count("Cell0"), 1u);
  EXPECT_EQ(list->cachedItems().at("Cell0"), iconOf(0));
  EXPECT_EQ(iconViewOf(cellAt(0))->image(), iconOf(0));
  EXPECT_EQ(dispatch.labels().size(), 2u) << "the reloads fill row 0 from the cache";

  // A refill sets the stored icon without a download.
  iconViewOf(cellAt(0))->setImage(Image());
  table().reloadData();
  settle();
  EXPECT_EQ(iconViewOf(cellAt(0))->image(), iconOf(0));
  EXPECT_EQ(dispatch.labels().size(), 2u);
  EXPECT_EQ(dispatch.pendingCount(), 0u);

  // A new page leaves the stored icon in place and fetches only the new rows'.
  dragEnd();
  // Offers 1 and 2 land in rows 1 and 2, so the row number and the icon's number agree in the loop
  // below.
  answer(1, page(1, 2));
  dispatch.runAll();
  settle();
  EXPECT_EQ(list->cachedItems().size(), 3u);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list->cachedItems().at("Cell" + std::to_string(row)), iconOf(row));
    EXPECT_EQ(iconViewOf(cellAt(row))->image(), iconOf(row));
  }
  const auto fetched = loading.fetchedURLs();
  // Still the two fetches from the beginning: neither the new page nor its reloads fetched row 0's
  // icon again.
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), iconURL(0)), 2);
}

TEST_F(OfferListTest, AHandBackWhoseCellNowShowsAnotherRowIsDropped) {
  scriptIcons(0, 10);
  answer(0, page(0, 10));
  // Rows 4 to 9 get their icons; the downloads of rows 0 to 3 come back to cells now elsewhere.
  scrollToRow(9);
  dispatch.runAll();
  settle();
  // Six of the ten rows fit on the screen. The cells of rows 0 to 3 had moved on before the
  // downloads ran, so those icons were fetched but not stored.
  ASSERT_EQ(list->cachedItems().count("Cell0"), 0u);
  ASSERT_EQ(list->cachedItems().size(), 6u);

  // Rows 0 to 3 start downloads again, then their cells move on to rows 6 to 9, whose icons are
  // stored.
  scrollToRow(0);
  auto pending = dispatch.pendingLabels();
  // Sorted because the order in which the table fills its cells is not what is tested.
  std::sort(pending.begin(), pending.end());
  ASSERT_EQ(pending, (std::vector<std::string>{"Cell0", "Cell1", "Cell2", "Cell3"}));
  TableViewCell* formerRow0 = cellAt(0);
  scrollToRow(9);
  const auto nowShown = table().indexPathForCell(*formerRow0);
  ASSERT_TRUE(nowShown.has_value());
  // Rows 4 and 5 are in view before and after the scroll, so a cell that gives up row 0 can turn
  // up only at one of the rows 6 to 9.
  ASSERT_GE(nowShown->row, 6);
  const auto fetchedBefore = loading.fetchedURLs().size();

  fakes::LogCapture log;
  dispatch.runAll();
  settle();
  EXPECT_TRUE(linesStartingWith(log.texts(), kRowCountLine).empty()) << "the table reloaded";
  // The four late downloads do fetch. What is dropped is their result, once the cell turns out to
  // show another row.
  EXPECT_EQ(loading.fetchedURLs().size(), fetchedBefore + 4);
  EXPECT_EQ(list->cachedItems().size(), 6u);
  EXPECT_EQ(list->cachedItems().count("Cell0"), 0u);
  // The cell keeps the icon of the row it shows now, which came from the icon cache.
  EXPECT_EQ(iconViewOf(formerRow0)->image(), iconOf(nowShown->row));
}

TEST_F(OfferListTest, WithoutAnIconNothingIsStoredNorReloadedAndTheRowTriesAgain) {
  struct Case {
    const char* name;
    const char* image;  // "app_image" as JSON
  };
  const Case cases[] = {
      {"the fetch fails", R"("http://127.0.0.1:9/icons/missing.png")"},
      {"not a picture", R"("http://127.0.0.1:9/icons/text.png")"},
      {"null", "null"},
      {"not a URL", R"("not a url")"},
      {"not http", R"("file:///etc/hostname")"},
      {"a number", "5"},
  };
  // The fetch succeeds here but the bytes cannot be decoded, which must count as no icon, just
  // like a failed fetch.
  loading.setContents("http://127.0.0.1:9/icons/text.png", "plain text, no picture");
  // Were it fetched, this one would be stored.
  loading.setContents("file:///etc/hostname", pngOf(Qt::red));
  std::vector<std::string> offers;
  for (const Case& c : cases) {
    offers.push_back(R"({"app_name":")" + std::string(c.name) + R"(","app_image":)" + c.image +
                     R"(,"app_credit_info":3,"app_download_status":"0"})");
  }
  answer(0, reply(offers));
  {
    fakes::LogCapture log;
    dispatch.runAll();
    settle();
    EXPECT_TRUE(linesStartingWith(log.texts(), kRowCountLine).empty()) << "the table reloaded";
  }
  EXPECT_TRUE(list->cachedItems().empty());
  auto fetched = loading.fetchedURLs();
  std::sort(fetched.begin(), fetched.end());
  // The six offers are appended one at a time and each reloads the table, so early rows fetch
  // repeatedly. What matters is which addresses were asked for: the two http ones, not the file
  // URL, the plain text, the null or the number.
  fetched.erase(std::unique(fetched.begin(), fetched.end()), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"http://127.0.0.1:9/icons/missing.png",
                                               "http://127.0.0.1:9/icons/text.png"}));
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.name);
    TableViewCell* cell = cellAt(row);
    ASSERT_NE(cell, nullptr);
    // A missing icon leaves the picture empty and nothing else: name, credits and tap response are
    // as for any other offer.
    EXPECT_TRUE(iconViewOf(cell)->image().isNull());
    EXPECT_EQ(cell->viewWithTag<Label>(2)->text(), c.name);
    EXPECT_EQ(cell->viewWithTag<Label>(3)->text(), "Download and Earn 3 Credits");
    EXPECT_TRUE(cell->isUserInteractionEnabled());
  }

  const std::size_t before = dispatch.labels().size();
  table().reloadData();
  settle();
  // A reload queues one download for each of the six rows, also for those whose entry is no usable
  // URL. The entry is judged later, when the queued work runs.
  EXPECT_EQ(dispatch.labels().size(), before + std::size(cases));
}

TEST_F(OfferListTest, AFailedIconClearsTheIconThatAReusedCellShowed) {
  scriptIcons(0, 6);  // row 6's icon cannot be fetched
  answer(0, page(0, 7));
  dispatch.runAll();
  settle();
  // The first screen holds rows 0 to 5. Row 6 has not been shown yet, so its failing fetch still
  // lies ahead.
  ASSERT_EQ(list->cachedItems().size(), 6u);
  TableViewCell* cell = cellAt(0);
  ASSERT_EQ(iconViewOf(cell)->image(), iconOf(0));

  // With seven rows, scrolling to the end moves row 0 out of view and row 6 in, so exactly this
  // cell changes its row.
  scrollToRow(6);
  ASSERT_EQ(table().indexPathForCell(*cell), (IndexPath{0, 6})) << "row 0's cell is reused";
  dispatch.runAll();
  settle();

  // The cell must not fall back to the picture it had before its new row's fetch failed.
  EXPECT_TRUE(iconViewOf(cell)->image().isNull()) << "row 6 shows row 0's icon";
  EXPECT_EQ(list->cachedItems().count("Cell6"), 0u);
}

TEST_F(OfferListTest, AReusedCellShowsNoOtherRowsIconWhileItsRowsIconLoads) {
  scriptIcons(0, 12);
  answer(0, page(0, 12));
  dispatch.runAll();  // the first screen's icons arrive
  settle();
  TableViewCell* cell = cellAt(0);
  ASSERT_EQ(iconViewOf(cell)->image(), iconOf(0));

  // A scroll reuses row 0's cell for a row whose icon is still on its way.
  scrollToRow(8);
  const auto shown = table().indexPathForCell(*cell);
  ASSERT_TRUE(shown && shown->row >= 6) << "row 0's cell is reused for a row not loaded yet";
  // The picture is cleared when the cell is filled and not when the download ends. Otherwise row
  // 0's icon would stand in another row for as long as the fetch takes.
  EXPECT_TRUE(iconViewOf(cell)->image().isNull()) << "the row shows row 0's icon";

  // Its own icon, when it comes.
  dispatch.runAll();
  settle();
  EXPECT_EQ(iconViewOf(cell)->image(), iconOf(shown->row));
}

TEST_F(OfferListTest, TwoOffersWithOneIconURLAreFetchedAndStoredApart) {
  scriptIcons(0, 1);
  // The second offer has the same image URL as the first but lies in row 1, so it gets the key
  // "Cell1".
  answer(0, reply({offer(0), R"({"app_name":"Twin","app_image":")" + iconURL(0) + R"("})"}));
  dispatch.runAll();
  settle();

  ASSERT_EQ(list->cachedItems().size(), 2u);
  EXPECT_EQ(list->cachedItems().at("Cell0"), iconOf(0));
  EXPECT_EQ(list->cachedItems().at("Cell1"), iconOf(0));
  // Each row fetched the icon for itself.
  const auto fetched = loading.fetchedURLs();
  // A lower bound, because row 0 is filled again when the second offer is appended, before its
  // icon is stored.
  EXPECT_GE(std::count(fetched.begin(), fetched.end(), iconURL(0)), 2);
  const auto labels = dispatch.labels();
  EXPECT_GE(std::count(labels.begin(), labels.end(), "Cell1"), 1);
}

// ---------------------------------------------------------------------------------------------
// The table's shape

TEST_F(OfferListTest, TheTableHasARowPerOfferAndLogsTheTitlesAtEachCount) {
  EXPECT_EQ(list->numberOfSectionsInTableView(table()), 1);
  EXPECT_EQ(list->tableViewNumberOfRowsInSection(table(), 0), 0);
  EXPECT_TRUE(table().visibleCells().empty());

  // Declared outside the block so that the lines remain after the capture has ended.
  std::vector<std::string> lines;
  {
    fakes::LogCapture log;
    answer(0, page(0, 5));
    dragEnd();
    answer(1, page(5, 5));
    dragEnd();
    answer(2, page(10, 5));
    lines = linesStartingWith(log.texts(), kRowCountLine);
  }
  EXPECT_EQ(list->tableViewNumberOfRowsInSection(table(), 0), 15);
  EXPECT_EQ(table().contentSize().height, 15 * kPhoneRowHeight);

  // The whole title array, once the table has asked at each count from 1 to 15.
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::vector<std::string> expected;
  std::string titles;
  for (int n = 0; n < 15; ++n) {
    // The expected text grows by one title per step: ["Offer 0"], then ["Offer 0","Offer 1"], up
    // to all fifteen.
    titles += (n == 0 ? "" : ",") + std::string("\"Offer ") + std::to_string(n) + "\"";
    expected.push_back(std::string(kRowCountLine) + "[" + titles + "]");
  }
  EXPECT_EQ(lines, expected);
}

// The interface file gives the table a flexible width and height; the loaded view keeps only the
// height flexible.
TEST_F(OfferListTest, TheTableFollowsItsViewInHeightOnly) {
  EXPECT_EQ(table().autoresizingMask(), platform::AutoresizingFlexibleHeight);

  const platform::Rect before = table().frame();
  platform::Rect grown = list->view()->frame();
  // Both sides grow by different amounts, so the comparison below shows that the 30 in height was
  // passed on and the 40 in width was not.
  grown.size.width += 40;
  grown.size.height += 30;
  list->view()->setFrame(grown);
  settle();

  EXPECT_EQ(table().frame(),
            (platform::Rect{before.origin, {before.size.width, before.size.height + 30}}));
}

// Not a test on the phone fixture, since each case needs a rig for its own device. A rig is built
// and destroyed within one turn of the loop.
TEST(OfferListDeviceTest, RowHeightsPicturesAndCellFilesFollowTheDevice) {
  struct Case {
    const char* device;
    double rowHeight;
    const char* tableBackground;
    int iconSide;  // tells the two cell files apart
  };
  const Case cases[] = {{"iphone", 80, "background.png", 60},
                        {"iphone-legacy", 80, "background.png", 60},
                        {"ipad", 110, "background_converted", 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    OfferListRig rig(c.device);
    rig.answer(0, page(0, 2));

    // The index path is section 0, row 1. Row 1 is used because its top edge lies one row height
    // down, so the frame below checks the height twice: as position and as size.
    EXPECT_EQ(rig.list->tableViewHeightForRowAtIndexPath(rig.table(), {0, 1}), c.rowHeight);
    TableViewCell* cell = rig.cellAt(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame(),
              (platform::Rect{{0, c.rowHeight}, {rig.table().frame().size.width, c.rowHeight}}));
    ASSERT_NE(OfferListRig::iconViewOf(cell), nullptr);
    EXPECT_EQ(OfferListRig::iconViewOf(cell)->width(), c.iconSide);
    const Image background = Image::named(c.tableBackground);
    ASSERT_FALSE(background.isNull());
    EXPECT_EQ(rig.table().backgroundColor().patternImage(), background);
    EXPECT_EQ(rig.list->view()->backgroundColor().patternImage(), background);
    // The cell's own background is the same picture on the pad too, unlike the table's.
    EXPECT_EQ(cell->backgroundColor().patternImage(), Image::named("background.png"));
  }
}

// ---------------------------------------------------------------------------------------------
// Taps

TEST_F(OfferListTest, ATapOpensTheOfferPageWithTheIdAndTheDeviceIdentifierReadAnew) {
  const std::string pages = settings.siteBaseURL + "/site/OfferDetailView/";
  const std::string identifier = fakes::kFakeDeviceIdentifier;
  struct Case {
    const char* name;
    const char* id;  // "app_id" as JSON
    std::optional<std::string> opened;
  };
  // The slash in the second id is encoded, so it does not add a path segment. The null id gives no
  // address, and that tap must open nothing.
  const Case cases[] = {
      {"the number 17", "17", pages + "17/" + identifier},
      {"a text that needs encoding", R"("a b/c")", pages + "a%20b%2Fc/" + identifier},
      {"null", "null", std::nullopt},
  };
  std::vector<std::string> offers;
  for (const Case& c : cases) {
    offers.push_back(R"({"app_id":)" + std::string(c.id) +
                     R"(,"app_name":"Offer","app_download_status":"0"})");
  }
  answer(0, reply(offers));

  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.name);
    // Addresses pile up over the rows, so each tap is judged by what it adds.
    const std::size_t before = urlOpener.opened().size();
    clickRow(row);
    if (c.opened) {
      ASSERT_EQ(urlOpener.opened().size(), before + 1);
      EXPECT_EQ(urlOpener.opened().back(), *c.opened);
    } else {
      EXPECT_EQ(urlOpener.opened().size(), before);
    }
  }
  // Three taps make three reads: the identifier is read even for the null id, where no page opens.
  EXPECT_EQ(deviceIdentifier.reads(), 3);
  EXPECT_TRUE(alerts.alerts().empty());

  const std::string otherDevice(40, 'f');
  // Changed while the list is alive. An identifier kept from an earlier tap would put the old one
  // into the address.
  deviceIdentifier.setIdentifier(otherDevice);
  clickRow(0);
  EXPECT_EQ(urlOpener.opened().back(), pages + "17/" + otherDevice);
  EXPECT_EQ(deviceIdentifier.reads(), 4);
}

TEST_F(OfferListTest, ATapWhileOfflineShowsTheAlertAndStillOpensThePage) {
  // The status changes after the list was built and shown, so the tap must look it up at that
  // moment.
  reachability.setStatus(settings.probeHost, platform::NetworkStatus::NotReachable);
  answer(0, page(17, 1));
  clickRow(0);

  // The alert informs but does not stop the tap: the page is opened as well.
  ASSERT_EQ(alerts.alerts().size(), 1u);
  EXPECT_EQ(alerts.alerts()[0].title, "Internet Failed");
  EXPECT_EQ(alerts.alerts()[0].message, "Please check your internet connectivity");
  EXPECT_EQ(alerts.alerts()[0].cancelButtonTitle, "Ok");
  EXPECT_EQ(urlOpener.opened(),
            std::vector<std::string>{settings.siteBaseURL + "/site/OfferDetailView/17/" +
                                     fakes::kFakeDeviceIdentifier});
}

// ---------------------------------------------------------------------------------------------
// Log lines

// The lines the list writes for each of its steps, in order, on a list whose user id is a whole
// number beyond 64 bits. The table's own row counts ("self.tblTitleArray -->") are left out: how
// often the table asks is the table's affair.
TEST_F(OfferListTest, EachStepLogsItsLinesInOrder) {
  // Too large for a signed 64-bit integer, so the log and the request must carry its digits
  // exactly and not a rounded number.
  const std::string userID = "12345678901234567890";
  const std::string body = reply({offer(17)});
  const std::string icon = iconURL(17);
  scriptIcons(17, 1);
  struct Row {
    const char* name;
    std::function<void()> action;
    std::vector<std::string> lines;
    std::vector<std::string> downloads;  // the queues of the icon downloads started
  };
  // The rows are steps of one story and must run in this order, as each acts on the state left by
  // the one before. The first replaces the rig's list, whose connection was number 0, so the new
  // list is answered at index 1. The drag then asks for start 5, because loading a view takes
  // nothing from the counter.
  const Row rows[] = {
      {"the first page request, as the view loads",
       [&] {
         list = makeList();
         list->setUserIDString(json::Value(*json::Number::wholeNumber(userID)));
         window->setRootViewController(list);
         settle();
       },
       {"userID -->" + userID, "startString 0",
        "parameter -->start=0&limit=5&user_id=" + userID + "&device_type=iOS"},
       {}},
      {"the reply, then a cell without a stored icon",
       [&] { answer(1, body); },
       {body, "dataArray -->" + body, "app_detailsDic -->1", "self.appOfferIDarray -->[17]",
        R"(app_download_statusArray -->["0"])", "self.tblImageArray -->[\"" + icon + "\"]",
        "self.tblDetailArray -->[170]", "imgStr " + icon, "app_download_statusString 0"},
       {"Cell0"}},
      {"the icon handed back, then the cell filled from the icon cache",
       [&] {
         dispatch.runAll();
         settle();
       },
       {"imgStr " + icon, R"(self.cachedItems {"Cell0":"<image 8x8>"})",
        "app_download_statusString 0"},
       {}},
      {"a drag end",
       [&] { dragEnd(); },
       {"startString 5", "parameter -->start=5&limit=5&user_id=" + userID + "&device_type=iOS"},
       {}},
      {"a tap",
       [&] { clickRow(0); },
       {"internet connection available", "self.appOfferIDarray -->[17]", "offerIDStr 17",
        "customUrlString " + settings.siteBaseURL + "/site/OfferDetailView/17/" +
            fakes::kFakeDeviceIdentifier},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The labels of all downloads so far are kept by the fake, so the ones started by this step
    // are those after this count.
    const std::size_t downloadsBefore = dispatch.labels().size();
    std::vector<std::string> lines;
    {
      fakes::LogCapture log;
      row.action();
      for (const std::string& text : log.texts()) {
        // Only a text's first line: the toolkit's own notes join the text before them.
        std::string line = text.substr(0, text.find('\n'));
        if (!line.starts_with(kRowCountLine)) lines.push_back(std::move(line));
      }
    }
    EXPECT_EQ(lines, row.lines);
    const auto labels = dispatch.labels();
    // Cuts out the queue names added during the step. An empty list means that the step started no
    // download.
    EXPECT_EQ(std::vector<std::string>(
                  labels.begin() + static_cast<std::ptrdiff_t>(downloadsBefore), labels.end()),
              row.downloads);
  }
}

// ---------------------------------------------------------------------------------------------
// Rotation, appearing, scrolling, memory

TEST_F(OfferListTest, OnlyUprightPortraitIsAllowed) {
  using platform::InterfaceOrientation;
  const std::pair<InterfaceOrientation, bool> cases[] = {
      {InterfaceOrientation::Portrait, true},
      {InterfaceOrientation::PortraitUpsideDown, false},
      {InterfaceOrientation::LandscapeLeft, false},
      {InterfaceOrientation::LandscapeRight, false}};
  for (const auto& [orientation, allowed] : cases) {
    // Names the failing case by the number of its orientation.
    SCOPED_TRACE(static_cast<int>(orientation));
    EXPECT_EQ(list->shouldAutorotateToInterfaceOrientation(orientation), allowed);
  }
}

TEST_F(OfferListTest, AppearingScrollingAndAMemoryWarningChangeNothing) {
  scriptIcons(0, 10);
  answer(0, page(0, 10));
  dispatch.runAll();
  settle();
  ASSERT_EQ(list->cachedItems().size(), 6u);
  // A copy taken before the callbacks, so the comparison afterwards covers keys and pictures
  // alike. A memory warning in particular must not empty the icon cache.
  const auto icons = list->cachedItems();
  // The removal of the first indicator is still waiting, so the count is compared with what it was
  // and not with zero.
  const std::size_t pending = scheduler.pendingCount();

  list->viewWillAppear(true);
  list->scrollViewWillBeginDragging(table());
  list->scrollViewDidScroll(table());
  list->didReceiveMemoryWarning();
  settle();

  EXPECT_EQ(list->offerArrays().count(), 10u);
  EXPECT_EQ(list->cachedItems(), icons);
  EXPECT_EQ(table().visibleCells().size(), 6u);
  EXPECT_EQ(indicators().size(), 1u);
  EXPECT_EQ(scheduler.pendingCount(), pending);
  EXPECT_EQ(dispatch.pendingCount(), 0u);

  // Scrolling by itself asks for no page.
  table().setContentOffset({0, 100});
  settle();
  EXPECT_EQ(loading.connectionRequests().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The activity indicator

TEST_F(OfferListTest, TheIndicatorSpinsLargeAndWhiteOverTheTableForTenSeconds) {
  const auto shown = indicators();
  ASSERT_EQ(shown.size(), 1u);
  // QPointer turns null when the widget is destroyed, so it can still be asked at the end of the
  // test, where a plain pointer would dangle.
  const QPointer<ActivityIndicatorView> indicator = shown.front();
  EXPECT_EQ(indicator->activityIndicatorViewStyle(),
            platform::ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_NEAR(indicator->center().x, table().center().x, 1.0);
  EXPECT_NEAR(indicator->center().y, table().center().y, 1.0);

  // The clock stands at 1.0 when the reply comes and at 9.9 after the next step, just short of the
  // ten seconds. The last 0.1 completes them.
  scheduler.advance(1.0);
  answer(0, page(0, 3));
  scheduler.advance(8.9);
  ASSERT_EQ(indicators().size(), 1u) << "the reply does not take it away";
  EXPECT_TRUE(indicator->isAnimating());

  scheduler.advance(0.1);
  EXPECT_TRUE(indicators().empty());
  // The indicator is off the view at once, but its widget is deleted later by the event loop,
  // which runs here.
  settle();
  EXPECT_TRUE(indicator.isNull()) << "a removed indicator is destroyed";
}

TEST_F(OfferListTest, IndicatorsOfOverlappingRequestsLeaveTenSecondsAfterEachCame) {
  // Lets the indicator of the request made at load run out first, so that it does not mix with the
  // two below.
  scheduler.advance(10.0);
  ASSERT_TRUE(indicators().empty());

  dragEnd();
  scheduler.advance(3.0);
  dragEnd();
  const auto shown = indicators();
  ASSERT_EQ(shown.size(), 2u);
  // Both stand in the same place, so on screen the later one covers the earlier.
  EXPECT_EQ(shown[0]->frame(), shown[1]->frame());

  // The first came at 10 and the second at 13. At 19.9 both are there, at 20 the first goes, at
  // 22.9 the second still spins, and at 23 it goes too.
  scheduler.advance(6.9);
  EXPECT_EQ(indicators().size(), 2u);
  scheduler.advance(0.1);
  // Comparing the pointer shows that the earlier indicator left. Each removal must take away its
  // own indicator and not simply any one on the view.
  EXPECT_EQ(indicators(), std::vector<ActivityIndicatorView*>{shown[1]});
  scheduler.advance(2.9);
  EXPECT_EQ(indicators().size(), 1u);
  scheduler.advance(0.1);
  EXPECT_TRUE(indicators().empty());
}

}  // namespace
}  // namespace pellora
