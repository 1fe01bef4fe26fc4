// The bridge message reader: what a page's text becomes, and the errors a
// page is told.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support.hpp"
#include "wvf/message.hpp"

using nlohmann::json;
using Kind = wvf::BridgeMessage::Kind;

namespace {

using wvftest::kNonce;

// Sends the expected nonce, so the outcome depends on the text alone.
wvf::BridgeMessage read(const std::string& text) { return wvf::parse_bridge_message(kNonce, text, kNonce); }

// Builds arrays inside each other: nested(2) is "[[]]".
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(BridgeMessage, ReadsCallsAndRefusesForeignOnes) {
  auto m = read(R"({"id":7,"cmd":"app_version","args":{}})");
  EXPECT_EQ(m.kind, Kind::call);
  EXPECT_EQ(m.command, "app_version");
  EXPECT_EQ(m.args, json::object());
  EXPECT_EQ(m.call_id, 7);

  m = read(R"({"cmd":"plugin:app|version"})");
  EXPECT_EQ(m.kind, Kind::call);
  // A missing args stays null and does not become an empty object, so a command can tell the two
  // apart.
  EXPECT_TRUE(m.args.is_null());
  EXPECT_TRUE(m.call_id.is_null());

  // Another nonce, none, a prefix of it: foreign, with the command and the
  // call number for the answer.
  for (std::string_view sent : {std::string_view("ffffffffffffffffffffffffffffffff"), std::string_view(""),
                                kNonce.substr(0, 31), std::string_view("0123456789abcdef0123456789abcdef0")}) {
    m = wvf::parse_bridge_message(sent, R"({"id":3,"cmd":"app_version","args":{"a":1}})", kNonce);
    EXPECT_EQ(m.kind, Kind::foreign) << sent;
    EXPECT_EQ(m.command, "app_version");
    EXPECT_EQ(m.call_id, 3);
    // A foreign message keeps only what its refusal needs; its arguments are not passed on.
    EXPECT_TRUE(m.args.is_null());
  }
  // Plain equality would accept two empty strings, so an empty expected nonce has to be refused
  // separately.
  EXPECT_EQ(wvf::parse_bridge_message("", R"({"cmd":"x"})", "").kind, Kind::foreign) << "no nonce matches nothing";
  // A failure keeps the call number, so the page still gets its answer.
  m = read(R"({"id":9,"cmd":"x","args":{"a":}})");
  EXPECT_EQ(m.kind, Kind::malformed);
  EXPECT_EQ(m.call_id, 9);
  EXPECT_EQ(read(R"({"id":"9","cmd":"x"})").kind, Kind::malformed) << "the call number is a number";
}

// A lone surrogate does not make the message malformed. It is kept as its three-byte pattern,
// U+D83D as ED A0 BD, and the first argument that holds one is recorded, so each command can
// decide whether to take it.
TEST(BridgeMessage, KeepsLoneSurrogatesAndNamesTheirArgument) {
  struct Case {
    const char* args;
    const char* argument;  // the first argument holding one, or ""
    json expect;
  };
  const Case cases[] = {
      {R"({"fileName":"a\ud83d.csv","contentBase64":"QQ=="})", "fileName",
       {{"fileName", "a\xED\xA0\xBD.csv"}, {"contentBase64", "QQ=="}}},
      {R"({"text":"\ud83d\ude00 \u4e2d"})", "", {{"text", "\xF0\x9F\x98\x80 \xE4\xB8\xAD"}}},
      {R"({"a":"ok","b":"\udc00","c":"\ud800\u0041"})", "b", {{"a", "ok"}, {"b", "\xED\xB0\x80"}, {"c", "\xED\xA0\x80" "A"}}},
      {R"({"payload":{"list":[1,"\ud800"]}})", "payload", {{"payload", {{"list", {1, "\xED\xA0\x80"}}}}}},
      {R"({"\ud800":1})", "\xED\xA0\x80", {{"\xED\xA0\x80", 1}}},
      {R"("\udfff")", "args", "\xED\xBF\xBF"},
  };
  for (const auto& c : cases) {
    auto m = read(std::string(R"({"cmd":"c","args":)") + c.args + "}");
    EXPECT_EQ(m.kind, Kind::call) << c.args << m.error;
    EXPECT_EQ(m.invalid_text_argument, c.argument) << c.args;
    EXPECT_EQ(m.args, c.expect) << c.args;
  }
  EXPECT_FALSE(wvf::is_valid_utf8("a\xED\xA0\xBD"));
  EXPECT_TRUE(wvf::is_valid_utf8("\xF0\x9F\x98\x80 \xE4\xB8\xAD"));
}

TEST(BridgeMessage, RefusesWhatCannotBeReadNamingTheCommandAndArgument) {
  const std::string depth = "嵌套超过 1000 层";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"cmd":"x","args":{"a":}})", "命令 x 的参数 a 无效：不是有效的 JSON"},
      {R"({"cmd":"x","args":{"a":1,"b":tru}})", "命令 x 的参数 b 无效：不是有效的 JSON"},
      {R"({"cmd":"x","args":{"a":"\x"}})", "命令 x 的参数 a 无效：不是有效的 JSON"},
      {R"({"cmd":"x","args":{"a":"\u12"}})", "命令 x 的参数 a 无效：不是有效的 JSON"},
      {R"({"cmd":"x","args":{"a":1e400}})", "命令 x 的参数 a 无效：有无法按原值读取的数字（超出范围或位数过多）"},
      {R"({"cmd":"x","args":{"a":01}})", "命令 x 的参数 a 无效：不是有效的 JSON"},
      {R"({"cmd":"x","args":[1,}})", "命令 x 的参数 args 无效：不是有效的 JSON"},
      {R"({"cmd":"x","args":{}}})", "命令 x 的参数 args 无效：不是有效的 JSON"},
      // Caught by the tokenizer, before any field is read.
      {R"({"cmd":"x","args":{}} trailing)", "命令消息不是有效的 JSON"},
      {R"({"cmd":"x","args":{"a":"tab	raw"}})", "命令消息不是有效的 JSON"},
      {R"({"cmd":"x","args":{})", "命令 x 的参数 args 无效：不是有效的 JSON"},
      {R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":)" + nested(1001) + "}}",
       "命令 plugin:event|emit 的参数 payload 无效：" + depth},
      {R"({"cmd":"plugin:event|emit","args":{"payload":)" + nested(5000) + "}}",
       "命令 plugin:event|emit 的参数 payload 无效：" + depth},
      {"not json", "命令消息不是有效的 JSON"},
      {"", "命令消息不是有效的 JSON"},
      {R"(["cmd","x"])", "命令消息不是有效的 JSON"},
      {R"({"cmd":1,"args":{}})", "命令消息不是有效的 JSON"},
      {R"({"args":{}})", "命令消息缺少命令名"},
      // A key given twice, at any level, refuses the message whichever value is kept.
      {R"({"cmd":"x","cmd":"y"})", "命令消息有重复的键 cmd"},
      {R"({"cmd":1,"cmd":"x"})", "命令消息不是有效的 JSON"},
      {R"({"id":1,"cmd":"x","args":{},"id":2})", "命令消息有重复的键 id"},
      {R"({"cmd":"x","args":{},"args":{"a":1}})", "命令消息有重复的键 args"},
      {R"({"cmd":"x","args":{"a":"\ud800","a":"ok"}})", "命令 x 的参数 args 无效：有重复的键 a"},
      {R"({"cmd":"x","args":{"p":1,"p":{"b":2}}})", "命令 x 的参数 args 无效：有重复的键 p"},
      {R"({"cmd":"x","args":{"o":{"k":1,"\u006b":[2]}}})", "命令 x 的参数 o 无效：有重复的键 k"},
      {R"({"cmd":"x","args":{"l":[{},{"k":1,"k":1}]}})", "命令 x 的参数 l 无效：有重复的键 k"},
      {R"({"cmd":"x","args":{},"extra":{"k":1,"k":1}})", "命令消息有重复的键 k"},
  };
  for (const auto& c : cases) {
    auto m = read(c.text);
    // The text is cut to 80 characters, so a failure in the row nested 5000 deep stays readable.
    EXPECT_EQ(m.kind, Kind::malformed) << c.text.substr(0, 80);
    EXPECT_EQ(m.error, c.error) << c.text.substr(0, 80);
    EXPECT_TRUE(m.args.is_null());
  }
  // The limit itself is allowed: 1000 levels inside the argument pass, and the row above with 1001
  // does not.
  auto deepest = read(R"({"cmd":"c","args":{"payload":)" + nested(1000) + "}}");
  EXPECT_EQ(deepest.kind, Kind::call) << deepest.error;
}

