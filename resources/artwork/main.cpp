// Draws the application's pictures and writes them as PNG files into one folder.
//   pellora-artwork OUTPUT_DIR
#include <cstdio>
#include <functional>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QList>
#include <QSet>
#include <QString>

#include "Artwork.h"

namespace {

struct Picture {
  const char* fileName;
  std::function<QImage()> draw;
};

// An opaque picture of at most 256 colours is stored with an exact palette: the same pixels in a
// fraction of the bytes. Anything else is stored as drawn.
QImage compactForPng(const QImage& image) {
  if (image.hasAlphaChannel()) {
    return image;
  }
  QList<QRgb> palette;
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (!seen.contains(pixel)) {
        if (palette.size() == 256) {
          return image;
        }
        seen.insert(pixel);
        palette.append(pixel);
      }
    }
  }
  return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

}  // namespace

int main(int argc, char** argv) {
  // Text needs a font database, which needs a GUI application; no window is ever shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);

  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: pellora-artwork OUTPUT_DIR\n");
    return 2;
  }
  const QDir output(arguments.at(1));
  if (!output.exists() && !QDir().mkpath(output.path())) {
    std::fprintf(stderr, "pellora-artwork: cannot create %s\n", qPrintable(output.path()));
    return 1;
  }

  using namespace pellora::artwork;
  const std::vector<Picture> pictures{
      {"background.png", [] { return drawBackground(320, 480); }},
      {"background_converted.png", [] { return drawBackground(768, 1024); }},
      {"bg1.png", [] { return drawRowBackground(768, 110, true); }},
      {"bg2.png", [] { return drawRowBackground(768, 110, false); }},
      {"coin_blue.png", [] { return drawBlueCoin(64); }},
      {"facebook.png", [] { return drawSignInButton(392, 102); }},
  };

  int failures = 0;
  for (const Picture& picture : pictures) {
    const QString path = output.filePath(QString::fromLatin1(picture.fileName));
    QImageWriter writer(path, "png");
    writer.setQuality(0);  // Qt maps PNG quality 0 to the strongest zlib compression.
    if (!writer.write(compactForPng(picture.draw()))) {
      std::fprintf(stderr, "pellora-artwork: %s: %s\n", qPrintable(path),
                   qPrintable(writer.errorString()));
      ++failures;
    } else {
      std::fprintf(stderr, "pellora-artwork: wrote %s\n", qPrintable(path));
    }
  }
  return failures == 0 ? 0 : 1;
}
