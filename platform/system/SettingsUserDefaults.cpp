/*
 * Keeps JSON values in a QSettings INI file by turning them into QVariants on the way in and back
 * into JSON on the way out. A top-level array gets an extra list around it when stored, and
 * objectForKey takes that list off again. integerForKey reads through objectForKey, so it accepts
 * numbers as well as the text an INI file turns them into. synchronize writes pending changes and
 * reports the outcome.
 */
#include "SettingsUserDefaults.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "XdgDirectory.h"

namespace pellora::platform {
namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Recurses through arrays and objects, so nesting of any depth becomes nested QVariantLists and
// QVariantMaps. Null becomes an invalid QVariant, which fromVariant turns back into Null. Integers
// and decimals take different variant types so that the distinction survives.
QVariant toVariant(const json::Value& value) {
  struct Visitor {
    QVariant operator()(json::Null) const { return {}; }
    QVariant operator()(const json::Number& number) const {
      return number.isInteger() ? QVariant(static_cast<qlonglong>(number.integer()))
                                : QVariant(number.decimal());
    }
    QVariant operator()(const std::string& text) const { return toQString(text); }
    QVariant operator()(const json::Array& array) const {
      QVariantList list;
      list.reserve(static_cast<qsizetype>(array.size()));
      for (const auto& element : array) {
        list.append(toVariant(element));
      }
      return list;
    }
    QVariant operator()(const json::Object& object) const {
      QVariantMap map;
      for (const auto& [key, member] : object.members()) {
        map.insert(toQString(key), toVariant(member));
      }
      return map;
    }
  };
  return std::visit(Visitor{}, value.storage());
}

json::Value fromVariant(const QVariant& variant) {
  switch (variant.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return json::Null{};
    case QMetaType::Bool:
      return variant.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return static_cast<std::int64_t>(variant.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong number = variant.toULongLong();
      // Up to 2^63 - 1 the number stays an integer. From 2^63 on it no longer fits the signed type
      // and becomes a double, which may round its low digits.
      if (number <= static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(number);
      }
      return static_cast<double>(number);
    }
    case QMetaType::Float:
    case QMetaType::Double:
      return variant.toDouble();
    case QMetaType::QByteArray:
      return variant.toByteArray().toStdString();
    // QSettings hands back a plain comma-separated INI line as a QStringList, so both list types
    // have to be read here.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      json::Array array;
      for (const QVariant& element : variant.toList()) {
        array.push_back(fromVariant(element));
      }
      return array;
    }
    case QMetaType::QVariantMap: {
      json::Object object;
      const QVariantMap map = variant.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        object.set(it.key().toStdString(), fromVariant(it.value()));
      }
      return object;
    }
    case QMetaType::QVariantHash: {
      json::Object object;
      const QVariantHash hash = variant.toHash();
      for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        object.set(it.key().toStdString(), fromVariant(it.value()));
      }
      return object;
    }
    default:
      // A QString, or a kind only a hand-edited file holds (a rectangle, say): its text, if any.
      if (variant.canConvert<QString>()) {
        return variant.toString().toStdString();
      }
      return json::Null{};
  }
}

/// The INI form writes a list of several elements as a line of texts, losing their kinds, and a
/// list of one element as one typed value: an array at the top is therefore kept inside a list
/// of one element.
QVariant wrapTopLevel(const json::Value& value) {
  QVariant variant = toVariant(value);
  if (value.isArray()) {
    return QVariantList{variant};
  }
  return variant;
}

// Takes off exactly the one layer wrapTopLevel added: a stored [[1, 2]] gives [1, 2], and [[[1,
// 2]]] gives [[1, 2]]. A list of any other shape is converted as it stands.
json::Value unwrapTopLevel(const QVariant& variant) {
  if (variant.typeId() == QMetaType::QVariantList) {
    const QVariantList list = variant.toList();
    if (list.size() == 1 && list.front().typeId() == QMetaType::QVariantList) {
      return fromVariant(list.front());
    }
  }
  return fromVariant(variant);
}

std::optional<std::int64_t> wholeNumber(double number) {
  // 2^63 is the first double past the 64-bit range; every double below it converts exactly.
  constexpr double kLimit = 9223372036854775808.0;
  // The bounds differ because -2^63 fits in 64 bits and 2^63 does not. All checks come before the
  // cast, which is undefined for a value out of range. 5.0 gives 5; 5.5 gives nothing.
  if (!std::isfinite(number) || std::trunc(number) != number || number >= kLimit ||
      number < -kLimit) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

std::optional<std::int64_t> integerText(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  // strtoll leaves errno alone on success, so a stale value would otherwise look like an overflow.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  // The parse has to end at the last character, so "-7" gives -7 while "12abc" gives nothing.
  // strtoll itself would skip a leading blank or tab and take a plus sign, hence the separate
  // tests.
  if (errno != 0 || end != text.c_str() + text.size() || text.front() == ' ' ||
      text.front() == '\t' || text.front() == '+') {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

}  // namespace

SettingsUserDefaults::SettingsUserDefaults(const std::filesystem::path& file)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(file.string()),
                                            QSettings::IniFormat)) {}

// Defined here because unique_ptr needs the complete QSettings type to delete it, and the header
// only declares that class.
SettingsUserDefaults::~SettingsUserDefaults() = default;

std::filesystem::path SettingsUserDefaults::defaultFile() {
  return xdgDirectory("XDG_CONFIG_HOME", ".config") / "Pellora" / "UserDefaults.conf";
}

// A missing key and a stored 0 both give 0; objectForKey tells them apart.
std::int64_t SettingsUserDefaults::integerForKey(std::string_view key) {
  const std::optional<json::Value> value = objectForKey(key);
  if (!value) {
    return 0;
  }
  if (const json::Number* number = value->asNumber()) {
    if (number->isInteger()) {
      return number->integer();
    }
    return wholeNumber(number->decimal()).value_or(0);
  }
  // Once reloaded from the file, a stored 42 comes back as the text "42" and is read here.
  if (const std::string* text = value->asString()) {
    return integerText(*text).value_or(0);
  }
  return 0;
}

void SettingsUserDefaults::setIntegerForKey(std::int64_t value, std::string_view key) {
  if (key.empty()) {
    return;
  }
  settings_->setValue(toQString(key), QVariant(static_cast<qlonglong>(value)));
}

std::optional<json::Value> SettingsUserDefaults::objectForKey(std::string_view key) {
  const QString name = toQString(key);
  // Without the contains check a missing key would yield an invalid QVariant and pass for a stored
  // Null.
  if (key.empty() || !settings_->contains(name)) {
    return std::nullopt;
  }
  return unwrapTopLevel(settings_->value(name));
}

void SettingsUserDefaults::setObjectForKey(const json::Value& value, std::string_view key) {
  if (key.empty()) {
    return;
  }
  settings_->setValue(toQString(key), wrapTopLevel(value));
}

bool SettingsUserDefaults::synchronize() {
  // sync returns nothing, so the outcome is read from status afterwards. It also loads changes
  // other processes made to the file, so later reads may differ.
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace pellora::platform