// Every value here reads as nlohmann reads it (numbers keep their kind), and
// nlohmann's refusals are refusals here too. Numbers no double keeps, which
// nlohmann reads, are refused: RefusesNumbersNoDoubleKeeps.
TEST(BridgeMessage, ValuesReadAsNlohmannReadsThem) {
  // No expected results are written down, because nlohmann's own parse of each text supplies them.
  // The list can therefore mix good and bad values, but a number that only nlohmann accepts
  // belongs in the next test.
  const std::string values[] = {
      "0", "-0", "1", "-1", "9223372036854775807", "9223372036854775808", "18446744073709551615",
      "-9223372036854775808", "1.5",
      "-2.5e-3", "1E5", "1e308", "5e-324", "true", "false", "null", R"("")", R"("\"\\\/\b\f\n\r\t")",
      R"("\u0000\u001f\u4e2d\uFFFF")", "\"中文 €\"", "[]", "{}", R"([1,[2,[3,{"a":[]}]]])",
      R"( { "x" : [ 1 , 2 ] } )", "[1,]", "{,}", "[1 2]", "{\"a\" 1}", "+1", ".5", "1.",
      "0x10", "NaN", "Infinity", "'a'", "\"\x01\"", "nul", "[", "]",
      // Beyond 64 bits and at the double's edges, where the double keeps them, and beyond its range.
      "100000000000000000000", "18446744073709552000", "1.7976931348623157e308",
      "2.2250738585072014e-308", "0e99999999999999999999", "-0.0", "1.5e+3", "1E-0", "-", "1e", "1.e5", "--1", "1e+",
      "1" + std::string(308, '0'), "100e000000000000000000005", "1e99999999999999999999",
      // Next to a power of two the shortest text is not the nearest of its length.
      "7.120236347223045e-307", "-5.940911144672375e-213",
  };
  for (const auto& value : values) {
    auto m = read(R"({"cmd":"c","args":{"v":)" + value + "}}");
    // With exceptions turned off, a refused text gives a discarded value, which marks the rows
    // where the bridge must refuse as well.
    json expect = json::parse(value, nullptr, false);
    if (expect.is_discarded()) {
      EXPECT_EQ(m.kind, Kind::malformed) << value;
      continue;
    }
    ASSERT_EQ(m.kind, Kind::call) << value << " " << m.error;
    EXPECT_EQ(m.args["v"], expect) << value;
    // Equality alone is not enough, since nlohmann holds 1 and 1.0 to be equal; the type check
    // catches an integer that turned into a double.
    EXPECT_EQ(m.args["v"].type(), expect.type()) << value;
  }
}

