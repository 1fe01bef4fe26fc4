/*
 * Checks the strict base64 decoder in two ways. A table pairs short inputs with their expected
 * bytes or with failure, and a separate test encodes all byte values with its own small encoder
 * and expects them back.
 */
#include <gtest/gtest.h>

#include "host/base64.hpp"

namespace host {
namespace {

// decoded is compared as a C string, so an expected value cannot contain a zero byte; the test of
// all byte values covers that one.
struct Case {
  const char* input;
  const char* decoded;  // nullptr: must fail
};

class Base64Cases : public ::testing::TestWithParam<Case> {};

TEST_P(Base64Cases, DecodesStrictly) {
  const Case& c = GetParam();
  auto result = decode_base64_strict(c.input);
  if (!c.decoded) {
    ASSERT_TRUE(std::holds_alternative<Base64Error>(result)) << c.input;
    EXPECT_FALSE(std::get<Base64Error>(result).text.empty());
  } else {
    // The streamed std::get runs only when the assertion fails, which is when the result does hold
    // the error.
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result))
        << c.input << ": " << std::get<Base64Error>(result).text;
    const auto& bytes = std::get<std::vector<std::uint8_t>>(result);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.decoded) << c.input;
  }
}

// "Zg==" and "Zh==" differ only in the four bits left over after the first byte: g is 32 (100000)
// and h is 33 (100001), so a lenient decoder would read both as "f".
INSTANTIATE_TEST_SUITE_P(
    Table, Base64Cases,
    ::testing::Values(Case{"", ""}, Case{"Zg==", "f"}, Case{"Zm8=", "fo"}, Case{"Zm9v", "foo"},
                      Case{"Zm9vYmFy", "foobar"}, Case{"+/+/", "\xfb\xff\xbf"},
                      Case{"Zg", nullptr},        // padding required
                      Case{"Zm8", nullptr},
                      Case{"Zh==", nullptr},      // non-zero trailing bits
                      Case{"Zm9=", nullptr},
                      Case{"Z===", nullptr},      // too much padding
                      Case{"Zg=a", nullptr}, Case{"Zg==Zm9v", nullptr},  // padding only at the end
                      Case{"Zm9v\n", nullptr}, Case{"Zm 9v", nullptr},   // no white space
                      Case{"Zm-_", nullptr},      // URL-safe alphabet refused
                      Case{"====", nullptr}));

TEST(Base64, DecodesEveryByte) {
  // All 256 byte values, checked through a known encoding of 00..FF.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t i = 0; i < all.size(); i += 3) {
    // The cast to unsigned char matters where char is signed: from 0x80 on, sign extension would
    // otherwise overwrite the neighbouring bits of n.
    std::uint32_t n = static_cast<unsigned char>(all[i]) << 16;
    if (i + 1 < all.size()) n |= static_cast<unsigned char>(all[i + 1]) << 8;
    if (i + 2 < all.size()) n |= static_cast<unsigned char>(all[i + 2]);
    encoded += kAlphabet[(n >> 18) & 63];
    encoded += kAlphabet[(n >> 12) & 63];
    // 256 is 85 * 3 + 1, so the last group holds the single byte 0xFF and becomes "/w==", which
    // covers double padding as well.
    encoded += i + 1 < all.size() ? kAlphabet[(n >> 6) & 63] : '=';
    encoded += i + 2 < all.size() ? kAlphabet[n & 63] : '=';
  }
  auto result = decode_base64_strict(encoded);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
  const auto& bytes = std::get<std::vector<std::uint8_t>>(result);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), all);
}

}  // namespace
}  // namespace host
