/*
 * Converts between JSON and the two records, reporting bad input as RecordError. Text passes
 * through parse_strict, which scans it for what a parsed value can no longer show and then parses
 * it; the record readers work on the resulting value. Object and array forms share the same field
 * checks, so both give the same error texts for a wrong type.
 */
#include "host/records.hpp"

#include <array>
#include <optional>
#include <set>
#include <vector>

#include "wvf/json_number.hpp"

namespace host {

using json = nlohmann::json;

// Integer, unsigned and float are separate kinds in the library but share one name here, since the
// error texts do not distinguish them.
const char* json_type_name(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "布尔值";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "数字";
    case json::value_t::string: return "文本";
    case json::value_t::array: return "数组";
    case json::value_t::object: return "对象";
    default: return "其他值";
  }
}

namespace {

// What a parsed value no longer shows, found on one event reading of the
// text before it is parsed: a key given twice in one object, at any level
// (readers keeping the first and the last would see two records), and a
// number no double keeps (wvf/json_number.hpp), which would be read as 0, as
// infinity or as a neighbour. A syntax error ends the reading; the parse
// after it names the error.
class StrictScan : public json::json_sax_t {
 public:
  // Stays empty unless the scan refuses something; parse_strict tests this text, not the result of
  // sax_parse.
  std::string refusal;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t& text) override {
    // Works on the number's source text, because the converted double has already lost what would
    // show the difference.
    if (wvf::exact_double(text)) return true;
    refusal = wvf::kReasonInexactNumber;
    return false;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    // One set of names per open object, innermost last. {"a":{"a":1}} passes because the inner
    // object has its own set, while {"a":1,"a":2} is refused at the second key.
    objects_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    // back() is valid because key events come only between start_object and end_object. Arrays
    // need no entry: an object inside one pushes its own set.
    if (objects_.back().insert(name).second) return true;
    refusal = "字段 `" + name + "` 重复";
    return false;
  }
  bool end_object() override {
    objects_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (e.id == 406) refusal = wvf::kReasonInexactNumber;  // too large for a double
    return false;
  }

 private:
  std::vector<std::set<std::string>> objects_;
};

// Parses text strictly: white space around one value, nothing else, and
// nothing StrictScan refuses.
json parse_strict(std::string_view text) {
  // The library's parser skips a leading byte-order mark, so it has to be refused before the text
  // gets there.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    throw RecordError("JSON 语法错误：第 1 字节不是 JSON 值（字节顺序标记）");
  StrictScan scan;
  // The result is left unused on purpose: a plain syntax error leaves refusal empty and is
  // reported by the parse below, with the library's message.
  json::sax_parse(text.begin(), text.end(), &scan);
  if (!scan.refusal.empty()) throw RecordError(scan.refusal);
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    std::string what = e.what();
    // Drops the library's prefix, such as "[json.exception.parse_error.101] ", and keeps the
    // readable rest.
    if (auto end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
    throw RecordError("JSON 语法错误：" + what);
  }
}

// Builds the error without throwing it, so the throw stays visible at each call. Only the kind of
// the value is named, never its content, which keeps a password out of the message.
RecordError wrong_field_type(std::string_view field, std::string_view expected, const json& v) {
  return RecordError("字段 `" + std::string(field) + "` 的类型无效：应为" + std::string(expected) + "，实际为" +
                     json_type_name(v));
}

// ---- RememberedLoginCredentials

std::string login_text(std::string_view field, const json& v) {
  // Checked before get, which would otherwise throw the library's own exception type instead of
  // RecordError.
  if (!v.is_string()) throw wrong_field_type(field, "文本", v);
  return v.get<std::string>();
}

RememberedLoginCredentials login_from_value(const json& v) {
  if (v.is_object()) {
    // Both keys are looked up before either type is checked, so a missing password is reported
    // even when username has the wrong type.
    auto user = v.find("username");
    if (user == v.end()) throw RecordError("缺少字段 `username`（RememberedLoginCredentials）");
    auto pass = v.find("password");
    if (pass == v.end()) throw RecordError("缺少字段 `password`（RememberedLoginCredentials）");
    return {login_text("username", *user), login_text("password", *pass)};
  }
  if (v.is_array()) {
    if (v.size() != 2)
      throw RecordError("数组长度 " + std::to_string(v.size()) +
                        " 无效：应为包含 2 个元素的 RememberedLoginCredentials");
    return {login_text("username", v[0]), login_text("password", v[1])};
  }
  throw RecordError(std::string("类型无效：应为 RememberedLoginCredentials（对象或两个文本的数组），实际为") +
                    json_type_name(v));
}

