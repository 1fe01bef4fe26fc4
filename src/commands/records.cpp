#include "host/records.hpp"

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace host {

using json = nlohmann::json;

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

struct DuplicateKey {
  std::string key;
};

// Parses text strictly: white space around one value, nothing else; keys given
// twice in an object at a depth from min_depth to max_depth (0 = the outermost
// object) are refused.
json parse_strict(std::string_view text, int min_depth, int max_depth) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    throw RecordError("JSON 语法错误：第 1 字节不是 JSON 值（字节顺序标记）");
  std::vector<std::set<std::string>> open_objects;
  json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key: {
        const int depth = static_cast<int>(open_objects.size()) - 1;
        if (depth >= min_depth && depth <= max_depth && !open_objects.back().insert(parsed.get<std::string>()).second)
          throw DuplicateKey{parsed.get<std::string>()};
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), check);
  } catch (const DuplicateKey& duplicate) {
    throw RecordError("字段 `" + duplicate.key + "` 重复");
  } catch (const json::exception& e) {
    // parse_error, and out_of_range for a number too large for a double.
    std::string what = e.what();
    if (auto end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
    throw RecordError("JSON 语法错误：" + what);
  }
}

RecordError wrong_field_type(std::string_view field, std::string_view expected, const json& v) {
  return RecordError("字段 `" + std::string(field) + "` 的类型无效：应为" + std::string(expected) + "，实际为" +
                     json_type_name(v));
}

// ---- RememberedLoginCredentials

std::string login_text(std::string_view field, const json& v) {
  if (!v.is_string()) throw wrong_field_type(field, "文本", v);
  return v.get<std::string>();
}

RememberedLoginCredentials login_from_value(const json& v) {
  if (v.is_object()) {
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
    const auto n = v.get<std::uint64_t>();
    if (n <= 255) return static_cast<std::uint8_t>(n);
    throw RecordError("字段 `" + std::string(field) + "` 的值 " + std::to_string(n) +
                      " 超出范围：应为 0 到 255 的整数（YidaPrintConfig）");
  }
  if (v.is_number_integer())
    throw RecordError("字段 `" + std::string(field) + "` 的值 " + std::to_string(v.get<std::int64_t>()) +
                      " 超出范围：应为 0 到 255 的整数（YidaPrintConfig）");
  throw wrong_field_type(field, " 0 到 255 的整数", v);
}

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
  return login_from_value(parse_strict(json_text, 0, 0));
}

std::string write_remembered_login_credentials(const RememberedLoginCredentials& record) {
  try {
    // Written by hand: the key order is part of the stored form.
    std::string out;
    out.reserve(128);
    out += "{\"username\":";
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
  if (v.is_null()) return config;
  if (v.is_object()) {
    for (std::size_t i = 0; i < kConfigFields.size(); ++i)
      if (auto it = v.find(kConfigFields[i]); it != v.end()) set_config_field(config, i, *it);
    return config;
  }
  if (v.is_array()) {
    if (v.size() > kConfigFields.size())
      throw RecordError("数组长度 " + std::to_string(v.size()) + " 无效：YidaPrintConfig 最多有 6 个元素");
    for (std::size_t i = 0; i < v.size(); ++i) set_config_field(config, i, v[i]);
    return config;
  }
  throw RecordError(std::string("类型无效：应为 YidaPrintConfig（对象或数组），实际为") + json_type_name(v));
}

YidaPrintConfig read_yida_print_config_text(std::string_view json_text) {
  return read_yida_print_config(parse_strict(json_text, 0, 0));
}

json parse_command_arguments(std::string_view json_text) { return parse_strict(json_text, 1, 1); }

}  // namespace host
