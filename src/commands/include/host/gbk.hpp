// The GBK encoder of the WHATWG Encoding Standard (gb18030 encoder with the
// GBK flag set, index gb18030 of GB18030-2022): ASCII as is, U+20AC as 0x80,
// the 18 Private Use code points of the encoder-only table by their 2005
// bytes, every other character by its first pointer in index gb18030 as two
// bytes; U+E5E5 and characters outside the index are errors (no four-byte
// forms).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// Two bytes (lead << 8 | trail), 0x80 for the euro sign, the byte itself for
// ASCII, or nothing when the character has no GBK code.
std::optional<std::uint16_t> gbk_code(char32_t code_point);

// Encodes UTF-8 text; nothing when a character has no GBK code (or the text
// is not valid UTF-8).
std::optional<std::vector<std::uint8_t>> encode_gbk(std::string_view utf8);

}  // namespace host
