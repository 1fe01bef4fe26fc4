/*
 * Checks how stored records and command arguments are read from JSON text, and how login
 * credentials are written back. Tables drive the two record readers: a good row compares the whole
 * result, and a bad row looks for a fragment of the RecordError text. The last test feeds the same
 * awkward values to all three text readers, because they share one rule on repeated keys and on
 * numbers that would lose their value.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/records.hpp"

namespace host {
namespace {

// ---- RememberedLoginCredentials reader

struct LoginCase {
  const char* json;
  // Selects the branch of the test: username and password are compared when true, error_part when
  // false.
  bool ok;
  const char* username = "";
  const char* password = "";
  const char* error_part = "";  // expected in the reader's text when failing
};

class LoginReader : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginReader, FollowsTheRecordRules) {
  const auto& c = GetParam();
  if (c.ok) {
    auto r = read_remembered_login_credentials(c.json);
    EXPECT_EQ(r.username, c.username);
    EXPECT_EQ(r.password, c.password);
  } else {
    try {
      read_remembered_login_credentials(c.json);
      // Reached only when the reader did not throw. FAIL returns from the test body, so a wrongly
      // accepted row ends here.
      FAIL() << "accepted " << c.json;
    } catch (const RecordError& e) {
      // An empty fragment is found in any text, so a failing row needs a non-empty error_part to
      // check more than the exception type.
      EXPECT_NE(std::string(e.what()).find(c.error_part), std::string::npos) << c.json << ": " << e.what();
    }
  }
}

// Objects may order their fields freely and carry unknown ones, yet a repeated key is refused even
// inside an unknown field. Arrays are read by position as username then password and need exactly
// two elements. White space around the value is accepted, but a byte order mark or further text
// after it is a syntax error.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginReader,
    ::testing::Values(
        LoginCase{R"({"username":"u","password":"p"})", true, "u", "p"},
        LoginCase{R"({"password":"p","username":"u"})", true, "u", "p"},
        LoginCase{R"({"username":"u","x":{"a":1},"password":"p","n":null})", true, "u", "p"},
        LoginCase{R"({"username":"u","x":{"a":1,"a":2},"password":"p"})", false, "", "", "`a` 重复"},
        LoginCase{R"(["u","p"])", true, "u", "p"},
        LoginCase{" \t\r\n{\"username\":\"\",\"password\":\"\"} \n", true, "", ""},
        LoginCase{R"({"username":"u"})", false, "", "", "`password`"},
        LoginCase{R"({"password":"p"})", false, "", "", "`username`"},
        LoginCase{R"({})", false, "", "", "缺少字段"},
        LoginCase{R"({"username":"u","password":"p","username":"v"})", false, "", "", "`username` 重复"},
        LoginCase{R"({"username":"u","password":"p","x":1,"x":2})", false, "", "", "`x` 重复"},
        LoginCase{R"({"username":null,"password":"p"})", false, "", "", "`username`"},
        LoginCase{R"({"username":"u","password":5})", false, "", "", "实际为数字"},
        LoginCase{R"(["u"])", false, "", "", "RememberedLoginCredentials"},
        LoginCase{R"(["u","p","q"])", false, "", "", "RememberedLoginCredentials"},
        LoginCase{R"(["u",null])", false, "", "", "`password`"},
        LoginCase{R"("text")", false, "", "", "RememberedLoginCredentials"},
        LoginCase{R"(null)", false, "", "", "RememberedLoginCredentials"},
        LoginCase{R"({"username":"u","password":"p"}x)", false, "", "", "JSON 语法错误"},
        LoginCase{R"({"username":"u","password":"p"}{})", false, "", "", "JSON 语法错误"},
        LoginCase{"\xEF\xBB\xBF[\"u\",\"p\"]", false, "", "", "JSON 语法错误"},
        LoginCase{"", false, "", "", "JSON 语法错误"},
        LoginCase{"[1e999,\"p\"]", false, "", "", "无法按原值读取"},  // number overflow
        LoginCase{"[\"\xFF\",\"p\"]", false, "", "", "JSON 语法错误"}));

TEST(LoginWriter, WritesCompactJsonInFieldOrder) {
  // Only what JSON requires is escaped: the quote, the backslash and the newline. The slash and
  // the Chinese characters pass through as they are.
  EXPECT_EQ(write_remembered_login_credentials({"张三", "p\"a\\s\ns/"}),
            "{\"username\":\"张三\",\"password\":\"p\\\"a\\\\s\\ns/\"}");
  EXPECT_EQ(write_remembered_login_credentials({"", ""}), R"({"username":"","password":""})");
  EXPECT_EQ(write_remembered_login_credentials({"\x01", "\t"}), R"({"username":"\u0001","password":"\t"})");
  // 0xFF cannot occur in UTF-8. The writer throws instead of storing a replacement character,
  // which would silently change the credentials.
  EXPECT_THROW(write_remembered_login_credentials({"\xFF", ""}), RecordError);
}

TEST(LoginWriter, ReadsBackWhatItWrote) {
  // The values cover what escaping could damage: quotes, a backslash, control characters, a
  // full-width space, a four-byte character and 0x7F, which JSON lets stand unescaped.
  for (const RememberedLoginCredentials& r :
       {RememberedLoginCredentials{"a", "b"}, {"", ""}, {"\"'\\", "\r\n\t中文　"}, {"😀", "\x7f"}})
    EXPECT_EQ(read_remembered_login_credentials(write_remembered_login_credentials(r)), r);
}

// ---- YidaPrintConfig reader

struct ConfigCase {
  const char* json;
  bool ok;
  // Starts as a default configuration, so rows for null, {} and [] state that nothing was changed.
  YidaPrintConfig expected = {};
  const char* error_part = "";
};

// Takes plain ints so that rows stay readable. The casts wrap above 255, for example 256 to 0, so
// expected values must fit a byte.
YidaPrintConfig config(std::string font, int spacing, int margin, int feed, int copies, bool cut) {
  return {std::move(font), static_cast<std::uint8_t>(spacing), static_cast<std::uint8_t>(margin),
          static_cast<std::uint8_t>(feed), static_cast<std::uint8_t>(copies), cut};
}

class ConfigReader : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigReader, FollowsTheRecordRules) {
  const auto& c = GetParam();
  if (c.ok) {
    EXPECT_EQ(read_yida_print_config_text(c.json), c.expected) << c.json;
    // The same record must also read from an already parsed value. Failing rows go through the
    // text reader only, since a parsed object holds one value per key and can no longer show a
    // repeated one.
    EXPECT_EQ(read_yida_print_config(nlohmann::json::parse(c.json)), c.expected) << c.json;
  } else {
    try {
      read_yida_print_config_text(c.json);
      FAIL() << "accepted " << c.json;
    } catch (const RecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error_part), std::string::npos) << c.json << ": " << e.what();
    }
  }
}

// Missing fields and a short array keep defaults: ["x",21] sets font and spacing and leaves 0, 4,
// 1 and false. A seventh element is refused, as is null for a single field, though null for the
// whole record is fine. The reader checks type and the 0 to 255 range only, so spacing 0 and font
// "x" pass here; bringing values into the printer's range is left to effective_print_settings.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigReader,
    ::testing::Values(
        ConfigCase{"null", true, {}},
        ConfigCase{"{}", true, {}},
        ConfigCase{"[]", true, {}},
        ConfigCase{R"({"cut_paper":true,"font_mode":"compact","copies":3,"other":[1]})", true,
                   config("compact", 30, 0, 4, 3, true)},
        ConfigCase{R"(["compact",60,3,1,2,true])", true, config("compact", 60, 3, 1, 2, true)},
        ConfigCase{R"(["x",21])", true, config("x", 21, 0, 4, 1, false)},
        ConfigCase{R"({"line_spacing":0,"left_margin":255})", true, config("normal", 0, 255, 4, 1, false)},
        ConfigCase{R"(["compact",60,3,1,2,true,0])", false, {}, "YidaPrintConfig"},
        ConfigCase{R"({"copies":2,"copies":3})", false, {}, "`copies` 重复"},
        ConfigCase{R"({"copies":null})", false, {}, "`copies`"},
        ConfigCase{R"({"copies":256})", false, {}, "`copies`"},
        ConfigCase{R"({"copies":-1})", false, {}, "`copies`"},
        ConfigCase{R"({"copies":1.5})", false, {}, "`copies`"},
        ConfigCase{R"({"copies":"2"})", false, {}, "`copies`"},
        ConfigCase{R"({"font_mode":1})", false, {}, "`font_mode`"},
        ConfigCase{R"({"font_mode":null})", false, {}, "`font_mode`"},
        ConfigCase{R"({"cut_paper":1})", false, {}, "`cut_paper`"},
        ConfigCase{R"([null])", false, {}, "`font_mode`"},
        ConfigCase{R"("compact")", false, {}, "YidaPrintConfig"},
        ConfigCase{R"(5)", false, {}, "YidaPrintConfig"},
        ConfigCase{R"(true)", false, {}, "YidaPrintConfig"}));

TEST(CommandArguments, RefuseAKeyGivenTwiceInsideAnArgument) {
  EXPECT_NO_THROW(parse_command_arguments(R"({"receipt":"A","config":{"copies":2}})"));
  // The repeated key sits one level down, inside config, so checking the outermost object alone
  // would not find it.
  EXPECT_THROW(parse_command_arguments(R"({"receipt":"A","config":{"copies":2,"copies":3}})"), RecordError);
}

// Every reader of JSON text refuses a key given twice in one object at any
// level, and a number no double keeps (it would read as 0, as infinity or as
// a neighbour), wherever the text holds it.
TEST(StrictJsonText, RefusesDuplicatesAndInexactNumbersAtEveryLevel) {
  struct Case {
    const char* inner;  // placed as the value of an extra field
    const char* error_part;
  };
  // Each number changes when stored as a double: 500.000000000000000000001 becomes 500, 1e-400
  // becomes 0, and -9223372036854775809 lies one below the smallest signed 64-bit integer and
  // rounds to it.
  const Case cases[] = {
      {R"({"k":1,"k":2})", "`k` 重复"},
      {R"([{"a":{"k":null,"k":"ok"}}])", "`k` 重复"},
      {"100000000000000000000000.5", "无法按原值读取"},
      {"500.000000000000000000001", "无法按原值读取"},
      {"123456789012345678901", "无法按原值读取"},
      {"-9223372036854775809", "无法按原值读取"},
      {"1e-400", "无法按原值读取"},
      {"[2.5e-324]", "无法按原值读取"},
      {"1.7976931348623159e308", "无法按原值读取"},
      {"1e400", "无法按原值读取"},
      {"7.1202363472230444e-307", "无法按原值读取"},  // 2^-1017, one digit more than its shortest text
  };
  using Reader = void (*)(const std::string&);
  // Each form is a record its reader accepts, with % where the value of an unknown field goes. A
  // refusal therefore comes from the inserted value and not from the record around it. The lambdas
  // capture nothing, which lets them convert to the plain function pointer.
  const std::pair<const char*, Reader> readers[] = {
      {R"({"username":"u","password":"p","x":%})",
       [](const std::string& t) { (void)read_remembered_login_credentials(t); }},
      {R"({"copies":2,"x":%})", [](const std::string& t) { (void)read_yida_print_config_text(t); }},
      {R"({"receipt":"A","x":%})", [](const std::string& t) { (void)parse_command_arguments(t); }},
  };
  for (const auto& [form, reader] : readers) {
    for (const auto& c : cases) {
      std::string text = form;
      // Replaces the first %, so a form must hold exactly one and none before the placeholder.
      text.replace(text.find('%'), 1, c.inner);
      try {
        reader(text);
        // Unlike FAIL this does not return, so the remaining readers and cases still run.
        ADD_FAILURE() << "accepted " << text;
      } catch (const RecordError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error_part), std::string::npos) << text << ": " << e.what();
      }
    }
    // Numbers a double keeps read, however they are written.
    for (const char* kept : {"0.1", "1e20", "100000000000000000000", "18446744073709552000", "-0.0", "5e-324",
                             "1.7976931348623157e308", "0e99999999999999999999", "18446744073709551615",
                             "100e000000000000000000005",
                             // 2^-1017 and -2^-705: the shortest text is not the nearest of its length
                             "7.120236347223045e-307", "-5.940911144672375e-213"}) {
      std::string text = form;
      text.replace(text.find('%'), 1, kept);
      // A zero stays zero under a huge exponent, and leading zeros in an exponent add nothing: the
      // 100e form is 1e7. 18446744073709551615 is the largest unsigned 64-bit integer and must
      // read although a double cannot hold it exactly.
      EXPECT_NO_THROW(reader(text)) << text;
    }
  }
  // The forms above repeat keys only inside the inserted value, so the top level needs its own
  // check.
  EXPECT_THROW(parse_command_arguments(R"({"receipt":"A","receipt":"B"})"), RecordError) << "the outermost object";
}

}  // namespace
}  // namespace host
