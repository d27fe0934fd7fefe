#pragma once

#include <cstddef>
#include <vector>

#include <QPointer>

namespace pellora::platform {

class View;

/// The top-level views that one load of an interface file made. The caller takes them and owns
/// them from then on, or drops them: once this goes, each view not taken is destroyed when
/// control next returns to the event loop unless by then something holds it (a superview, or
/// a view controller whose view it has become). Outlets into views that may go this way should
/// be WeakViews, which then read as null.
class TopLevelViews {
 public:
  TopLevelViews() = default;
  explicit TopLevelViews(const std::vector<View*>& views);
  ~TopLevelViews();
  TopLevelViews(TopLevelViews&& other) noexcept;
  TopLevelViews& operator=(TopLevelViews&& other) noexcept;
  TopLevelViews(const TopLevelViews&) = delete;
  TopLevelViews& operator=(const TopLevelViews&) = delete;

  /// The views that still exist, in the file's order.
  [[nodiscard]] std::vector<View*> views() const;
  [[nodiscard]] bool empty() const { return views().empty(); }
  [[nodiscard]] std::size_t size() const { return views().size(); }
  /// Hands the views to the caller, who owns them from now on; this then holds none.
  [[nodiscard]] std::vector<View*> take();

 private:
  void drop();

  std::vector<QPointer<View>> views_;
};

}  // namespace pellora::platform
