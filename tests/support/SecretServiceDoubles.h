#pragma once
// Secret services for the keyring's harder cases, on the session bus of a keyring session
// (support/keyring-session): one that never answers, and the private keyring locked.

#include <mutex>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariant>

namespace pellora::platform::testing {

/// Owns the secret service's name and answers nothing until released; from then on it answers
/// every call, those it held included, with an error.
class SilentSecretService : public QDBusVirtualObject {
 public:
  SilentSecretService()
      : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                  QStringLiteral("silent-secret-service"))) {
    registered_ =
        connection_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath) &&
        connection_.registerService(QStringLiteral("org.freedesktop.secrets"));
  }
  ~SilentSecretService() override {
    connection_.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("silent-secret-service"));
  }
  SilentSecretService(const SilentSecretService&) = delete;
  SilentSecretService& operator=(const SilentSecretService&) = delete;

  [[nodiscard]] bool registered() const { return registered_; }
  [[nodiscard]] int callsReceived() const {
    const std::scoped_lock lock(mutex_);
    return received_;
  }
  void release() {
    QList<QDBusMessage> held;
    {
      const std::scoped_lock lock(mutex_);
      released_ = true;
      held.swap(held_);
    }
    for (const QDBusMessage& call : held) refuse(call);
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    {
      const std::scoped_lock lock(mutex_);
      ++received_;
      if (!released_) {
        message.setDelayedReply(true);
        held_.append(message);
        return true;
      }
    }
    refuse(message);
    return true;
  }

 private:
  void refuse(const QDBusMessage& call) {
    connection_.send(call.createErrorReply(QDBusError::Failed, QStringLiteral("released")));
  }

  QDBusConnection connection_;
  bool registered_ = false;
  mutable std::mutex mutex_;
  int received_ = 0;
  bool released_ = false;
  QList<QDBusMessage> held_;
};

/// Locks the secret service's default collection, as a screen lock or the user would; true when
/// the service says it is locked.
inline bool lockDefaultCollection() {
  const QString service = QStringLiteral("org.freedesktop.secrets");
  const QString path = QStringLiteral("/org/freedesktop/secrets");
  const QString interface = QStringLiteral("org.freedesktop.Secret.Service");
  QDBusMessage alias =
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ReadAlias"));
  alias << QStringLiteral("default");
  const QDBusMessage collection = QDBusConnection::sessionBus().call(alias);
  if (collection.type() != QDBusMessage::ReplyMessage) return false;
  QDBusMessage lock =
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Lock"));
  lock << QVariant::fromValue(
      QList<QDBusObjectPath>{collection.arguments().value(0).value<QDBusObjectPath>()});
  const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
  return locked.type() == QDBusMessage::ReplyMessage &&
         !qdbus_cast<QList<QDBusObjectPath>>(locked.arguments().value(0)).isEmpty();
}

}  // namespace pellora::platform::testing
