/*
 * Loads interface files by name and checks what is built from them: views with their tags and
 * properties, outlets filled in the owner, and button actions sent back to it. An owner registers
 * its outlets and actions in its constructor, before the load, and the loader fills in those it
 * finds. A refused class, a wrong name or an unknown action shows up as a null result or a log
 * line, which tests capture from stderr around the call. The last tests turn to pictures: finding
 * them by name, decoding within a size limit, and decoding on several threads.
 */
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibOwner.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace pellora::platform {
namespace {

/// A view class from outside the platform, made by interface files once registered.
class TestBadge : public View {
 public:
  using View::View;
};

/// An owner of the loader fixture's outlets and actions that records what it was sent.
class FixtureOwner : public NibOwner {
 public:
  // Outlets are tied to the members themselves, which start as null, so a member still null after
  // a load was not connected. The action captures this, so an owner has to stay at its address
  // while views may send to it.
  FixtureOwner() {
    outlet("title", title);
    outlet("go", go);
    outlet("intruder", intruder);
    outlet("badge", badge);
    outlet("panel", wrongKind);  // a plain view cannot stand as a label
    action("goPressed", [this](View* sender) { senders.push_back(sender); });
  }
  Label* title = nullptr;
  Button* go = nullptr;
  View* intruder = nullptr;
  TestBadge* badge = nullptr;
  Label* wrongKind = nullptr;
  std::vector<View*> senders;
};

class BundleTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, because the class has to be known by the time a
  // file that names it is loaded.
  static void SetUpTestSuite() {
    Bundle::registerViewClass("TestBadge", [](QWidget* parent) { return new TestBadge(parent); });
  }

  /// Loads a file that must give exactly one top-level view, owned by the test.
  std::unique_ptr<View> loadOne(std::string_view name, NibOwner* owner) {
    // take() hands the views over as raw pointers, and the first goes into the unique_ptr. EXPECT
    // is used since ASSERT works only in functions that return void; the check for an empty list
    // then avoids reading a view that is not there.
    std::vector<View*> views = Bundle::loadNibNamed(name, owner).take();
    EXPECT_EQ(views.size(), 1u);
    return std::unique_ptr<View>(views.empty() ? nullptr : views.front());
  }

  /// Clicks the view where it lies in its shown window, as the pointer would.
  static void click(View& view) {
    // Mapped to window coordinates and sent to the window handle, so whatever lies above the view
    // can take the click. The view must already be shown, or there is no handle.
    QWidget* window = view.window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      view.mapTo(window, view.rect().center()));
  }
};

