#pragma once
// Reading named command arguments. Every failure names the command and the
// argument with the framework's argument-error text, so a command body never
// runs with a missing or wrongly typed argument. Free of GTK: the host
// commands use it without the framework.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "wvf/errors.hpp"

namespace wvf {

inline constexpr std::string_view kReasonMissing = "缺少该参数";
inline constexpr std::string_view kReasonNotText = "应为文本";
inline constexpr std::string_view kReasonNotNumber = "应为数字";
inline constexpr std::string_view kReasonNotInteger = "应为整数";
inline constexpr std::string_view kReasonNotBoolean = "应为布尔值";
inline constexpr std::string_view kReasonNotObject = "应为对象";
inline constexpr std::string_view kReasonArgsNotObject = "参数应为对象";
// Text holding a lone UTF-16 surrogate (a cut emoji) is not text a command can use.
inline constexpr std::string_view kReasonNotUnicode = "不是有效的 Unicode 文本";

// Thrown by Args readers; `message` is the complete text for the caller.
struct ArgumentError {
  std::string message;
};

class Args {
 public:
  Args(std::string command, const nlohmann::json& args) : command_(std::move(command)), args_(args) {
    if (!args_.is_object() && !args_.is_null()) throw ArgumentError{argument_error(command_, "args", kReasonArgsNotObject)};
  }

  const std::string& command() const { return command_; }
  // The whole argument object, for readers with rules of their own.
  const nlohmann::json& raw() const { return args_; }

  // The value, or nullptr when the key is absent (or args is null).
  const nlohmann::json* find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(std::string(key));
    return it == args_.end() ? nullptr : &*it;
  }

  std::string string(std::string_view key) const {
    const auto* v = find(key);
    if (!v) fail(key, kReasonMissing);
    if (!v->is_string()) fail(key, kReasonNotText);
    return v->get<std::string>();
  }
  std::optional<std::string> optional_string(std::string_view key) const {
    const auto* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) fail(key, kReasonNotText);
    return v->get<std::string>();
  }
  double number(std::string_view key) const {
    const auto* v = find(key);
    if (!v) fail(key, kReasonMissing);
    if (!v->is_number()) fail(key, kReasonNotNumber);
    return v->get<double>();
  }
  std::optional<double> optional_number(std::string_view key) const {
    const auto* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number()) fail(key, kReasonNotNumber);
    return v->get<double>();
  }
  // An integer exactly as sent: one beyond 64 signed bits is refused, and so
  // is a double beyond 2^53, where it no longer tells neighbours apart.
  std::int64_t integer(std::string_view key) const {
    const auto* v = find(key);
    if (!v) fail(key, kReasonMissing);
    if (v->is_number_unsigned()) {
      const auto u = v->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
      return v->get<std::int64_t>();
    } else if (v->is_number_float()) {
      constexpr double kExact = 9007199254740992.0;  // 2^53
      const double d = v->get<double>();
      if (std::trunc(d) == d && std::fabs(d) <= kExact) return static_cast<std::int64_t>(d);
    }
    fail(key, kReasonNotInteger);
  }
  bool boolean(std::string_view key) const {
    const auto* v = find(key);
    if (!v) fail(key, kReasonMissing);
    if (!v->is_boolean()) fail(key, kReasonNotBoolean);
    return v->get<bool>();
  }
  std::optional<bool> optional_boolean(std::string_view key) const {
    const auto* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_boolean()) fail(key, kReasonNotBoolean);
    return v->get<bool>();
  }
  // An object argument; null or absent reads as nullopt.
  std::optional<nlohmann::json> optional_object(std::string_view key) const {
    const auto* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_object()) fail(key, kReasonNotObject);
    return *v;
  }
  // Any JSON value; absent reads as null.
  nlohmann::json value(std::string_view key) const {
    const auto* v = find(key);
    return v ? *v : nlohmann::json();
  }

  [[noreturn]] void fail(std::string_view key, std::string_view reason) const {
    throw ArgumentError{argument_error(command_, key, reason)};
  }

 private:
  std::string command_;
  const nlohmann::json& args_;
};

}  // namespace wvf
