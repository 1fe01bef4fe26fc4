// UTF-8 helpers shared by the commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::text {

// Decodes UTF-8 strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF); nothing when the bytes are not valid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);

// The Unicode White_Space property (U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_unicode_white_space(char32_t c);

// The text without Unicode white space at both ends (the input must be valid UTF-8).
std::string_view trim_unicode_white_space(std::string_view utf8);

}  // namespace host::text