TEST_F(BundleTest, LoadingConnectsOutletsTagsAndPropertiesOfTheKnownClasses) {
  FixtureOwner owner;
  const std::unique_ptr<View> root = loadOne("LoaderFixture", &owner);
  ASSERT_TRUE(root);

  EXPECT_EQ(root->objectName(), QStringLiteral("root"));
  EXPECT_EQ(root->frame().size, (Size{200, 120}));
  ASSERT_NE(owner.title, nullptr);
  EXPECT_EQ(owner.title->tag(), 7) << "the dynamic property sets the tag";
  EXPECT_EQ(owner.title->text(), "<i>hi</i>");
  EXPECT_EQ(owner.title->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_EQ(owner.title->frame(), (Rect{{10, 5}, {180, 20}}));
  ASSERT_NE(owner.go, nullptr);
  EXPECT_EQ(owner.go->title(), "Go");
  // The same button is reached in two ways, by its outlet and by its tag.
  EXPECT_EQ(root->viewWithTag(8), owner.go);
  ASSERT_NE(owner.badge, nullptr) << "a registered class is made by name";
  EXPECT_EQ(owner.badge->tag(), 11);
  EXPECT_EQ(owner.wrongKind, nullptr);
  EXPECT_EQ(root->viewWithTag(12)->autoresizingMask(),
            unsigned{AutoresizingFlexibleWidth | AutoresizingFlexibleHeight});
}

TEST_F(BundleTest, ClassesOutsideTheTableAreRefusedWithTheirSubviewsAndLogged) {
  FixtureOwner owner;
  ::testing::internal::CaptureStderr();
  const std::unique_ptr<View> root = loadOne("LoaderFixture", &owner);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(root);

  EXPECT_EQ(owner.intruder, nullptr);
  // Searches the whole tree, so a button that was made but never connected to an outlet would be
  // found too.
  EXPECT_TRUE(root->findChildren<QPushButton*>().isEmpty());
  EXPECT_EQ(root->viewWithTag(9), nullptr) << "what a refused view holds is left out too";
  EXPECT_EQ(root->findChild<QWidget*>(QStringLiteral("evil")), nullptr)
      << "not made as the widget class it claims to extend";
  // The log has to name each refused class, which is how someone editing an interface file learns
  // why a view is absent.
  EXPECT_NE(log.find("QPushButton"), std::string::npos) << log;
  EXPECT_NE(log.find("Evil"), std::string::npos) << log;
}

TEST_F(BundleTest, ButtonsSendTheirActionToTheOwnerOnlyWhileItLives) {
  // Held by pointer so that the owner can be destroyed before its views at the end of the test.
  auto owner = std::make_unique<FixtureOwner>();
  const std::unique_ptr<View> root = loadOne("LoaderFixture", owner.get());
  ASSERT_TRUE(root && owner->go);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  Button* go = owner->go;
  auto* nowhere = root->findChild<Button*>(QStringLiteral("nowhere"));
  ASSERT_NE(nowhere, nullptr);

  // A caption laid over the button lets the click through, as text does.
  auto* caption = new Label();
  // The caption has the button's frame and is added after it, so it covers the button completely.
  caption->setFrame(go->frame());
  root->addSubview(caption);
  click(*go);
  ASSERT_EQ(owner->senders.size(), 1u);
  EXPECT_EQ(owner->senders.front(), go);

  ::testing::internal::CaptureStderr();
  click(*nowhere);
  // The file gives this button an action that the owner never registered: the click must be logged
  // and not just dropped.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("noSuchAction"), std::string::npos);

  // Set on the root and not on the button, so the setting has to hold for the views inside as
  // well.
  root->setUserInteractionEnabled(false);
  click(*go);
  EXPECT_EQ(owner->senders.size(), 1u) << "a view without interaction passes clicks by";
  root->setUserInteractionEnabled(true);

  owner.reset();
  // The button is still alive and clickable; only the receiver is gone.
  click(*go);  // reaches no destroyed owner
}

TEST_F(BundleTest, UnknownBrokenAndPathLikeNamesGiveNothingAndALogLine) {
  // Two of the names put a path in front of LoaderFixture, which is found by its plain name below,
  // so it is the path that makes them fail.
  const char* names[] = {"NoSuchFile", "BrokenFixture", "../interface/LoaderFixture",
                         "interface/LoaderFixture", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    FixtureOwner owner;
    ::testing::internal::CaptureStderr();
    const TopLevelViews views = Bundle::loadNibNamed(name, &owner);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(views.empty());
    // A failed load leaves the owner's outlets as they were.
    EXPECT_EQ(owner.title, nullptr);
    EXPECT_NE(log.find("interface file"), std::string::npos) << log;
  }
  EXPECT_TRUE(Bundle::hasNibNamed("LoaderFixture"));
  EXPECT_FALSE(Bundle::hasNibNamed("NoSuchFile"));
}

TEST_F(BundleTest, TheOfferCellFilesMakeOneReusableCellWithItsFourTaggedViews) {
  struct CellOwner : NibOwner {
    CellOwner() { outlet("myCustomcell", myCustomcell); }
    TableViewCell* myCustomcell = nullptr;
  };
  const std::pair<const char*, Size> files[] = {{"Customcell_iPhone", {320, 80}},
                                                {"Customcell_iPad", {768, 110}}};
  for (const auto& [name, size] : files) {
    SCOPED_TRACE(name);
    CellOwner owner;
    const std::unique_ptr<View> root = loadOne(name, &owner);
    ASSERT_NE(owner.myCustomcell, nullptr);
    // The cell is itself the top-level view, so the outlet points at what root owns and must not
    // be deleted separately.
    EXPECT_EQ(owner.myCustomcell, root.get());
    EXPECT_EQ(owner.myCustomcell->reuseIdentifier(), "cell");
    EXPECT_EQ(root->frame().size, size);
    auto* icon = root->viewWithTag<ImageView>(1);
    auto* coin = root->viewWithTag<ImageView>(4);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(coin, nullptr);
    EXPECT_NE(root->viewWithTag<Label>(2), nullptr);
    EXPECT_NE(root->viewWithTag<Label>(3), nullptr);
    // The icon starts without a picture, while the coin's picture comes with the file.
    EXPECT_TRUE(icon->image().isNull());
    EXPECT_FALSE(coin->image().isNull());
    EXPECT_EQ(icon->frame().size.width, icon->frame().size.height) << "a square icon";
    // The file's font, colour and alignment reach the name label.
    const Label* title = root->viewWithTag<Label>(2);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->textColor(), QColor(28, 42, 64));
    EXPECT_EQ(title->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  }
}

TEST_F(BundleTest, EveryScreenFileHasItsViewNamedView) {
  const std::pair<const char*, Size> files[] = {{"TipsTableClassViewController", {320, 460}},
                                                {"LoginViewController", {320, 460}},
                                                {"LoginViewController_iPad", {768, 1004}}};
  for (const auto& [name, size] : files) {
    SCOPED_TRACE(name);
    struct ScreenOwner : NibOwner {
      ScreenOwner() {
        outlet("view", view);
        // Registered for all three files but required only of the tips screen below, so an outlet
        // without a counterpart does not make a load fail.
        outlet("Tableview", table);
      }
      View* view = nullptr;
      TableView* table = nullptr;
    } owner;
    const std::unique_ptr<View> root = loadOne(name, &owner);
    EXPECT_EQ(owner.view, root.get());
    EXPECT_EQ(root->frame().size, size);
    // The string_view compares the text; == on two char pointers would compare addresses.
    if (std::string_view(name) == "TipsTableClassViewController") {
      ASSERT_NE(owner.table, nullptr);
      EXPECT_EQ(owner.table->frame(), root->bounds());
    }
  }
}

TEST_F(BundleTest, ImagesAreFoundWithOrWithoutTheirExtension) {
  const std::pair<const char*, bool> rows[] = {{"bg1", true},
                                               {"bg1.png", true},
                                               {"background_converted", true},
                                               {"coin_blue.png", true},
                                               {"no_such_picture", false},
                                               {"../images/bg1.png", false},
                                               {"", false}};
  for (const auto& [name, found] : rows) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    const Image image = Image::named(name);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(!image.isNull(), found);
    // Both directions in one check: a picture that is found logs nothing, and one that is not
    // found must log something.
    EXPECT_EQ(log.empty(), found) << log;
  }
  EXPECT_EQ(Image::named("bg1"), Image::named("bg1.png"));
  QImage picture(3, 2, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  // Encodes the picture in memory, so the decoding test needs no file.
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
  const std::optional<Image> decoded =
      Image::withData(std::string_view(png.constData(), size_t(png.size())));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), (Size{3, 2}));
  EXPECT_FALSE(Image::withData("not a picture").has_value());
  EXPECT_FALSE(Image::withData("").has_value());
}

