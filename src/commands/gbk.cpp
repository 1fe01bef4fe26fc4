#include "host/gbk.hpp"

#include <algorithm>
#include <iterator>

#include "host/text.hpp"

namespace host {
namespace {

struct Entry {
  std::uint16_t code_point;
  std::uint16_t bytes;
};

// From the WHATWG index gb18030, see build-tools/gbk/.
constexpr Entry kTable[] = {
#include "gbk_table.inc"
};

// The encoder-only rows of the gb18030 encoder: the Private Use code points
// that GB18030-2022 moved out of the index keep their 2005 bytes, so text
// holding them still prints as before. Sorted by code point.
constexpr Entry kPrivateUse2005[] = {
    {0xE78D, 0xA6D9}, {0xE78E, 0xA6DA}, {0xE78F, 0xA6DB}, {0xE790, 0xA6DC}, {0xE791, 0xA6DD},
    {0xE792, 0xA6DE}, {0xE793, 0xA6DF}, {0xE794, 0xA6EC}, {0xE795, 0xA6ED}, {0xE796, 0xA6F3},
    {0xE81E, 0xFE59}, {0xE826, 0xFE61}, {0xE82B, 0xFE66}, {0xE82C, 0xFE67}, {0xE832, 0xFE6D},
    {0xE843, 0xFE7E}, {0xE854, 0xFE90}, {0xE864, 0xFEA0},
};

template <std::size_t N>
std::optional<std::uint16_t> look_up(const Entry (&table)[N], char32_t c) {
  const auto* end = std::end(table);
  const auto* it = std::lower_bound(std::begin(table), end, c,
                                    [](const Entry& e, char32_t v) { return e.code_point < v; });
  if (it == end || it->code_point != c) return std::nullopt;
  return it->bytes;
}

}  // namespace

std::optional<std::uint16_t> gbk_code(char32_t c) {
  if (c < 0x80) return static_cast<std::uint16_t>(c);
  if (c == 0xE5E5) return std::nullopt;
  if (c == 0x20AC) return 0x80;
  if (c > 0xFFFF) return std::nullopt;  // the index holds only the BMP; GBK has no four-byte forms
  if (auto bytes = look_up(kPrivateUse2005, c)) return bytes;
  return look_up(kTable, c);
}

std::optional<std::vector<std::uint8_t>> encode_gbk(std::string_view utf8) {
  auto decoded = text::decode_utf8(utf8);
  if (!decoded) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(decoded->size() * 2);
  for (char32_t c : *decoded) {
    auto code = gbk_code(c);
    if (!code) return std::nullopt;
    if (*code < 0x100) {
      out.push_back(static_cast<std::uint8_t>(*code));
    } else {
      out.push_back(static_cast<std::uint8_t>(*code >> 8));
      out.push_back(static_cast<std::uint8_t>(*code & 0xFF));
    }
  }
  return out;
}

}  // namespace host
