/*
 * Builds a login view from a button and a caption laid over it, and passes clicks on to the
 * handler the view was given. The view does not follow the session itself: its owner calls
 * showSignedIn() at each change, which sets the flag and the caption. The button's face is painted
 * on first use and then shared.
 */
#include "FacebookLoginView.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace pellora::platform {

namespace {

constexpr int kWidth = 218;
constexpr int kHeight = 46;

// The component's own button face: a rounded Facebook-blue bar, drawn once per process.
const Image& buttonFace() {
  static const Image face = [] {
    QImage image(kWidth * 2, kHeight * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    // Inset by 1 because the outline's pen is 2 wide and centred on the path; at the very edge
    // half of it would be cut off.
    bar.addRoundedRect(QRectF(1, 1, image.width() - 2, image.height() - 2), 10, 10);
    QLinearGradient shade(0, 0, 0, image.height());
    shade.setColorAt(0, QColor(92, 122, 186));
    shade.setColorAt(1, QColor(59, 89, 152));
    painter.fillPath(bar, shade);
    painter.setPen(QPen(QColor(41, 66, 120), 2));
    painter.drawPath(bar);
    painter.end();
    return Image(image);
  }();
  return face;
}

}  // namespace

FacebookLoginView::FacebookLoginView(QWidget* parent) : View(parent) {
  // Sized before the controls arrive: they are laid out for the size the view has then.
  resize(kWidth, kHeight);
  button_ = new Button(this);
  // Created after the button, because Qt stacks a later sibling on top.
  caption_ = new Label(this);
  button_->setObjectName(QStringLiteral("facebookLoginButton"));
  button_->setFrame({{0, 0}, {kWidth, kHeight}});
  button_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  button_->setBackgroundImageForState(buttonFace(), ControlState::Normal);
  // The handler is looked up at each click, so it can be set or replaced after construction;
  // without one a click does nothing.
  QObject::connect(button_, &Button::clicked, this, [this] {
    if (tapHandler_) tapHandler_(*this);
  });

  caption_->setObjectName(QStringLiteral("facebookLoginCaption"));
  caption_->setFrame({{0, 0}, {kWidth, kHeight}});
  caption_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  caption_->setAlignment(Qt::AlignHCenter);
  caption_->setTextColor(Qt::white);
  QFont font = caption_->font();
  font.setBold(true);
  caption_->setFont(font);
  showSignedIn(false);
}

FacebookLoginView::~FacebookLoginView() = default;

void FacebookLoginView::showSignedIn(bool signedIn) {
  signedIn_ = signedIn;
  caption_->setText(signedIn ? "Log out" : "Log in with Facebook");
}

}  // namespace pellora::platform