TEST(ImageTest, PicturesAreDecodedNoLargerThanTheyAreShown) {
  // Gives a one-coloured picture as encoded bytes, copied into a string that outlives the buffer.
  const auto encoded = [](QSize size, const char* format) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, format));
    return std::string(bytes.constData(), size_t(bytes.size()));
  };
  // The longer side is cut to 512 and the other follows in proportion: 2048 x 1024 becomes 512 x
  // 256, and 600 x 2400 becomes 128 x 512. For 5000 x 1 the short side would come to 0.1, so it is
  // held at 1. Pictures already within the limit are not enlarged.
  const struct {
    const char* name;
    QSize size;
    const char* format;
    Size decoded;
  } rows[] = {
      {"small enough", {300, 200}, "PNG", {300, 200}},
      {"wide PNG", {2048, 1024}, "PNG", {512, 256}},
      {"tall JPEG", {600, 2400}, "JPEG", {128, 512}},
      {"BMP, which Qt scales only once decoded", {1024, 1024}, "BMP", {512, 512}},
      {"a line", {5000, 1}, "PNG", {512, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto image = Image::withData(encoded(row.size, row.format), 512);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), row.decoded);
    const QColor corner = image->qimage().pixelColor(0, 0);  // near enough, for JPEG
    // The colour shows that the picture was really decoded and not just given the right size.
    EXPECT_NEAR(corner.green(), QColor(Qt::darkGreen).green(), 8);
    EXPECT_LT(corner.red() + corner.blue(), 16);
  }

  // A header that claims more pixels than any picture may have is refused before decoding.
  QByteArray huge;
  QBuffer buffer(&huge);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) &&
              QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG"));
  // A PNG starts with 8 bytes of signature, then 4 of chunk length and 4 of type, so width and
  // height are the 8 bytes from 16 on. Hex 4e20 is 20000; the pixel data still belongs to an 8 x 8
  // picture.
  huge.replace(16, 8, QByteArray::fromHex("00004e2000004e20"));  // IHDR: 20000 x 20000
  quint32 crc = 0xFFFFFFFF;  // the chunk's CRC-32, over its type and data
  // 17 bytes from 12 on: the 4 of the type and the 13 of the IHDR data. The checksum follows at 12
  // + 17 = 29.
  for (const char c : huge.mid(12, 17)) {
    crc ^= static_cast<quint8>(c);
    // 0U - 1 has all bits set and 0U - 0 has none, so the polynomial is applied only when the
    // lowest bit is 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  // The CRC is stored inverted. Padding to 8 digits keeps leading zeros, so that exactly 4 bytes
  // are replaced.
  huge.replace(29, 4, QByteArray::fromHex(QByteArray::number(~crc, 16).rightJustified(8, '0')));
  QBuffer check(&huge);
  check.open(QIODevice::ReadOnly);
  // Proves that Qt accepts the changed header and reads the huge size from it. Without this, the
  // refusal below might only mean a damaged header.
  ASSERT_EQ(QImageReader(&check).size(), QSize(20000, 20000));
  EXPECT_FALSE(Image::withData(std::string_view(huge.constData(), size_t(huge.size())), 512));
}

