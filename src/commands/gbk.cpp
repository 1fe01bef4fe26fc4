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

}  // namespace

std::optional<std::uint16_t> gbk_code(char32_t c) {
  if (c < 0x80) return static_cast<std::uint16_t>(c);
  if (c == 0xE5E5) return std::nullopt;
  if (c == 0x20AC) return 0x80;
  if (c > 0xFFFF) return std::nullopt;
  const auto* end = std::end(kTable);
  const auto* it = std::lower_bound(std::begin(kTable), end, c,
                                    [](const Entry& e, char32_t v) { return e.code_point < v; });
  if (it == end || it->code_point != c) return std::nullopt;
  return it->bytes;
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
