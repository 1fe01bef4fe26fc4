// The strict base64 decoder: whatever it accepts is canonical, so encoding
// the result again gives the input back.
#include <cstdlib>

#include "host/base64.hpp"

namespace {
// Packs three bytes into 24 bits and emits four characters, with '=' for absent bytes. The single
// byte 0x4D gives "TQ==", and empty input gives an empty string.
std::string encode(const std::vector<std::uint8_t>& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = host::decode_base64_strict(text);
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&result)) {
    // Catches accepted text with stray low bits: "TR==" would also decode to 0x4D but encodes back
    // as "TQ==".
    if (encode(*bytes) != text) std::abort();
  } else if (std::get<host::Base64Error>(result).text.empty()) {
    // A refusal must carry a message.
    std::abort();
  }
  return 0;
}