// ---- YidaPrintConfig

constexpr std::array<const char*, 6> kConfigFields{"font_mode", "line_spacing", "left_margin",
                                                   "feed_lines", "copies", "cut_paper"};

std::uint8_t config_byte(std::string_view field, const json& v) {
  // Parsed numbers come unsigned, numbers made in code signed: both count.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    // The value is known not to be negative here, so the unsigned read cannot wrap. 255 is
    // accepted and 300 is reported as out of range.
    const auto n = v.get<std::uint64_t>();
    if (n <= 255) return static_cast<std::uint8_t>(n);
    throw RecordError("字段 `" + std::string(field) + "` 的值 " + std::to_string(n) +
                      " 超出范围：应为 0 到 255 的整数（YidaPrintConfig）");
  }
  // Only negative integers get this far; they are read as signed so that -1 is printed as -1.
  if (v.is_number_integer())
    throw RecordError("字段 `" + std::string(field) + "` 的值 " + std::to_string(v.get<std::int64_t>()) +
                      " 超出范围：应为 0 到 255 的整数（YidaPrintConfig）");
  // Floats end here too, so 30.0 is refused as a wrong type even though its value is whole.
  throw wrong_field_type(field, " 0 到 255 的整数", v);
}

// The case numbers are positions in kConfigFields, and also in the array form of the record.
// Reordering the names means changing this switch and alters what stored or sent arrays mean.
void set_config_field(YidaPrintConfig& config, std::size_t index, const json& v) {
  const char* field = kConfigFields[index];
  switch (index) {
    case 0:
      if (!v.is_string()) throw wrong_field_type(field, "文本", v);
      config.font_mode = v.get<std::string>();
      break;
    case 1: config.line_spacing = config_byte(field, v); break;
    case 2: config.left_margin = config_byte(field, v); break;
    case 3: config.feed_lines = config_byte(field, v); break;
    case 4: config.copies = config_byte(field, v); break;
    case 5:
      if (!v.is_boolean()) throw wrong_field_type(field, "布尔值", v);
      config.cut_paper = v.get<bool>();
      break;
    default: break;
  }
}

}  // namespace

RememberedLoginCredentials read_remembered_login_credentials(std::string_view json_text) {
  return login_from_value(parse_strict(json_text));
}

std::string write_remembered_login_credentials(const RememberedLoginCredentials& record) {
  try {
    // Written by hand: the key order is part of the stored form.
    std::string out;
    out.reserve(128);
    // A json object would sort its keys and put password first. Only the values go through dump,
    // which adds the quotes and escapes.
    out += "{\"username\":";
    // The strict handler makes dump throw type_error on invalid UTF-8 instead of replacing bytes,
    // which would silently change the stored login.
    out += json(record.username).dump(-1, ' ', false, json::error_handler_t::strict);
    out += ",\"password\":";
    out += json(record.password).dump(-1, ' ', false, json::error_handler_t::strict);
    out += '}';
    return out;
  } catch (const json::type_error& e) {
    std::string what = e.what();
    if (auto end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
    throw RecordError(what);
  }
}

YidaPrintConfig read_yida_print_config(const json& v) {
  YidaPrintConfig config;
  // Null is accepted only for the whole config; a null field inside it fails its type check.
  if (v.is_null()) return config;
  if (v.is_object()) {
    // Walks the known names rather than the object's keys, so further keys are ignored, and with
    // several bad fields the first in table order is reported.
    for (std::size_t i = 0; i < kConfigFields.size(); ++i)
      if (auto it = v.find(kConfigFields[i]); it != v.end()) set_config_field(config, i, *it);
    return config;
  }
  if (v.is_array()) {
    if (v.size() > kConfigFields.size())
      throw RecordError("数组长度 " + std::to_string(v.size()) + " 无效：YidaPrintConfig 最多有 6 个元素");
    // Elements are matched by position: ["compact", 40] sets font_mode and line_spacing and leaves
    // the other four at their defaults.
    for (std::size_t i = 0; i < v.size(); ++i) set_config_field(config, i, v[i]);
    return config;
  }
  throw RecordError(std::string("类型无效：应为 YidaPrintConfig（对象或数组），实际为") + json_type_name(v));
}

YidaPrintConfig read_yida_print_config_text(std::string_view json_text) {
  return read_yida_print_config(parse_strict(json_text));
}

json parse_command_arguments(std::string_view json_text) { return parse_strict(json_text); }

}  // namespace host
