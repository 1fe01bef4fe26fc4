// The bridge's message reader on any text sent with the window's nonce. What it
// reads must be what nlohmann reads from the same JSON (the framework's
// reference reader), except for what it treats otherwise on purpose: nesting
// beyond its limit, any key given twice in one object and any number its
// double does not keep (fuzz/json_refusals.hpp), which it refuses, and lone
// surrogates, which it keeps and reports.
#include <cstdlib>
#include <string>

#include "json_refusals.hpp"
#include "wvf/message.hpp"

namespace {

using nlohmann::json;

constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

std::size_t depth_of(const json& v) {
  std::size_t deepest = 0;
  if (v.is_structured())
    for (const auto& item : v) deepest = std::max(deepest, depth_of(item));
  return v.is_structured() ? deepest + 1 : 0;
}

// Every text in the value, keys included, is valid UTF-8.
bool all_text_valid(const json& v) {
  if (v.is_string()) return wvf::is_valid_utf8(v.get_ref<const std::string&>());
  if (v.is_object()) {
    for (const auto& [key, item] : v.items())
      if (!wvf::is_valid_utf8(key) || !all_text_valid(item)) return false;
  } else if (v.is_array()) {
    for (const auto& item : v)
      if (!all_text_valid(item)) return false;
  }
  return true;
}

// Whether the text escapes a surrogate (\uD800 to \uDFFF) anywhere.
bool escapes_surrogate(std::string_view text) {
  for (std::size_t i = 0; i + 3 < text.size(); ++i) {
    if (text[i] != '\\' || text[i + 1] != 'u' || (text[i + 2] | 0x20) != 'd') continue;
    char c = static_cast<char>(text[i + 3] | 0x20);
    if (c == '8' || c == '9' || (c >= 'a' && c <= 'f')) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const wvf::BridgeMessage m = wvf::parse_bridge_message(kNonce, text, kNonce);
  if (m.kind == wvf::BridgeMessage::Kind::foreign) std::abort();
  if (m.kind == wvf::BridgeMessage::Kind::malformed && (m.error.empty() || !m.args.is_null())) std::abort();

  // A message of another window's nonce is never a call.
  if (wvf::parse_bridge_message("ffffffffffffffffffffffffffffffff", text, kNonce).kind != wvf::BridgeMessage::Kind::foreign)
    std::abort();

  // nlohmann stops at a NUL byte as at the end of its input; JSON has no
  // raw NUL anywhere, so such texts have no reference reading.
  if (text.find('\0') != std::string_view::npos) return 0;
  const fuzz::Refusals refused = fuzz::refusals_in(text);
  if ((refused.duplicate || refused.inexact) && m.kind != wvf::BridgeMessage::Kind::malformed) std::abort();
  const json reference = json::parse(text, nullptr, false);
  const bool readable = !refused.duplicate && !refused.inexact && !reference.is_discarded() && reference.is_object() && reference.contains("cmd") &&
                        reference["cmd"].is_string() && !reference["cmd"].get_ref<const std::string&>().empty() &&
                        (!reference.contains("id") || reference["id"].is_number()) &&
                        (!reference.contains("args") || depth_of(reference["args"]) <= wvf::kMaxArgumentDepth + 1);
  if (m.kind == wvf::BridgeMessage::Kind::call) {
    if (m.command.empty()) std::abort();
    if (m.invalid_text_argument.empty()) {
      // Read as nlohmann reads it, value for value (nlohmann refuses any
      // lone surrogate, also in fields the bridge does not use).
      if (!readable) {
        if (!escapes_surrogate(text)) std::abort();
        return 0;
      }
      if (m.command != reference["cmd"]) std::abort();
      if (m.args != reference.value("args", json())) std::abort();
      if (m.call_id != reference.value("id", json())) std::abort();
      if (!all_text_valid(m.args)) std::abort();
      // Each argument's text as sent reads back as its value.
      if (m.args.is_object())
        for (const auto& [name, value] : m.args.items())
          if (json::parse(m.argument_text(name), nullptr, false) != value) std::abort();
    } else if (all_text_valid(m.args)) {
      std::abort();  // reported text that is not there
    }
  } else if (readable) {
    std::abort();  // nlohmann reads it, within the nesting limit: so must we
  }
  return 0;
}