// A number no double keeps is refused wherever it stands, never read as 0,
// as infinity or as a neighbour (simdjson read the first as 0): more digits
// than the double keeps, beyond its range, too small for it.
TEST(BridgeMessage, RefusesNumbersNoDoubleKeeps) {
  const std::string reason = "有无法按原值读取的数字（超出范围或位数过多）";
  // The digits count, not only the value. 18446744073709551616 is exactly 2 to the power 64, which
  // a double can hold, yet it is refused, while 18446744073709552000, the shortest text for that
  // double, passes in the test above. 2.4e-324 would round to 0 and 2.5e-324 to the smallest
  // double above it, so both are refused.
  const std::string values[] = {
      "100000000000000000000000.5", "1.00000000000000000000000005", "12345678901234567890.5",
      "0.1234567890123456789012", "-123456789012345678901.5", "500.000000000000000000001", "18446744073709551616",
      "123456789012345678901", "-9223372036854775809", "-9223372036854775808.0", "9007199254740993.0",
      "0.30000000000000004441", "7.1202363472230444e-307",
      "1e-400", "-1e-400", "2.4e-324", "2.5e-324", "1.7976931348623159e308", "1e400", "1e-99999999999999999999",
      std::string(400, '9'), "0." + std::string(400, '0') + "1", "-0." + std::string(400, '7'),
  };
  for (const auto& value : values) {
    // The number sits inside an array, and the error still names the argument v.
    auto m = read(R"({"cmd":"c","args":{"v":[)" + value + "]}}");
    EXPECT_EQ(m.kind, Kind::malformed) << value;
    EXPECT_EQ(m.error, "命令 c 的参数 v 无效：" + reason) << value;
  }
  // In id or in an unused field there is no argument to name, so the message as a whole is blamed.
  const std::pair<std::string, std::string> messages[] = {
      {R"({"cmd":"plugin:window|set_size","args":{"width":100000000000000000000000.5,"height":500}})",
       "命令 plugin:window|set_size 的参数 width 无效：" + reason},
      {R"({"id":1e-400,"cmd":"x"})", "命令消息" + reason},
      {R"({"cmd":"x","args":{},"extra":123456789012345678901})", "命令消息" + reason},
  };
  for (const auto& [text, error] : messages) {
    auto m = read(text);
    EXPECT_EQ(m.kind, Kind::malformed) << text;
    EXPECT_EQ(m.error, error) << text;
  }
}

