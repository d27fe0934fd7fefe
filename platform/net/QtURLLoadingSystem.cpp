#include "QtURLLoadingSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <QStringConverter>
#include <QStringDecoder>

#include "platform/core/Log.h"
#include "platform/core/URL.h"
#include "platform/json/UTF8.h"
#include "platform/net/DelegateChannel.h"
#include "platform/net/FetchCoalescer.h"
#include "platform/net/OpenChannels.h"

namespace pellora::platform {

namespace {

/// Where the events of one load go. Called on the network thread; exactly one of finish or
/// failure ends a load, and an end that never came is reported as a failure by the destructor
/// of each kind of sink.
class LoadSink {
 public:
  virtual ~LoadSink() = default;
  virtual void response(URLResponse response) = 0;
  virtual void data(QByteArray bytes) = 0;
  virtual void finish() = 0;
  virtual void failure(URLError error) = 0;
};

const URLError kCancelled{"cancelled"};

/// How far Qt reads a body ahead of what has been handed on.
constexpr qint64 kReadAhead = 256 * 1024;

/// What a blocking load gives its caller: the latest response and the body that followed it.
struct BlockingResult {
  URLResponse response;
  std::string body;
};

/// Gathers the body for a caller that blocks on its future.
class BlockingSink final : public LoadSink {
 public:
  ~BlockingSink() override {
    if (!done_) promise_.set_value(std::nullopt);
  }
  [[nodiscard]] std::future<std::optional<BlockingResult>> future() {
    return promise_.get_future();
  }

  void response(URLResponse response) override {
    response_ = std::move(response);
    body_.clear();
  }
  void data(QByteArray bytes) override { body_.append(bytes.constData(), bytesSize(bytes)); }
  void finish() override { settle(BlockingResult{std::move(response_), std::move(body_)}); }
  void failure(URLError) override {
    std::string().swap(body_);  // nothing of a failed load is kept
    settle(std::nullopt);
  }

 private:
  static std::size_t bytesSize(const QByteArray& bytes) {
    return static_cast<std::size_t>(bytes.size());
  }
  void settle(std::optional<BlockingResult> result) {
    if (done_) return;
    done_ = true;
    promise_.set_value(std::move(result));
  }

  std::promise<std::optional<BlockingResult>> promise_;
  URLResponse response_;
  std::string body_;
  bool done_ = false;
};

/// Hands the events to a connection's delegate on the thread that made the connection.
class ConnectionSink final : public LoadSink {
 public:
  explicit ConnectionSink(std::shared_ptr<DelegateChannel> channel)
      : channel_(std::move(channel)) {}
  ~ConnectionSink() override { channel_->postFailure(kCancelled); }

  void response(URLResponse response) override { channel_->postResponse(std::move(response)); }
  void data(QByteArray bytes) override { channel_->postData(bytes.toStdString()); }
  void finish() override { channel_->postFinish(); }
  void failure(URLError error) override { channel_->postFailure(std::move(error)); }

 private:
  std::shared_ptr<DelegateChannel> channel_;  // ignores everything after the end
};

/// A request in Qt's terms, made on the calling thread and started on the network thread.
struct LoadOrder {
  QUrl url;
  QByteArray method;
  std::vector<std::pair<QByteArray, QByteArray>> headerFields;
  QByteArray body;
  LoadLimits limits = kServiceLoadLimits;
  bool mayBeCached = true;
  /// False: the load neither reads from the cache nor writes to it.
  bool usesCache = true;
  /// The connection that the load reports to; 0 for a blocking load.
  std::uint64_t connection = 0;
  /// How long a blocking load may take in all; 0 for a connection, which has no such bound.
  int deadline = 0;
};

struct Load {
  QNetworkReply* reply = nullptr;
  std::shared_ptr<LoadSink> sink;
  std::uint64_t connection = 0;
  bool responded = false;
  QUrl origin;  // the URL the request named: redirects are judged against it
  LoadLimits limits = kServiceLoadLimits;
  std::size_t received = 0;  // body bytes handed on
  bool blocking = false;
  QTimer* deadline = nullptr;  // a child of the reply
  /// Why the load was refused (a limit passed, a redirect refused, the deadline), if it was.
  std::string refusal;
};

/// A request body that Qt can read once. Qt's HTTP channel sends a request again, from its body,
/// when the connection closes before any reply byte: a body that cannot be read again makes such
/// a load fail instead (a POST is sent once). A redirect that Qt follows with the body (307,
/// 308) rereads it too; that is allowed, since a reply (the redirect) has come by then.
class SingleSendBody final : public QIODevice {
 public:
  explicit SingleSendBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(ReadOnly); }
  void attach(QNetworkReply* reply) { reply_ = reply; }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return bytes_.size() - position_ + QIODevice::bytesAvailable();
  }
  bool atEnd() const override { return position_ >= bytes_.size(); }
  bool reset() override {
    if (reply_ == nullptr ||
        !reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      return false;
    }
    position_ = 0;
    return true;
  }

