#include "host/base64.hpp"

#include <array>

namespace host {
namespace {

constexpr std::array<std::int8_t, 256> make_alphabet() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  const char* symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(symbols[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kAlphabet = make_alphabet();

Base64Error invalid_symbol(unsigned char c, std::size_t offset) {
  return {"Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + "."};
}

}  // namespace

std::variant<std::vector<std::uint8_t>, Base64Error> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return Base64Error{"Invalid input length " + std::to_string(text.size()) + "."};
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t q = 0; q < text.size(); q += 4) {
    const bool last = q + 4 == text.size();
    std::uint32_t values[4] = {};
    std::size_t symbols = 4;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[q + k]);
      if (c == '=') {
        // Padding only in the last quantum, in its last one or two places, and
        // nothing but padding after it.
        if (!last || k < 2) return Base64Error{"Invalid padding at offset " + std::to_string(q + k) + "."};
        for (std::size_t r = k; r < 4; ++r)
          if (text[q + r] != '=') return invalid_symbol(static_cast<unsigned char>(text[q + r]), q + r);
        symbols = k;
        break;
      }
      const int v = kAlphabet[c];
      if (v < 0) return invalid_symbol(c, q + k);
      values[k] = static_cast<std::uint32_t>(v);
    }
    const std::uint32_t bits = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3];
    if (symbols == 2 && (values[1] & 0x0F) != 0)
      return Base64Error{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[q + 1])) +
                         ", offset " + std::to_string(q + 1) + "."};
    if (symbols == 3 && (values[2] & 0x03) != 0)
      return Base64Error{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[q + 2])) +
                         ", offset " + std::to_string(q + 2) + "."};
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (symbols >= 3) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (symbols == 4) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

}  // namespace host
