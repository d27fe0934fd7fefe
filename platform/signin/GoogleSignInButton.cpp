/*
 * Paints a sign-in button by hand and makes sure that a tap leads to no more than one new sign-in.
 */
#include "GoogleSignInButton.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/signin/GoogleSignIn.h"

namespace pellora::platform {

GoogleSignInButton::GoogleSignInButton(QWidget* parent) : Button(parent) { resize(218, 46); }

GoogleSignInButton::~GoogleSignInButton() = default;

void GoogleSignInButton::sendActions() {
  GoogleSignIn* signIn = lifetime_.expired() ? nullptr : signIn_;
  // Taken before the actions run: if one of them calls authenticate, the count goes from, say, 3
  // to 4 and the button starts nothing itself. The lifetime is tested again afterwards because an
  // action may also destroy the sign-in object.
  const std::uint64_t before = signIn != nullptr ? signIn->attemptsStarted() : 0;
  Button::sendActions();
  // An action may have started the sign-in already; a second one would open a second page.
  if (signIn != nullptr && !lifetime_.expired() && signIn->attemptsStarted() == before) {
    signIn->authenticate();
  }
}

void GoogleSignInButton::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath outline;
  outline.addRoundedRect(face, 5, 5);
  painter.fillPath(outline, isHighlighted() ? QColor(232, 236, 242) : QColor(Qt::white));
  painter.setPen(QPen(QColor(198, 204, 214), 1));
  painter.drawPath(outline);

  // The mark: a ring in four colours, open at the right, with its bar.
  const double side = face.height() * 0.46;
  const QRectF ring(face.left() + face.height() * 0.3, face.center().y() - side / 2, side, side);
  const double pen = side * 0.2;
  // A pen straddles its path, so the path is inset by half the pen to keep the stroke inside ring.
  const QRectF arc = ring.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
  const struct {
    int start;
    int span;
    QColor colour;
  } quarters[] = {{45, 90, QColor(234, 67, 53)},
                  {135, 90, QColor(251, 188, 5)},
                  {225, 90, QColor(52, 168, 83)},
                  {315, 60, QColor(66, 133, 244)}};
  // Angles run counterclockwise from three o'clock, and drawArc takes sixteenths of a degree. The
  // last arc covers 315 to 375, that is 15, degrees, which leaves the gap from 15 to 45.
  for (const auto& quarter : quarters) {
    painter.setPen(QPen(quarter.colour, pen, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(arc, quarter.start * 16, quarter.span * 16);
  }
  painter.fillRect(QRectF(ring.center().x(), ring.center().y() - pen / 2, side / 2, pen),
                   QColor(66, 133, 244));

  QFont font = this->font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(84, 84, 84));
  // The text starts 0.25 of the height after the ring and is narrowed by 0.35, so it ends 0.1 of
  // the height before the right edge.
  const QRectF text(ring.right() + face.height() * 0.25, face.top(),
                    face.right() - ring.right() - face.height() * 0.35, face.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignHCenter,
                   QStringLiteral("Sign in with Google"));
}

}  // namespace pellora::platform