 protected:
  qint64 readData(char* data, qint64 maximum) override {
    const qint64 count = std::min(maximum, bytes_.size() - position_);
    std::memcpy(data, bytes_.constData() + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 position_ = 0;
  QPointer<QNetworkReply> reply_;
};

/// The URL as Qt will load it, or nothing unless the text is a valid http or https URL.
std::optional<QUrl> loadableURL(std::string_view text) {
  const auto url = URL::withString(text);
  if (!url || !url->isHTTP()) return std::nullopt;
  QUrl parsed(QString::fromStdString(url->absoluteString()), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  return parsed;
}

bool sameFieldName(const QByteArray& a, const QByteArray& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// The request's header fields with each name once: Qt keeps only the last value of a name set
/// twice, so values of one name (in any case) are joined as HTTP allows.
std::vector<std::pair<QByteArray, QByteArray>> mergedHeaderFields(const URLRequest& request) {
  std::vector<std::pair<QByteArray, QByteArray>> fields;
  for (const auto& [name, value] : request.headerFields) {
    const QByteArray qName = QByteArray::fromStdString(name);
    const QByteArray qValue = QByteArray::fromStdString(value);
    const auto same = std::find_if(fields.begin(), fields.end(), [&qName](const auto& field) {
      return sameFieldName(field.first, qName);
    });
    if (same == fields.end()) {
      fields.emplace_back(qName, qValue);
    } else {
      same->second += ", " + qValue;
    }
  }
  return fields;
}

std::optional<LoadOrder> orderFor(const URLRequest& request) {
  auto url = loadableURL(request.url);
  if (!url) return std::nullopt;
  LoadOrder order;
  order.url = std::move(*url);
  order.method = QByteArray::fromStdString(request.method);
  if (order.method.isEmpty()) order.method = "GET";
  order.headerFields = mergedHeaderFields(request);
  order.body = QByteArray::fromStdString(request.body);
  order.limits = request.limits;
  return order;
}

/// Sends the request. A GET or HEAD without a body goes as Qt sends it (Qt may send it again on a
/// fresh connection, which is harmless for them); every other request goes with a body that can
/// be sent once.
QNetworkReply* send(QNetworkAccessManager& manager, QNetworkRequest request,
                    const LoadOrder& order) {
  // The named operations keep Qt's caching rules for each method; a custom verb is never cached.
  if (order.method == "GET" && order.body.isEmpty()) return manager.get(request);
  if (order.method == "HEAD" && order.body.isEmpty()) return manager.head(request);
  if (order.method == "DELETE" && order.body.isEmpty()) return manager.deleteResource(request);
  // Streamed from the device as it is, rather than copied into a buffer that Qt could resend.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  request.setHeader(QNetworkRequest::ContentLengthHeader, order.body.size());
  auto* body = new SingleSendBody(order.body);
  QNetworkReply* reply = nullptr;
  if (order.method == "POST") {
    reply = manager.post(request, body);
  } else if (order.method == "PUT") {
    reply = manager.put(request, body);
  } else {
    reply = manager.sendCustomRequest(request, order.method, body);
  }
  body->setParent(reply);
  body->attach(reply);
  return reply;
}

/// The URL as log lines and error descriptions show it: without user information.
std::string shownURL(const QUrl& url) {
  return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toStdString();
}

/// The port of url, with the scheme's own when it names none.
int portOf(const QUrl& url) {
  return url.port(url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                          : 80);
}

/// Whether a load that began at origin and is now at current may go on to target.
bool redirectAllowed(RedirectPolicy policy, const QUrl& origin, const QUrl& current,
                     const QUrl& target) {
  const QString scheme = target.scheme().toLower();
  switch (policy) {
    case RedirectPolicy::SameOrigin:
      return scheme == origin.scheme().toLower() &&
             target.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
             portOf(target) == portOf(origin);
    case RedirectPolicy::AnyHTTP:
      if (scheme == QStringLiteral("https")) return !target.host().isEmpty();
      return scheme == QStringLiteral("http") && !target.host().isEmpty() &&
             current.scheme().toLower() != QStringLiteral("https");
  }
  return false;
}

/// What a failed load says of its failure, without the user information of any URL in it (Qt's
/// descriptions name URLs).
std::string failureDescription(const QNetworkReply& reply) {
  if (reply.error() == QNetworkReply::ContentReSendError) {
    return "the connection to " + shownURL(reply.url()) + " closed before any reply";
  }
  return withoutURLUserInfo(reply.errorString().toStdString());
}

/// Whether the load failed rather than gave a reply: no HTTP status came, or the transfer broke
/// (refused, closed early, timed out, aborted, TLS refused, redirect refused). An HTTP error
/// status is a reply like any other.
bool failedWithoutReply(const QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return true;
  const QNetworkReply::NetworkError error = reply.error();
  return (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError) ||
         error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

URLResponse responseOf(const QNetworkReply& reply) {
  URLResponse response;
  response.url = reply.url().toString(QUrl::FullyEncoded).toStdString();
  response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  for (const auto& [name, value] : reply.rawHeaderPairs()) {
    response.headerFields.emplace_back(name.toStdString(), value.toStdString());
  }
  return response;
}

/// The value of the response's Content-Type charset parameter, or an empty text.
QByteArray declaredCharset(const URLResponse& response) {
  for (const auto& [name, value] : response.headerFields) {
    if (!sameFieldName(QByteArray::fromStdString(name), "Content-Type")) continue;
    for (const QByteArray& parameter : QByteArray::fromStdString(value).split(';')) {
      const QByteArray trimmed = parameter.trimmed();
      if (trimmed.toLower().startsWith("charset=")) {
        QByteArray charset = trimmed.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
          charset = charset.mid(1, charset.size() - 2);
        }
        return charset;
      }
    }
  }
  return {};
}

/// The body as UTF-8 text by the declared charset, else its byte-order mark, else as UTF-8.
std::optional<std::string> decodedText(const BlockingResult& result) {
  const QByteArray bytes = QByteArray::fromStdString(result.body);
  std::optional<QStringConverter::Encoding> encoding;
  if (const QByteArray charset = declaredCharset(result.response); !charset.isEmpty()) {
    encoding = QStringConverter::encodingForName(charset.constData());
    if (!encoding) return std::nullopt;
  } else {
    encoding = QStringConverter::encodingForData(bytes);
  }
  if (!encoding || *encoding == QStringConverter::Utf8) {
    // UTF-8 is taken as it is, once its bytes are known to be well formed (a BOM goes).
    std::string_view text = result.body;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!json::isValidUTF8(text)) return std::nullopt;
    return std::string(text);
  }
  QStringDecoder decoder(*encoding);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text.toStdString();
}

}  // namespace

/// Cancels loads of connections; outlives the system's network thread, so a connection may be
/// cancelled whenever, also after the system has shut down.
class LoadCanceller {
 public:
  explicit LoadCanceller(std::function<void(std::uint64_t)> cancel) : cancel_(std::move(cancel)) {}
  void cancel(std::uint64_t connection) {
    const std::scoped_lock lock(mutex_);
    if (cancel_) cancel_(connection);
  }
  void disable() {
    const std::scoped_lock lock(mutex_);
    cancel_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::function<void(std::uint64_t)> cancel_;
};

namespace {

/// A connection of this system: cancelling it ends its channel at once, on the calling thread,
/// and aborts its load on the network thread.
class QtURLConnection final : public URLConnection {
 public:
  QtURLConnection(std::uint64_t identifier, std::shared_ptr<LoadCanceller> canceller)
      : URLConnection(identifier), canceller_(std::move(canceller)) {}

  void attach(std::weak_ptr<DelegateChannel> channel) { channel_ = std::move(channel); }

  void cancel() override {
    if (const auto channel = channel_.lock()) channel->close();
    canceller_->cancel(identifier());
  }

 private:
  std::weak_ptr<DelegateChannel> channel_;
  std::shared_ptr<LoadCanceller> canceller_;
};

}  // namespace

struct QtURLLoadingSystem::Impl {
  Impl(const QString& directory, std::chrono::milliseconds timeout,
       std::chrono::milliseconds deadline)
      : cacheDirectory(directory),
        transferTimeout(static_cast<int>(timeout.count())),
        blockingDeadline(static_cast<int>(deadline.count())) {}

  /// Queues task for the network thread and takes it; after shutdown, leaves it with the caller
  /// and answers false.
  bool post(std::function<void()>& task);
  /// Starts a load and blocks until its body or its failure.
  std::optional<BlockingResult> loadBlocking(LoadOrder order);

  // Network thread.
  void startOnNetworkThread();
  void installCacheOnNetworkThread(qint64 memoryCapacity, qint64 diskCapacity);
  void start(const LoadOrder& order, std::shared_ptr<LoadSink> sink);
  /// Runs action on the load while it is in the table, holding it meanwhile.
  void withLoad(Load* raw, const std::function<void(Load&)>& action);
  /// Ends the load as a failure with reason; the first reason wins.
  void refuse(Load& load, std::string reason);
  void refuseAsTooLarge(Load& load);
  void checkDeclaredLength(Load& load);
  void redirected(Load& load, const QUrl& target);
  void deliverAvailable(Load& load);
  void finished(Load* load);
  void cancelOnNetworkThread(std::uint64_t connection);
  void stopOnNetworkThread();

  const QString cacheDirectory;
  const int transferTimeout;
  const int blockingDeadline;

  QThread thread;
  QObject* context = nullptr;  // lives on the network thread: the target of every posted task

  // Network thread only.
  QNetworkAccessManager* manager = nullptr;
  std::unordered_map<Load*, std::shared_ptr<Load>> loads;

  std::mutex mutex;  // guards the two below
  bool running = false;
  SharedURLCache* cache = nullptr;  // owned by the manager

  std::atomic<std::uint64_t> nextIdentifier{1};
  FetchCoalescer fetches;
  std::shared_ptr<LoadCanceller> canceller;
  std::shared_ptr<OpenChannels> openChannels = std::make_shared<OpenChannels>();
  /// Held through a shutdown, so that one that comes meanwhile waits until it is done.
  std::mutex shutdownMutex;
};

bool QtURLLoadingSystem::Impl::post(std::function<void()>& task) {
  const std::scoped_lock lock(mutex);
  if (!running) return false;
  // Posted under the lock: every accepted task is queued before shutdown's own task, so the
  // loads it starts are among those that shutdown aborts.
  QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
  return true;
}

std::optional<BlockingResult> QtURLLoadingSystem::Impl::loadBlocking(LoadOrder order) {
  order.deadline = blockingDeadline;
  auto sink = std::make_shared<BlockingSink>();
  auto result = sink->future();
  // The task holds the only reference to the sink: a task that never runs still settles it.
  std::function<void()> task = [this, order = std::move(order), sink = std::move(sink)]() mutable {
    start(order, std::move(sink));
  };
  if (!post(task)) return std::nullopt;
  // A plain wait on a future: no event loop runs on this thread meanwhile.
  return result.get();
}

void QtURLLoadingSystem::Impl::startOnNetworkThread() {
  manager = new QNetworkAccessManager(context);
}

void QtURLLoadingSystem::Impl::installCacheOnNetworkThread(qint64 memoryCapacity,
                                                           qint64 diskCapacity) {
  if (cacheDirectory.isEmpty() && diskCapacity > 0) {
    logLine(
        "URL cache: there is no cache location (neither XDG_CACHE_HOME nor HOME is set), so "
        "responses are cached in memory only");
  }
  auto* shared = new SharedURLCache(cacheDirectory, memoryCapacity, diskCapacity);
  {
    const std::scoped_lock lock(mutex);
    cache = shared;
  }
  manager->setCache(shared);  // the manager owns it from here, and deletes the one before
}

void QtURLLoadingSystem::Impl::start(const LoadOrder& order, std::shared_ptr<LoadSink> sink) {
  QNetworkRequest request(order.url);
  for (const auto& [name, value] : order.headerFields) request.setRawHeader(name, value);
  request.setTransferTimeout(transferTimeout);
  // Every redirect is put to the load's policy before Qt follows it.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  if (!order.mayBeCached || !order.usesCache) {
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  }
  if (!order.usesCache) {
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
  }

  auto load = std::make_shared<Load>();
  load->sink = std::move(sink);
  load->connection = order.connection;
  load->origin = order.url;
  load->limits = order.limits;
  load->blocking = order.connection == 0;
  load->reply = send(*manager, request, order);
  // Qt reads ahead of the body handed on by at most this much.
  load->reply->setReadBufferSize(kReadAhead);
  Load* raw = load.get();
  loads.emplace(raw, std::move(load));
  QObject::connect(raw->reply, &QNetworkReply::metaDataChanged, context, [this, raw] {
    withLoad(raw, [this](Load& held) { checkDeclaredLength(held); });
  });
  QObject::connect(raw->reply, &QNetworkReply::readyRead, context,
                   [this, raw] { withLoad(raw, [this](Load& held) { deliverAvailable(held); }); });
  QObject::connect(raw->reply, &QNetworkReply::redirected, context,
                   [this, raw](const QUrl& target) {
                     withLoad(raw, [this, &target](Load& held) { redirected(held, target); });
                   });
  QObject::connect(raw->reply, &QNetworkReply::finished, context, [this, raw] { finished(raw); });
  if (order.deadline > 0) {
    raw->deadline = new QTimer(raw->reply);
    raw->deadline->setSingleShot(true);
    QObject::connect(raw->deadline, &QTimer::timeout, context,
                     [this, raw, seconds = order.deadline / 1000.0] {
                       withLoad(raw, [this, seconds](Load& held) {
                         refuse(held, "no whole reply from " + shownURL(held.origin) + " within " +
                                          QString::number(seconds).toStdString() + " s");
                       });
                     });
    raw->deadline->start(order.deadline);
  }
}

void QtURLLoadingSystem::Impl::withLoad(Load* raw, const std::function<void(Load&)>& action) {
  const auto found = loads.find(raw);
  if (found == loads.end()) return;
  // Held for the action: refusing a load ends it, which takes it out of the table.
  const std::shared_ptr<Load> held = found->second;
  action(*held);
}

void QtURLLoadingSystem::Impl::refuse(Load& load, std::string reason) {
  if (!load.refusal.empty()) return;
  load.refusal = std::move(reason);
  // Ends the load at once: Qt reports it finished from inside abort().
  load.reply->abort();
}

void QtURLLoadingSystem::Impl::checkDeclaredLength(Load& load) {
  const QVariant declared = load.reply->header(QNetworkRequest::ContentLengthHeader);
  if (!declared.isValid()) return;
  if (declared.toULongLong() > load.limits.maximumBodySize) refuseAsTooLarge(load);
}

void QtURLLoadingSystem::Impl::refuseAsTooLarge(Load& load) {
  refuse(load, "the reply from " + shownURL(load.origin) + " exceeded " +
                   std::to_string(load.limits.maximumBodySize) + " bytes");
}

void QtURLLoadingSystem::Impl::redirected(Load& load, const QUrl& target) {
  if (!redirectAllowed(load.limits.redirectPolicy, load.origin, load.reply->url(), target)) {
    refuse(load, "the reply from " + shownURL(load.origin) + " redirected to " + shownURL(target) +
                     ", which is not followed");
    return;
  }
  Q_EMIT load.reply->redirectAllowed();
}

void QtURLLoadingSystem::Impl::deliverAvailable(Load& load) {
  if (!load.refusal.empty()) return;
  if (!load.responded) {
    load.responded = true;
    load.sink->response(responseOf(*load.reply));
  }
  QByteArray bytes = load.reply->readAll();
  if (bytes.isEmpty()) return;
  const auto size = static_cast<std::size_t>(bytes.size());
  if (size > load.limits.maximumBodySize - load.received) {
    refuseAsTooLarge(load);
    return;
  }
  load.received += size;
  load.sink->data(std::move(bytes));
}

void QtURLLoadingSystem::Impl::finished(Load* raw) {
  const auto found = loads.find(raw);
  if (found == loads.end()) return;
  const std::shared_ptr<Load> load = std::move(found->second);
  loads.erase(found);
  QNetworkReply& reply = *load->reply;
  QObject::disconnect(&reply, nullptr, context, nullptr);
  if (load->deadline != nullptr) load->deadline->stop();
  reply.deleteLater();

  const bool failed = failedWithoutReply(reply);
  // Whatever came after a status is handed on, also ahead of a failure.
  if (load->refusal.empty() &&
      reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    deliverAvailable(*load);
  }
  if (!load->refusal.empty()) {
    // A blocking caller hears only that nothing came: the reason goes to the log.
    if (load->blocking) logLine("URL loading: " + load->refusal);
    load->sink->failure(URLError{load->refusal});
  } else if (failed) {
    load->sink->failure(URLError{failureDescription(reply)});
  } else {
    load->sink->finish();
  }
}

void QtURLLoadingSystem::Impl::cancelOnNetworkThread(std::uint64_t connection) {
  const auto found = std::find_if(loads.begin(), loads.end(), [connection](const auto& entry) {
    return entry.second->connection == connection;
  });
  if (found == loads.end()) return;
  const std::shared_ptr<Load> load = std::move(found->second);
  loads.erase(found);
  QObject::disconnect(load->reply, nullptr, context, nullptr);
  load->reply->abort();
  load->reply->deleteLater();
  // The channel was closed by the canceller: this failure reaches no delegate.
  load->sink->failure(kCancelled);
}

void QtURLLoadingSystem::Impl::stopOnNetworkThread() {
  auto aborted = std::move(loads);
  loads.clear();
  for (auto& [raw, load] : aborted) {
    QObject::disconnect(raw->reply, nullptr, context, nullptr);
    raw->reply->abort();
    raw->sink->failure(kCancelled);
  }
  {
    const std::scoped_lock lock(mutex);
    cache = nullptr;
  }
  delete manager;  // with the cache and the replies
  manager = nullptr;
}

QtURLLoadingSystem::QtURLLoadingSystem(const QString& cacheDirectory,
                                       std::chrono::milliseconds transferTimeout,
                                       std::chrono::milliseconds blockingDeadline)
    : impl_(std::make_unique<Impl>(cacheDirectory, transferTimeout, blockingDeadline)) {
  Impl& impl = *impl_;
  impl.thread.setObjectName(QStringLiteral("Pellora network"));
  impl.context = new QObject;
  impl.context->moveToThread(&impl.thread);
  QObject::connect(&impl.thread, &QThread::finished, impl.context, &QObject::deleteLater);
  impl.thread.start();
  QMetaObject::invokeMethod(
      impl.context, [&impl] { impl.startOnNetworkThread(); }, Qt::BlockingQueuedConnection);
  impl.canceller = std::make_shared<LoadCanceller>([&impl](std::uint64_t connection) {
    std::function<void()> task = [&impl, connection] { impl.cancelOnNetworkThread(connection); };
    (void)impl.post(task);
  });
  const std::scoped_lock lock(impl.mutex);
  impl.running = true;
}

QtURLLoadingSystem::~QtURLLoadingSystem() { shutdown(); }

std::optional<std::string> QtURLLoadingSystem::sendSynchronousRequest(const URLRequest& request) {
  auto order = orderFor(request);
  if (!order) return std::nullopt;
  auto result = impl_->loadBlocking(std::move(*order));
  if (!result) return std::nullopt;
  return std::move(result->body);
}

std::shared_ptr<URLConnection> QtURLLoadingSystem::connectionWithRequest(
    const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate) {
  auto order = orderFor(request);
  if (!order) return nullptr;
  {
    const std::scoped_lock lock(impl_->mutex);
    if (!impl_->running) return nullptr;
  }
  auto connection = std::make_shared<QtURLConnection>(impl_->nextIdentifier++, impl_->canceller);
  order->connection = connection->identifier();
  if (delegate) order->mayBeCached = delegate->connectionWillCacheResponse(*connection);
  auto channel = DelegateChannel::create(connection, std::move(delegate), impl_->openChannels);
  connection->attach(channel);
  std::function<void()> task = [impl = impl_.get(), order = std::move(*order),
                                sink = std::make_shared<ConnectionSink>(channel)]() mutable {
    impl->start(order, std::move(sink));
  };
  if (!impl_->post(task)) {
    // Shut down in between: no connection, so no callback either.
    channel->close();
    return nullptr;
  }
  return connection;
}

std::optional<std::string> QtURLLoadingSystem::contentsOfURL(std::string_view url,
                                                             LoadLimits limits) {
  auto parsed = loadableURL(url);
  if (!parsed) return std::nullopt;
  // Fetches share a load only when they also share its limits.
  const std::string key = parsed->toString(QUrl::FullyEncoded).toStdString() + " " +
                          std::to_string(limits.maximumBodySize) + " " +
                          std::to_string(static_cast<int>(limits.redirectPolicy));
  return impl_->fetches.fetch(key, [this, &parsed, limits]() -> std::optional<std::string> {
    LoadOrder order;
    order.url = *parsed;
    order.method = "GET";
    order.limits = limits;
    auto result = impl_->loadBlocking(std::move(order));
    if (!result) return std::nullopt;
    return std::move(result->body);
  });
}

std::optional<std::string> QtURLLoadingSystem::stringWithContentsOfURL(std::string_view url,
                                                                       LoadLimits limits) {
  auto parsed = loadableURL(url);
  if (!parsed) return std::nullopt;
  LoadOrder order;
  order.url = std::move(*parsed);
  order.method = "GET";
  order.limits = limits;
  order.usesCache = false;
  const auto result = impl_->loadBlocking(std::move(order));
  if (!result) return std::nullopt;
  return decodedText(*result);
}

void QtURLLoadingSystem::installSharedURLCache(std::int64_t memoryCapacity,
                                               std::int64_t diskCapacity) {
  Impl& impl = *impl_;
  std::function<void()> task = [&impl, memoryCapacity, diskCapacity] {
    impl.installCacheOnNetworkThread(memoryCapacity, diskCapacity);
  };
  {
    const std::scoped_lock lock(impl.mutex);
    if (!impl.running) return;
  }
  // Waits until the cache is in place, so the very next load is stored there. Not under the
  // lock: the network thread takes it to publish the cache.
  QMetaObject::invokeMethod(impl.context, std::move(task), Qt::BlockingQueuedConnection);
}

void QtURLLoadingSystem::removeAllCachedResponses() {
  // Under the lock, so that shutdown cannot take the cache away meanwhile.
  const std::scoped_lock lock(impl_->mutex);
  if (impl_->cache != nullptr) impl_->cache->clear();
}

void QtURLLoadingSystem::shutdown() {
  Impl& impl = *impl_;
  {
    const std::scoped_lock stopping(impl.shutdownMutex);
    if (impl.canceller) impl.canceller->disable();
    bool wasRunning = false;
    {
      const std::scoped_lock lock(impl.mutex);
      wasRunning = impl.running;
      impl.running = false;
    }
    if (wasRunning) {
      QMetaObject::invokeMethod(
          impl.context, [&impl] { impl.stopOnNetworkThread(); }, Qt::BlockingQueuedConnection);
      impl.thread.quit();
      impl.thread.wait();
      impl.context = nullptr;  // deleted as the thread finished
    }
  }
  // The connections of this thread hear of their end now: its event loop may no longer run
  // (the application shuts down after its loop has ended), and their delegates are let go here.
  for (const auto& channel : impl.openChannels->takeThoseOfThisThread()) channel->drain();
}

}  // namespace pellora::platform
