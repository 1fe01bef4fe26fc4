// The host's two records and their JSON readers and writer.
//
// Both readers take an object in any order (further keys skipped, a key given
// twice rejected) or an array in field order, refuse a value of the wrong type
// (null included), and state what they expected naming the record. Their
// error texts go after "已保存的登录信息无效：" or into an argument error.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// A JSON value's kind as the error texts name it ("文本", "数字", ...).
const char* json_type_name(const nlohmann::json& value);

class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RememberedLoginCredentials {
  std::string username;
  std::string password;
  bool operator==(const RememberedLoginCredentials&) const = default;
};

// Reads the stored plain text: one JSON value with white space around it and
// nothing else (a byte-order mark is not white space), with no key given
// twice in one object at any level and no number a double does not keep. An
// array must hold exactly two strings, user name first. Throws RecordError.
RememberedLoginCredentials read_remembered_login_credentials(std::string_view json_text);

// The stored plain text: {"username":...,"password":...}, compact, UTF-8 not
// escaped. Throws RecordError when a text is not valid UTF-8.
std::string write_remembered_login_credentials(const RememberedLoginCredentials& record);

struct YidaPrintConfig {
  std::string font_mode = "normal";
  std::uint8_t line_spacing = 30;
  std::uint8_t left_margin = 0;
  std::uint8_t feed_lines = 4;
  std::uint8_t copies = 1;
  bool cut_paper = false;
  bool operator==(const YidaPrintConfig&) const = default;
};

// Reads the `config` argument: null gives every default; an object's missing
// keys and an array's missing trailing elements (at most six) take their
// defaults; numbers must be whole numbers from 0 to 255. Throws RecordError.
// A parsed value cannot show repeated keys; read_yida_print_config_text can.
YidaPrintConfig read_yida_print_config(const nlohmann::json& value);

// The same from JSON text, also refusing a key given twice in one object at
// any level and a number no double keeps. Throws RecordError.
YidaPrintConfig read_yida_print_config_text(std::string_view json_text);

// Parses a command's JSON arguments text, refusing a key given twice in one
// object at any level and a number no double keeps. Throws RecordError.
nlohmann::json parse_command_arguments(std::string_view json_text);

}  // namespace host
