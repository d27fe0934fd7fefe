#include "SecretServiceKeyring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/core/Log.h"

namespace pellora::platform {
namespace {

const QString kService = QStringLiteral("Pellora");

enum class Failure : std::size_t { NotAvailable, Refused, NoAnswer };
constexpr std::size_t kFailureKinds = 3;

/// What a finished job or the time limit says about one call.
struct Reply {
  Keyring::ReadResult result;
  std::optional<Failure> failure;
  std::string reason;  // the system's words for a failure
};

}  // namespace

/// The calls not answered yet, shared with the jobs' and the timers' callbacks, which hold it
/// weakly: once the keyring is gone they find nothing to answer.
struct SecretServiceKeyring::Calls {
  std::chrono::milliseconds timeLimit;
  std::uint64_t nextId = 0;
  std::unordered_map<std::uint64_t, std::function<void(ReadResult)>> open;
  std::array<bool, kFailureKinds> logged{};

  /// Answers call id with reply unless it was answered already.
  void answer(std::uint64_t id, Reply reply) {
    const auto call = open.find(id);
    if (call == open.end()) {
      return;
    }
    std::function<void(ReadResult)> done = std::move(call->second);
    open.erase(call);
    if (reply.failure) {
      logOnce(*reply.failure, reply.reason);
    }
    // Last: done may call the keyring again, or destroy it.
    if (done) {
      done(std::move(reply.result));
    }
  }

  /// What a job's end means for a call of operation.
  static Reply replyOf(const QKeychain::Job& job, Operation operation) {
    switch (job.error()) {
      case QKeychain::NoError: {
        Reply reply{{Status::Done, {}}, std::nullopt, {}};
        if (operation == Operation::Read) {
          const QByteArray secret =
              static_cast<const QKeychain::ReadPasswordJob&>(job).binaryData();
          reply.result.secret.assign(secret.constData(), static_cast<std::size_t>(secret.size()));
        }
        return reply;
      }
      case QKeychain::EntryNotFound:
        if (operation == Operation::Read) return {{Status::NotFound, {}}, std::nullopt, {}};
        if (operation == Operation::Remove) return {{Status::Done, {}}, std::nullopt, {}};
        break;
      case QKeychain::AccessDenied:
      case QKeychain::AccessDeniedByUser:
        return {{Status::Unavailable, {}}, Failure::Refused, job.errorString().toStdString()};
      default:
        break;
    }
    return {{Status::Unavailable, {}}, Failure::NotAvailable, job.errorString().toStdString()};
  }

  void logOnce(Failure failure, std::string_view reason) {
    bool& done = logged[static_cast<std::size_t>(failure)];
    if (done) {
      return;
    }
    done = true;
    std::string line = "Keyring: ";
    switch (failure) {
      case Failure::NotAvailable:
        line += "not available";
        break;
      case Failure::Refused:
        line += "locked or refused";
        break;
      case Failure::NoAnswer:
        line += "no answer within " + std::to_string(timeLimit.count()) + " ms";
        break;
    }
    if (!reason.empty()) {
      line += " (" + std::string(reason) + ")";
    }
    logLine(line + "; sign-ins are not remembered");
  }
};

SecretServiceKeyring::SecretServiceKeyring(Scheduler& scheduler,
                                           std::chrono::milliseconds timeLimit)
    : scheduler_(scheduler),
      calls_(std::make_shared<Calls>(Calls{timeLimit, 0, {}, {}})),
      context_(std::make_unique<QObject>()) {}

SecretServiceKeyring::~SecretServiceKeyring() = default;

void SecretServiceKeyring::readSecret(const std::string& key,
                                      std::function<void(ReadResult)> done) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  start(job, Operation::Read, std::move(done));
}

void SecretServiceKeyring::writeSecret(const std::string& key, const std::string& secret,
                                       std::function<void(Status)> done) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  // Binary, so that any bytes come back as they went in.
  job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
  start(job, Operation::Write, [done = std::move(done)](ReadResult result) {
    if (done) done(result.status);
  });
}

void SecretServiceKeyring::removeSecret(const std::string& key, std::function<void(Status)> done) {
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  start(job, Operation::Remove, [done = std::move(done)](ReadResult result) {
    if (done) done(result.status);
  });
}

void SecretServiceKeyring::start(QKeychain::Job* job, Operation operation,
                                 std::function<void(ReadResult)> answer) {
  // A secret goes to the keyring or nowhere: never to QtKeychain's plain settings file.
  job->setInsecureFallback(false);
  // The job deletes itself once it has finished, and never earlier: QtKeychain's Secret Service
  // callback still points at an unfinished job, so deleting one that never finishes would crash
  // the process when the D-Bus call finally times out.
  job->setAutoDelete(true);

  const std::uint64_t id = calls_->nextId++;
  calls_->open.emplace(id, std::move(answer));
  const std::weak_ptr<Calls> calls = calls_;
  QObject::connect(job, &QKeychain::Job::finished, context_.get(),
                   [calls, id, operation](QKeychain::Job* finished) {
                     if (const std::shared_ptr<Calls> open = calls.lock()) {
                       open->answer(id, Calls::replyOf(*finished, operation));
                     }
                   });
  // A silent service holds a job for two D-Bus time-outs (50 s), and QtKeychain runs one job at a
  // time, so the calls after it wait as long: the time limit answers each of them.
  scheduler_.performAfterDelay(
      std::chrono::duration<double>(calls_->timeLimit).count(), [calls, id] {
        if (const std::shared_ptr<Calls> open = calls.lock()) {
          open->answer(id, {{Status::Unavailable, {}}, Failure::NoAnswer, {}});
        }
      });
  job->start();
}

}  // namespace pellora::platform
