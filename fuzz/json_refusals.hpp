#pragma once
// What the host's JSON readers refuse on purpose and a parsed value no longer
// shows: a key given twice in one object, at any level, and a number, other
// than a 64-bit integer, whose double does not keep it (the double's shortest
// text has another value: too many digits, or beyond the double's range
// either way). Found by nlohmann's event reading of the text, up to its first
// syntax error; the number check is the fuzz targets' own, not the readers'.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fuzz {

// A decimal's digits without leading or trailing zeros and the power of ten
// above the first: "0.0120e3" is "12@2". Zero is "0".
inline std::string canonical_decimal(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  std::string_view exponent;
  if (auto e = s.find_first_of("eE"); e != std::string_view::npos) {
    exponent = s.substr(e + 1);
    s = s.substr(0, e);
  }
  const auto dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  std::string digits(whole);
  if (dot != std::string_view::npos) digits += s.substr(dot + 1);
  long long power = static_cast<long long>(whole.size());
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  power -= static_cast<long long>(first);
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  const bool below = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) exponent.remove_prefix(1);
  exponent.remove_prefix(std::min(exponent.find_first_not_of('0'), exponent.size()));
  if (exponent.size() > 12) return digits + (below ? "@-far" : "@far");
  if (!exponent.empty()) power += (below ? -1 : 1) * std::stoll(std::string(exponent));
  return digits + "@" + std::to_string(power);
}

// The "%e" text one unit of its last digit away: "7.12e-307" and -1 is
// "7.11e-307", "9.9e2" and +1 is "1.00e3".
inline std::string last_digit_neighbour(std::string_view text, int step) {
  std::string sign;
  if (text.front() == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  const unsigned long long m = std::stoull(digits) + step;
  if (m == 0) return std::string(text);
  const std::string next = std::to_string(m);
  const long long exponent = std::stoll(std::string(text.substr(e + 1))) +
                             static_cast<long long>(next.size()) - static_cast<long long>(digits.size());
  return sign + next.substr(0, 1) + (next.size() > 1 ? "." + next.substr(1) : "") + "e" + std::to_string(exponent);
}

// The double's shortest text that reads back as it, the nearest such when
// several do. Next to a power of two the double's interval is lopsided: the
// nearest text of a length can miss it while its neighbour above or below
// reads back ("7.120236347223045e-307" is 2^-1017, the nearest 16 digits are
// not).
inline std::string shortest_text(double d) {
  char buffer[40];
  for (int precision = 1; precision < 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, d);
    if (std::strtod(buffer, nullptr) == d) return buffer;
    for (int step : {-1, 1}) {
      const std::string neighbour = last_digit_neighbour(buffer, step);
      if (std::strtod(neighbour.c_str(), nullptr) == d) return neighbour;
    }
  }
  std::snprintf(buffer, sizeof buffer, "%.16e", d);
  return buffer;
}

struct Refusals {
  bool duplicate = false;
  bool inexact = false;
};

class RefusalScan : public nlohmann::json_sax<nlohmann::json> {
 public:
  Refusals found;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t value, const string_t& text) override {
    if (!std::isfinite(value) || canonical_decimal(text) != canonical_decimal(shortest_text(value)))
      found.inexact = true;
    return true;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    objects_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    if (!objects_.back().insert(name).second) found.duplicate = true;
    return true;
  }
  bool end_object() override {
    objects_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::vector<std::set<std::string>> objects_;
};

inline Refusals refusals_in(std::string_view text) {
  RefusalScan scan;
  nlohmann::json::sax_parse(text.begin(), text.end(), &scan);
  return scan.found;
}

}  // namespace fuzz
