#include "wvf/message.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <simdjson.h>

#include "wvf/errors.hpp"
#include "wvf/json_number.hpp"

namespace wvf {
namespace {

namespace od = simdjson::ondemand;
using nlohmann::json;

constexpr std::string_view kReasonNotJson = "不是有效的 JSON";
constexpr std::string_view kMessageNotJson = "命令消息不是有效的 JSON";

// A failure inside one value; the caller names the argument it belongs to.
struct Failure {
  std::string reason;
};

[[noreturn]] void fail(std::string_view reason) { throw Failure{std::string(reason)}; }

std::string depth_reason() { return "嵌套超过 " + std::to_string(kMaxArgumentDepth) + " 层"; }

// A key given twice in one object refuses the whole message, at every level:
// readers that keep the first and readers that keep the last would otherwise
// see two different messages, and JSON.stringify never writes one.
[[noreturn]] void fail_duplicate(std::string_view key) { fail("有重复的键 " + std::string(key)); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p, or -1.
long hex4(const char* p) {
  long v = 0;
  for (int i = 0; i < 4; ++i) {
    int d = hex_digit(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Also the three-byte form of a lone surrogate, which no UTF-8 check accepts.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Whether any of the eight bytes is a quote, a backslash or below 0x20.
bool has_special_byte(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto zero_byte = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return (zero_byte(w ^ (ones * '"')) | zero_byte(w ^ (ones * '\\')) | ((w - ones * 0x20) & ~w & highs)) != 0;
}

// Decodes a JSON string whose text starts just after its opening quote (the
// input is padded, and the tokenizer has found the closing quote). A lone
// surrogate is kept in its three-byte form and sets `invalid`.
void decode_string(const char* p, std::string& out, bool& invalid) {
  for (;;) {
    const char* run = p;
    while (!has_special_byte(p)) p += 8;
    while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (*p == '"') return;
    if (*p != '\\') fail(kReasonNotJson);  // a raw control character
    ++p;
    switch (*p++) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        long cp = hex4(p);
        if (cp < 0) fail(kReasonNotJson);
        p += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[0] == '\\' && p[1] == 'u') {
          long low = hex4(p + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            append_code_point(out, 0x10000 + ((static_cast<std::uint32_t>(cp) - 0xD800) << 10) +
                                       (static_cast<std::uint32_t>(low) - 0xDC00));
            p += 6;
            break;
          }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) invalid = true;
        append_code_point(out, static_cast<std::uint32_t>(cp));
        break;
      }
      default: fail(kReasonNotJson);
    }
  }
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

enum class NumberText { invalid, integer, other };

// What a token is: a JSON number -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
// and an integer when it has neither fraction nor exponent.
NumberText number_text(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return NumberText::invalid;
  }
  if (i == s.size()) return NumberText::integer;
  if (s[i] == '.') {
    ++i;
    if (!digits()) return NumberText::invalid;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return NumberText::invalid;
  }
  return i == s.size() ? NumberText::other : NumberText::invalid;
}

// Numbers read without loss or not at all: an integer that fits 64 bits
// exactly (unsigned when written without a sign, as nlohmann has it), any
// other number as the double whose shortest text has its value. A number
// beyond the double's range, too small for it, or with more digits than it
// keeps is refused, never made infinite, 0 or a neighbour. simdjson's own
// conversion is not used: it reads a number of more than 19 significant
// digits with a fraction as 0.
json read_number(od::value& v) {
  const std::string_view token = trim_right(v.raw_json_token());
  const NumberText kind = number_text(token);
  if (kind == NumberText::invalid) fail(kReasonNotJson);
  if (kind == NumberText::integer) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (token.front() == '-') {
      std::int64_t i = 0;
      if (std::from_chars(first, last, i).ec == std::errc{}) return json(i);
    } else {
      std::uint64_t u = 0;
      if (std::from_chars(first, last, u).ec == std::errc{}) return json(u);
    }
  }
  const auto d = exact_double(token);
  if (!d) fail(kReasonInexactNumber);
  return json(*d);
}

template <typename T>
T take(simdjson::simdjson_result<T>&& result) {
  T v;
  if (auto error = std::move(result).get(v)) fail(error == simdjson::DEPTH_ERROR ? depth_reason() : std::string(kReasonNotJson));
  return v;
}

std::string read_string(od::value& v, bool& invalid) {
  std::string_view token = v.raw_json_token();
  od::raw_json_string raw = take(v.get_raw_json_string());
  std::string out;
  out.reserve(token.size());
  decode_string(reinterpret_cast<const char*>(raw.raw()), out, invalid);
  return out;
}

std::string read_key(od::field& f, bool& invalid) {
  std::string out;
  decode_string(reinterpret_cast<const char*>(f.key().raw()), out, invalid);
  return out;
}

json read_value(od::value& v, std::size_t depth, bool& invalid);

json read_value(od::value& v, std::size_t depth, bool& invalid) {
  switch (take(v.type())) {
    case od::json_type::object: {
      if (depth > kMaxArgumentDepth) fail(depth_reason());
      json out = json::object();
      od::object object = take(v.get_object());
      for (auto entry : object) {
        od::field f = take(std::move(entry));
        std::string key = read_key(f, invalid);
        if (out.contains(key)) fail_duplicate(key);
        out[std::move(key)] = read_value(f.value(), depth + 1, invalid);
      }
      return out;
    }
    case od::json_type::array: {
      if (depth > kMaxArgumentDepth) fail(depth_reason());
      json out = json::array();
      od::array array = take(v.get_array());
      for (auto entry : array) {
        od::value element = take(std::move(entry));
        out.push_back(read_value(element, depth + 1, invalid));
      }
      return out;
    }
    case od::json_type::string: return read_string(v, invalid);
    case od::json_type::number: return read_number(v);
    case od::json_type::boolean: return take(v.get_bool());
    case od::json_type::null:
      if (!take(v.is_null())) fail(kReasonNotJson);
      return nullptr;
  }
  fail(kReasonNotJson);
}

bool same_bytes(std::string_view a, std::string_view b) {
  // Length first; the content without an early exit.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Reads {"id": ..., "cmd": ..., "args": ...} into `m`. Failures outside an argument
// value end as the message error; failures inside one name it.
void read_call(std::string_view text, BridgeMessage& m) {
  // The message keeps its text (an event's payload is passed on from it),
  // padded as the tokenizer wants it: one copy of a large call, not two.
  m.text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  m.text.assign(text);
  simdjson::padded_string_view padded(m.text.data(), m.text.size(), m.text.capacity());
  const char* base = m.text.data();
  // One reader per thread, so a stream of large calls does not make its
  // buffers afresh each time.
  static thread_local od::parser parser;
  constexpr std::size_t depth = kMaxArgumentDepth + 8;
  if ((parser.capacity() < padded.size() || parser.max_depth() != depth) &&
      parser.allocate(padded.size(), depth) != simdjson::SUCCESS) {
    m.error = std::string(kMessageNotJson);
    m.text.clear();
    return;
  }
  std::string argument;  // the argument being read, for the error text
  try {
    od::document doc = take(parser.iterate(padded));
    od::object envelope = take(doc.get_object());
    std::vector<std::string> keys;  // few: the envelope has three fields
    for (auto entry : envelope) {
      od::field f = take(std::move(entry));
      bool ignored = false;
      std::string key = read_key(f, ignored);
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
        argument.clear();  // the message's own key, not one inside an argument
        fail_duplicate(key);
      }
      keys.push_back(key);
      od::value& v = f.value();
      if (key == "cmd") {
        if (take(v.type()) != od::json_type::string) fail(kReasonNotJson);
        m.command = read_string(v, ignored);
      } else if (key == "id") {
        if (take(v.type()) != od::json_type::number) fail(kReasonNotJson);
        m.call_id = read_number(v);
      } else if (key == "args") {
        argument = "args";
        if (take(v.type()) != od::json_type::object) {
          bool invalid = false;
          m.args = read_value(v, 0, invalid);
          if (invalid) m.invalid_text_argument = "args";
        } else {
          m.args = json::object();
          od::object args = take(v.get_object());
          for (auto arg_entry : args) {
            od::field arg = take(std::move(arg_entry));
            bool invalid = false;
            std::string name = read_key(arg, invalid);
            if (m.args.contains(name)) {
              argument = "args";  // the key is `args`' own
              fail_duplicate(name);
            }
            argument = name;
            const std::string_view token = arg.value().raw_json_token();
            const bool container = !token.empty() && (token.front() == '{' || token.front() == '[');
            json value = read_value(arg.value(), 1, invalid);
            std::string_view span = trim_right(token);
            if (container) {
              // A read object or array ends where the next token (a comma or args' brace) starts.
              const char* end = nullptr;
              if (doc.current_location().get(end) != simdjson::SUCCESS) fail(kReasonNotJson);
              span = trim_right(std::string_view(token.data(), static_cast<std::size_t>(end - token.data())));
            }
            if (invalid && m.invalid_text_argument.empty()) m.invalid_text_argument = name;
            m.argument_spans.emplace_back(name, std::make_pair(static_cast<std::size_t>(span.data() - base), span.size()));
            m.args[std::move(name)] = std::move(value);
          }
        }
        argument = "args";
      } else {
        // Read, never skipped: the tokenizer alone does not check a value.
        argument.clear();
        bool invalid = false;
        (void)read_value(v, 0, invalid);
      }
    }
    // Nothing may follow the message's object.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) fail(kReasonNotJson);
  } catch (const Failure& e) {
    m.argument_spans.clear();
    m.text.clear();
    if (m.command.empty() || argument.empty()) {
      m.error = e.reason == kReasonNotJson ? std::string(kMessageNotJson) : "命令消息" + e.reason;
    } else {
      m.error = argument_error(m.command, argument, e.reason);
    }
    m.args = nullptr;
    m.invalid_text_argument.clear();
    return;
  }
  if (m.command.empty()) {
    m.error = "命令消息缺少命令名";
    m.argument_spans.clear();
    m.text.clear();
    m.args = nullptr;
    m.invalid_text_argument.clear();
    return;
  }
  m.kind = BridgeMessage::Kind::call;
}

}  // namespace

std::string_view BridgeMessage::argument_text(std::string_view name) const {
  // Each name once: a message that gives one twice is refused.
  for (const auto& [argument, span] : argument_spans)
    if (argument == name) return std::string_view(text).substr(span.first, span.second);
  return {};
}

std::string answer_text(const json& call_id, const Outcome& outcome) {
  json envelope = outcome.ok ? json{{"id", call_id}, {"ok", true}, {"value", outcome.value}}
                             : json{{"id", call_id}, {"ok", false}, {"error", outcome.error}};
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool is_valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

BridgeMessage parse_bridge_message(std::string_view sent_nonce, std::string_view text, std::string_view nonce) {
  BridgeMessage m;
  if (nonce.empty() || !same_bytes(sent_nonce, nonce)) {
    // Not from the window's own script: the command name and the call number
    // are read only for the answer.
    BridgeMessage probe;
    read_call(text, probe);
    if (is_valid_utf8(probe.command)) m.command = std::move(probe.command);
    m.call_id = std::move(probe.call_id);
    m.kind = BridgeMessage::Kind::foreign;
    return m;
  }
  read_call(text, m);
  return m;
}

}  // namespace wvf
