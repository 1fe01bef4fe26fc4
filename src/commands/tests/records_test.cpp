#include <gtest/gtest.h>

#include "host/records.hpp"

namespace host {
namespace {

// ---- RememberedLoginCredentials reader

struct LoginCase {
  const char* json;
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
      FAIL() << "accepted " << c.json;
    } catch (const RecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error_part), std::string::npos) << c.json << ": " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginReader,
    ::testing::Values(
        LoginCase{R"({"username":"u","password":"p"})", true, "u", "p"},
        LoginCase{R"({"password":"p","username":"u"})", true, "u", "p"},
        LoginCase{R"({"username":"u","x":{"a":1,"a":2},"password":"p","n":null})", true, "u", "p"},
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
        LoginCase{"[1e999,\"p\"]", false, "", "", "JSON 语法错误"},  // number overflow
        LoginCase{"[\"\xFF\",\"p\"]", false, "", "", "JSON 语法错误"}));

TEST(LoginWriter, WritesCompactJsonInFieldOrder) {
  EXPECT_EQ(write_remembered_login_credentials({"张三", "p\"a\\s\ns/"}),
            "{\"username\":\"张三\",\"password\":\"p\\\"a\\\\s\\ns/\"}");
  EXPECT_EQ(write_remembered_login_credentials({"", ""}), R"({"username":"","password":""})");
  EXPECT_EQ(write_remembered_login_credentials({"\x01", "\t"}), R"({"username":"\u0001","password":"\t"})");
  EXPECT_THROW(write_remembered_login_credentials({"\xFF", ""}), RecordError);
}

TEST(LoginWriter, ReadsBackWhatItWrote) {
  for (const RememberedLoginCredentials& r :
       {RememberedLoginCredentials{"a", "b"}, {"", ""}, {"\"'\\", "\r\n\t中文　"}, {"😀", "\x7f"}})
    EXPECT_EQ(read_remembered_login_credentials(write_remembered_login_credentials(r)), r);
}

// ---- YidaPrintConfig reader

struct ConfigCase {
  const char* json;
  bool ok;
  YidaPrintConfig expected = {};
  const char* error_part = "";
};

YidaPrintConfig config(std::string font, int spacing, int margin, int feed, int copies, bool cut) {
  return {std::move(font), static_cast<std::uint8_t>(spacing), static_cast<std::uint8_t>(margin),
          static_cast<std::uint8_t>(feed), static_cast<std::uint8_t>(copies), cut};
}

class ConfigReader : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigReader, FollowsTheRecordRules) {
  const auto& c = GetParam();
  if (c.ok) {
    EXPECT_EQ(read_yida_print_config_text(c.json), c.expected) << c.json;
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
  EXPECT_THROW(parse_command_arguments(R"({"receipt":"A","config":{"copies":2,"copies":3}})"), RecordError);
}

}  // namespace
}  // namespace host