// Spaces around a value are cut off, those within it stay, and string escapes are not decoded.
// This is what lets an event's payload travel as the page wrote it. An argument that is absent
// gives "", while a null one gives the text "null".
TEST(BridgeMessage, KeepsEachArgumentsTextAsSent) {
  auto m = read(R"({"cmd":"c","args":{"a": 1 , "payload" : {"x":[1, "y"]} ,"s":"t\"q","n":null,"e":[]}})");
  ASSERT_EQ(m.kind, Kind::call) << m.error;
  EXPECT_EQ(m.argument_text("a"), "1");
  EXPECT_EQ(m.argument_text("payload"), R"({"x":[1, "y"]})");
  EXPECT_EQ(m.argument_text("s"), R"("t\"q")");
  EXPECT_EQ(m.argument_text("n"), "null");
  EXPECT_EQ(m.argument_text("e"), "[]");
  EXPECT_EQ(m.argument_text("missing"), "");
}

TEST(BridgeMessage, ReadsLargeTextWhole) {
  std::string big(5 << 20, 'A');
  // Breaks up the run of A so that a lost or shifted block shows. The step 997 is odd, so the
  // marks alternate: '+' at 0, '/' at 997, '+' at 1994.
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = (i % 2) ? '/' : '+';
  std::string escaped = big;
  // Adds ten characters of escapes that decode to five bytes, so everything after them lands five
  // bytes earlier than in the source, and a plain copy of the text would not match.
  escaped.insert(1234, "\\n\\u4e2d\\\"");
  auto m = read(R"({"cmd":"save_export_file","args":{"fileName":"a.csv","contentBase64":")" + escaped + "\"}}");
  ASSERT_EQ(m.kind, Kind::call) << m.error;
  std::string expect = big;
  // The same place as in the escaped text, since nothing before 1234 changes its length.
  expect.insert(1234, "\n\xE4\xB8\xAD\"");
  EXPECT_EQ(m.args["contentBase64"].get<std::string>(), expect);
}

}  // namespace
