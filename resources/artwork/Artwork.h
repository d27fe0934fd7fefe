#pragma once
// The application's pictures, drawn with QPainter so that every pixel is our own.

#include <QImage>

namespace pellora::artwork {

/// The textured backdrop: a soft periodic shading with faint diagonal weave, seamless when
/// tiled in both directions (it is used as a pattern colour). 320x480 for the phone,
/// 768x1024 for the pad; any size whose sides are multiples of 16 tiles.
[[nodiscard]] QImage drawBackground(int width, int height);

/// A row background, stretched to the cell: light shading, a highlight on top and a thin
/// darker edge at the bottom, so consecutive rows read as separate stripes. `odd` picks the
/// slightly darker shade used for rows 1, 3, 5…
[[nodiscard]] QImage drawRowBackground(int width, int height, bool odd);

/// A blue coin with a star, on a transparent ground, `size` pixels square.
[[nodiscard]] QImage drawBlueCoin(int size);

/// A blue sign-in button face with a person glyph and the words "Sign in with Facebook";
/// the button itself carries no title. Transparent outside the rounded shape.
[[nodiscard]] QImage drawSignInButton(int width, int height);

}  // namespace pellora::artwork
