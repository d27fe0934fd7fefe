#pragma once

#include <QString>

#include "Image.h"
#include "View.h"

namespace pellora::platform {

/// A view that shows its image scaled to fill its bounds; nothing but its background when it
/// has none. It lets touches through to what lies beneath unless interaction is turned on.
class ImageView : public View {
  Q_OBJECT
  /// Set from interface files: the name of a picture of the bundle ("coin_blue.png").
  Q_PROPERTY(QString imageName READ imageName WRITE setImageName)

 public:
  explicit ImageView(QWidget* parent = nullptr);
  explicit ImageView(Image image, QWidget* parent = nullptr);
  ~ImageView() override;

  [[nodiscard]] const Image& image() const { return image_; }
  /// A null image clears the view.
  void setImage(const Image& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QString imageName() const { return imageName_; }
  void setImageName(const QString& name);

  Image image_;
  QString imageName_;
};

}  // namespace pellora::platform
