// pellora-browser: a browser for headless runs, started by xdg-open through BROWSER.
#include <cstdio>
#include <cstring>
#include <string>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QUrl>

#include "standin/browser/BrowserStandin.h"

namespace {

constexpr const char* kUsage =
    "usage: pellora-browser [--cancel] URL\n"
    "Follows URL (http only) through its redirects, answers the Pellora stand-in's consent\n"
    "page with Continue (--cancel, or PELLORA_BROWSER_CONSENT=cancel: with Cancel) and prints\n"
    "the text of the page it ends on. Exits 0 on reaching a page, 1 when none was reached.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  bool allow = true;
  const QByteArray consent = qgetenv("PELLORA_BROWSER_CONSENT");
  // An unset or empty variable leaves Continue chosen. The variable is read before the arguments,
  // and no argument sets allow back to true, so --cancel wins over "continue".
  if (consent == "cancel") {
    allow = false;
  } else if (!consent.isEmpty() && consent != "continue") {
    std::fprintf(stderr,
                 "pellora-browser: PELLORA_BROWSER_CONSENT is neither continue nor "
                 "cancel\n%s",
                 kUsage);
    return 2;
  }
  const char* address = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cancel") == 0) {
      allow = false;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (address == nullptr) {
      address = argv[i];
    } else {
      // A second address clears the first and stops the scan, so that two addresses end in the
      // usage error below just as none does.
      address = nullptr;
      break;
    }
  }
  if (address == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Declared before the browser, which keeps a reference to it, and so destroyed after it.
  QNetworkAccessManager network;
  // It visits the stand-ins and the client's listener on this machine only.
  network.setProxy(QNetworkProxy::NoProxy);
  pellora::standin::BrowserStandin browser(network, allow);
  // Failure is the default; only a reached page changes it.
  int exitCode = 1;
  // The address is taken as already percent-encoded, so "%20" in it stays as it is. The lambda
  // writes to exitCode by reference, which holds because main keeps that variable until it
  // returns.
  browser.visit(QUrl::fromEncoded(QByteArray(address)),
                [&exitCode](const pellora::standin::BrowserStandin::Outcome& outcome) {
                  // An HTTP error page such as a 404 is a reached page too: its text is printed
                  // and the exit code is 0.
                  if (outcome.reachedPage) {
                    std::fputs(outcome.text.c_str(), stdout);
                    exitCode = 0;
                  } else {
                    std::fprintf(stderr, "pellora-browser: %s\n", outcome.error.c_str());
                  }
                  QCoreApplication::quit();
                });
  QCoreApplication::exec();
  return exitCode;
}
