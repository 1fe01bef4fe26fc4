// Strict standard base64 (RFC 4648 alphabet with "+" and "/"): "=" padding
// required and canonical, no white space or line breaks, no non-zero
// trailing bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

struct Base64Error {
  std::string text;  // the decoder's error text
};

std::variant<std::vector<std::uint8_t>, Base64Error> decode_base64_strict(std::string_view text);

}  // namespace host
