// The floor of the start-up benchmark: the least a Qt program does to start, ask the server
// one thing and show a window. It makes one blocking POST, shows a window the size of the
// phone's screen and right then sends a marker request, whose arrival the harness times.

#include <cstdio>

#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace {

QNetworkRequest formPost(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  QString base;
  QString markerPath = QStringLiteral("/bench/window-shown");
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
    if (arguments.at(i) == QStringLiteral("--service-base-url")) {
      base = arguments.at(i + 1);
    } else if (arguments.at(i) == QStringLiteral("--marker-path")) {
      markerPath = arguments.at(i + 1);
    }
  }
  const QUrl baseURL(base);
  if (!baseURL.isValid() || baseURL.scheme() != QStringLiteral("http")) {
    std::fputs(
        "usage: startup_floor --service-base-url http://127.0.0.1:PORT "
        "[--marker-path PATH]\n",
        stderr);
    return 2;
  }

  QNetworkAccessManager network;
  {
    QEventLoop wait;
    QNetworkReply* reply =
        network.post(formPost(QUrl(base + QStringLiteral("/index.php/Api/UserInfo/"))),
                     QByteArrayLiteral("user_device_id=floor&device_type=iOS"));
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    reply->deleteLater();
  }

  QWidget window;
  window.resize(320, 480);
  window.show();

  QNetworkReply* marker =
      network.post(formPost(QUrl(base + markerPath)), QByteArrayLiteral("shown=1"));
  QObject::connect(marker, &QNetworkReply::finished, &application, &QApplication::quit);
  return QApplication::exec();
}
