#include "MachineDeviceIdentifier.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "XdgDirectory.h"
#include "platform/core/Log.h"

namespace pellora::platform {
namespace {

constexpr std::size_t kMachineIdLength = 32;

/// The machine id in a file's first line (32 hexadecimal digits, blanks around it allowed), in
/// lower case; nothing for a missing, unreadable, empty or malformed file ("uninitialized" too).
std::optional<std::string> readMachineId(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::array<char, 256> buffer{};
  std::size_t length = 0;
  while (length < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + length, buffer.size() - length);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  ::close(fd);

  std::string_view text(buffer.data(), length);
  text = text.substr(0, text.find('\n'));
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  if (text.size() != kMachineIdLength) {
    return std::nullopt;
  }
  std::string id;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      id.push_back(c);
    } else if (c >= 'a' && c <= 'f') {
      id.push_back(c);
    } else if (c >= 'A' && c <= 'F') {
      id.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      return std::nullopt;
    }
  }
  return id;
}

/// A new random id in the machine id's own form: 128 bits as 32 lowercase hexadecimal digits.
std::string randomId() {
  std::array<unsigned char, kMachineIdLength / 2> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled < bytes.size()) {
    // getrandom is missing (a kernel before 3.17): the clock and the process seed the rest.
    std::seed_seq seed{
        static_cast<std::uint64_t>(::getpid()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    std::mt19937_64 generator(seed);
    for (; filled < bytes.size(); ++filled) {
      bytes[filled] = static_cast<unsigned char>(generator() & 0xFFU);
    }
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char byte : bytes) {
    id.push_back(kDigits[byte >> 4U]);
    id.push_back(kDigits[byte & 0x0FU]);
  }
  return id;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

struct KeptId {
  std::optional<std::string> id;
  std::string error;  // why no id could be kept, when id is empty
};

/// Writes id to a new file beside path (created with mode 0600) and moves it into place: linked
/// when path does not exist, so that of two launches racing the first one's id stays; renamed
/// over path when replace is set (path holds no valid id). The result is whatever path then
/// holds, so every launch agrees on one id.
KeptId keepId(const std::filesystem::path& path, const std::string& id, bool replace) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    return {std::nullopt, "cannot create " + path.parent_path().string() + ": " + ec.message()};
  }
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mkostemp creates the file 0600
  if (fd < 0) {
    return {std::nullopt,
            "cannot create a file beside " + path.string() + ": " + std::strerror(errno)};
  }
  const bool written = writeAll(fd, id + "\n") && ::fsync(fd) == 0;
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    return {std::nullopt, "cannot write " + temporary + ": " + std::strerror(writeErrno)};
  }
  const int moved =
      replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str());
  const int moveErrno = errno;
  if (!replace || moved != 0) {
    ::unlink(temporary.c_str());
  }
  if (moved != 0 && moveErrno != EEXIST) {
    return {std::nullopt, "cannot create " + path.string() + ": " + std::strerror(moveErrno)};
  }
  if (auto kept = readMachineId(path)) {
    return {std::move(kept), {}};
  }
  return {std::nullopt, path.string() + " holds no valid id"};
}

}  // namespace

MachineDeviceIdentifier::Sources MachineDeviceIdentifier::Sources::system() {
  const std::filesystem::path dataHome = xdgDirectory("XDG_DATA_HOME", ".local/share");
  return {{"/etc/machine-id", "/var/lib/dbus/machine-id"}, dataHome / "Pellora" / "device-id"};
}

MachineDeviceIdentifier::MachineDeviceIdentifier(std::string key, Sources sources)
    : key_(std::move(key)), sources_(std::move(sources)) {}

std::string MachineDeviceIdentifier::identifier() {
  const std::lock_guard lock(mutex_);
  if (!identifier_) {
    const std::string id = machineId();
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray::fromStdString(id), QByteArray::fromStdString(key_), QCryptographicHash::Sha1);
    identifier_ = mac.toHex().toStdString();
  }
  return *identifier_;
}

std::string MachineDeviceIdentifier::machineId() {
  for (const auto& file : sources_.machineIdFiles) {
    if (auto id = readMachineId(file)) {
      return *id;
    }
  }
  if (auto kept = readMachineId(sources_.keptIdFile)) {
    return *kept;
  }
  const std::string fresh = randomId();
  const bool exists = ::access(sources_.keptIdFile.c_str(), F_OK) == 0;
  KeptId kept = keepId(sources_.keptIdFile, fresh, exists);
  if (kept.id) {
    return *kept.id;
  }
  logLine("Device identifier: " + kept.error + "; the identifier holds for this run only");
  return fresh;
}

}  // namespace pellora::platform