TEST(ImageTest, TheSameBytesDecodedOnManyThreadsAtOnceGiveEachThreadThePicture) {
  const auto pngOf = [](QColor colour) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    return std::string(png.constData(), size_t(png.size()));
  };
  const std::string red = pngOf(Qt::red);
  const std::string blue = pngOf(Qt::blue);

  // Sized in advance, so no slot moves while threads write. Each thread writes its own slot and
  // only reads the shared bytes, so the test needs no lock.
  std::vector<std::optional<Image>> decoded(8);
  std::vector<std::thread> threads;
  for (auto& slot : decoded) {
    threads.emplace_back([&slot, &red] { slot = Image::withData(red); });
  }
  // All threads must be finished before the slots are read, and the checks then run on the test's
  // own thread.
  for (auto& thread : threads) thread.join();

  for (const auto& image : decoded) {
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->qimage().pixelColor(1, 1), QColor(Qt::red));
  }
  // Same size and format as the red picture, so a result mixed up with the earlier one would show
  // in the colour.
  const std::optional<Image> other = Image::withData(blue);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->qimage().pixelColor(1, 1), QColor(Qt::blue));
  // A truncated copy of good bytes is no picture, though its start matches one decoded before.
  EXPECT_FALSE(Image::withData(std::string_view(red).substr(0, red.size() / 2)).has_value());
}

}  // namespace
}  // namespace pellora::platform
