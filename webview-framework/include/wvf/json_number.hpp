#pragma once
// Reading a JSON number that is not a 64-bit integer: as a double, and only
// when the double keeps it. Shared by the bridge's message reader and the
// host's record readers, so every reader refuses the same numbers. Free of
// GTK, like args.hpp.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace wvf {

// The reason a reader gives for a number it refuses.
inline constexpr std::string_view kReasonInexactNumber = "有无法按原值读取的数字（超出范围或位数过多）";

namespace detail {

// A decimal as its significant digits (no leading or trailing zero) and the
// power of ten just above its first digit: 0.d1d2... times 10^point. More
// digits than a double's shortest text has (17) make it `too_long`.
struct SignificantDigits {
  char digits[17];
  int count = 0;
  std::int64_t point = 0;
  bool too_long = false;
};

inline SignificantDigits significant_digits(std::string_view s) {
  constexpr std::int64_t kFar = 1'000'000'000'000'000;  // beyond any text's length
  SignificantDigits out;
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  std::int64_t exponent = 0;
  if (const std::size_t e = s.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view x = s.substr(e + 1);
    const bool negative = !x.empty() && x.front() == '-';
    if (!x.empty() && (x.front() == '+' || x.front() == '-')) x.remove_prefix(1);
    for (char c : x) exponent = exponent >= kFar ? kFar : exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
    s = s.substr(0, e);
  }
  const std::size_t dot = s.find('.');
  // The power of ten of the digit at index i (the dot not counted).
  const std::int64_t whole = static_cast<std::int64_t>(dot == std::string_view::npos ? s.size() : dot);
  std::int64_t index = 0;
  int zeros = 0;  // zeros after the last significant digit so far
  for (char c : s) {
    if (c == '.') continue;
    if (c == '0') {
      if (out.count > 0) ++zeros;
    } else {
      if (out.count == 0) out.point = whole - index;
      if (out.count + zeros + 1 > 17) {
        out.too_long = true;
        return out;
      }
      for (; zeros > 0; --zeros) out.digits[out.count++] = '0';
      out.digits[out.count++] = c;
    }
    ++index;
  }
  out.point += exponent;
  return out;
}

}  // namespace detail

// The double a valid JSON number's text names, when the double's shortest
// text (what JSON.stringify writes for it) has the same value: none for a
// number beyond the double's range, one too small for it (never 0 for a
// number that is not 0), or one with more digits than the double keeps.
inline std::optional<double> exact_double(std::string_view text) {
  double d = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, d);
  if (error != std::errc{} || end != last || !std::isfinite(d)) return std::nullopt;
  char shortest[32];
  // Scientific: in fixed form a large integral double shows all its digits.
  const auto written = std::to_chars(shortest, shortest + sizeof shortest, d, std::chars_format::scientific);
  if (written.ec != std::errc{}) return std::nullopt;
  const auto sent = detail::significant_digits(text);
  const auto kept = detail::significant_digits(std::string_view(shortest, written.ptr - shortest));
  if (sent.too_long || sent.count != kept.count) return std::nullopt;
  if (sent.count > 0 && (sent.point != kept.point || std::memcmp(sent.digits, kept.digits, sent.count) != 0))
    return std::nullopt;
  return d;
}

}  // namespace wvf
