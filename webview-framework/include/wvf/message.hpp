#pragma once
// What a page sends over the command bridge: the window's nonce beside the
// JSON text {"id": <call number>, "cmd": <text>, "args": <any>}. GTK-free,
// so it is unit-tested and fuzzed on its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "wvf/responder.hpp"

namespace wvf {

// Deepest nesting of one argument value (an object or array inside `args`
// counts one level each). Deeper payloads are refused, never cut.
inline constexpr std::size_t kMaxArgumentDepth = 1000;

struct BridgeMessage {
  enum class Kind {
    call,       // a call of the window's own page
    foreign,    // not sent by the window's own bridge script (wrong nonce)
    malformed,  // the page's text cannot be read; `error` says why
  };
  Kind kind = Kind::malformed;
  std::string command;  // as far as it could be read
  nlohmann::json args;  // null when the page sent none
  nlohmann::json call_id;  // the page's number for the call, given back with the answer
  // The first top-level argument that holds text which is not valid Unicode
  // (a lone UTF-16 surrogate, kept in `args` as its three-byte form so that
  // a command with rules of its own for such text can apply them), or empty.
  std::string invalid_text_argument;
  std::string error;  // when malformed: the complete text for the caller

  // The JSON text the page sent for a top-level argument, as it stood, or
  // empty: an event's payload is passed on without being written again.
  std::string_view argument_text(std::string_view name) const;

  // The message's JSON and where each top-level argument lies in it.
  std::string text;
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> argument_spans;
};

// Reads one message: `sent_nonce` as the page sent it beside `text`, and the
// window's own `nonce`. Never throws: every failure is a Kind.
BridgeMessage parse_bridge_message(std::string_view sent_nonce, std::string_view text, std::string_view nonce);

// The text the page gets back for a call: {"id": <call number>, "ok": true,
// "value": ...} or {"id": ..., "ok": false, "error": "..."}.
std::string answer_text(const nlohmann::json& call_id, const Outcome& outcome);

// True when `text` is valid UTF-8 without surrogate code points.
bool is_valid_utf8(std::string_view text);

}  // namespace wvf
