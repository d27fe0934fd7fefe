#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace pellora::platform {

/// The Facebook component's profile picture view: the picture of the user it is given, scaled
/// to fill it, or a placeholder silhouette while it has no user or no picture yet.
class FacebookProfilePictureView : public View {
  Q_OBJECT

 public:
  /// Fetches the picture of a user and answers once, on the main thread; nothing when there is
  /// none. Given by the component that makes the view.
  using PictureLoader = std::function<void(const std::string& profileID,
                                           std::function<void(std::optional<Image>)> done)>;

  explicit FacebookProfilePictureView(QWidget* parent = nullptr);
  ~FacebookProfilePictureView() override;

  void setPictureLoader(PictureLoader loader) { loader_ = std::move(loader); }

  /// Shows the placeholder at once, then the user's picture when it arrives; nothing shows
  /// the placeholder alone. A picture that arrives for an earlier user is dropped.
  void setProfileID(std::optional<std::string> profileID);
  [[nodiscard]] const std::optional<std::string>& profileID() const { return profileID_; }
  /// The picture shown; a null image while the placeholder shows.
  [[nodiscard]] const Image& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PictureLoader loader_;
  std::optional<std::string> profileID_;
  Image picture_;
  std::uint64_t generation_ = 0;
};

}  // namespace pellora::platform
