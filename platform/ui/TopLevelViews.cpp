/*
 * Guarded pointers track the views of one load, so a view destroyed elsewhere reads as null and is
 * skipped. What take() has not handed over by destruction or move assignment goes to deferred
 * destruction through drop().
 */
#include "TopLevelViews.h"

#include <utility>

#include "View.h"

namespace pellora::platform {

TopLevelViews::TopLevelViews(const std::vector<View*>& views) {
  for (View* view : views) views_.emplace_back(view);
}

TopLevelViews::~TopLevelViews() { drop(); }

TopLevelViews::TopLevelViews(TopLevelViews&& other) noexcept
    : views_(std::exchange(other.views_, {})) {}

TopLevelViews& TopLevelViews::operator=(TopLevelViews&& other) noexcept {
  if (this != &other) {
    // Overwriting the list without this would leave its parentless views with nothing here to
    // destroy them.
    drop();
    views_ = std::exchange(other.views_, {});
  }
  return *this;
}

std::vector<View*> TopLevelViews::views() const {
  std::vector<View*> alive;
  for (const QPointer<View>& view : views_) {
    if (view) alive.push_back(view.data());
  }
  return alive;
}

std::vector<View*> TopLevelViews::take() {
  std::vector<View*> taken = views();
  views_.clear();
  return taken;
}

void TopLevelViews::drop() {
  for (View* view : take()) view->destroyLaterUnlessHeld();
}

}  // namespace pellora::platform
