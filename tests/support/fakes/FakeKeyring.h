#pragma once
// A keyring for tests: secrets in memory, answers on the next turn of the event loop or when the
// test says, and a keyring that is unavailable or never answers.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "platform/core/Keyring.h"

namespace pellora::fakes {

class FakeKeyring final : public platform::Keyring {
 public:
  enum class Mode {
    NextTurn,      ///< answers on the next turn of the event loop
    WhenTold,      ///< holds every answer until answerHeld()
    Unavailable,   ///< answers Unavailable on the next turn, stores nothing
    NeverAnswers,  ///< keeps the calls and never answers
  };

  void setMode(Mode mode) { mode_ = mode; }

  void readSecret(const std::string& key, std::function<void(ReadResult)> done) override {
    calls_.push_back("read " + key);
    reply([this, key, done = std::move(done)](bool available) {
      if (!available) return done(ReadResult{Status::Unavailable, {}});
      const auto found = secrets_.find(key);
      done(found == secrets_.end() ? ReadResult{Status::NotFound, {}}
                                   : ReadResult{Status::Done, found->second});
    });
  }
  void writeSecret(const std::string& key, const std::string& secret,
                   std::function<void(Status)> done) override {
    calls_.push_back("write " + key);
    reply([this, key, secret, done = std::move(done)](bool available) {
      if (available) secrets_[key] = secret;
      done(available ? Status::Done : Status::Unavailable);
    });
  }
  void removeSecret(const std::string& key, std::function<void(Status)> done) override {
    calls_.push_back("remove " + key);
    reply([this, key, done = std::move(done)](bool available) {
      if (available) secrets_.erase(key);
      done(available ? Status::Done : Status::Unavailable);
    });
  }

  /// Answers the calls held in WhenTold mode, in the order made.
  void answerHeld() {
    auto held = std::exchange(held_, {});
    for (auto& answer : held) answer(true);
  }

  std::map<std::string, std::string>& secrets() { return secrets_; }
  /// "read KEY", "write KEY", "remove KEY", in the order called.
  [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }
  [[nodiscard]] std::size_t heldCount() const { return held_.size(); }

 private:
  void reply(std::function<void(bool available)> answer) {
    switch (mode_) {
      case Mode::NextTurn:
      case Mode::Unavailable:
        QMetaObject::invokeMethod(
            &context_,
            [answer = std::move(answer), available = mode_ == Mode::NextTurn] {
              answer(available);
            },
            Qt::QueuedConnection);
        break;
      case Mode::WhenTold:
      case Mode::NeverAnswers:
        held_.push_back(std::move(answer));
        break;
    }
  }

  Mode mode_ = Mode::NextTurn;
  std::map<std::string, std::string> secrets_;
  std::vector<std::string> calls_;
  std::vector<std::function<void(bool)>> held_;
  QObject context_;  // answers still to come die with the keyring
};

}  // namespace pellora::fakes
