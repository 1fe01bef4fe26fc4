#include <gtest/gtest.h>

#include "host/gbk.hpp"
#include "host/text.hpp"

namespace host {
namespace {

struct Vector {
  char32_t code_point;
  std::vector<std::uint8_t> bytes;  // empty: no GBK code
};

class GbkVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(GbkVectors, EncodesLikeTheWhatwgGbkEncoder) {
  const Vector& v = GetParam();
  std::string utf8;
  text::append_utf8(utf8, v.code_point);
  auto encoded = encode_gbk(utf8);
  if (v.bytes.empty()) {
    EXPECT_FALSE(encoded.has_value()) << std::hex << static_cast<unsigned>(v.code_point);
  } else {
    ASSERT_TRUE(encoded.has_value()) << std::hex << static_cast<unsigned>(v.code_point);
    EXPECT_EQ(*encoded, v.bytes) << std::hex << static_cast<unsigned>(v.code_point);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GbkVectors,
    ::testing::Values(Vector{U'A', {0x41}}, Vector{0x7F, {0x7F}}, Vector{0x00, {0x00}},
                      Vector{0x4E02, {0x81, 0x40}},   // first pointer
                      Vector{0x4FA2, {0x81, 0xFE}},   // trail offset 0x41 above 0x7E
                      Vector{0xFA0C, {0xFE, 0x40}}, Vector{0xE4C5, {0xFE, 0xFE}},  // last pointer
                      Vector{0x3000, {0xA1, 0xA1}},  // first of two pointers of U+3000
                      Vector{0x00F7, {0xA1, 0xC2}}, Vector{0x4E2D, {0xD6, 0xD0}},  // 中
                      Vector{0x20AC, {0x80}},        // GBK flag
                      Vector{0xE5E5, {}},            // excluded
                      Vector{0x1F600, {}},           // emoji: no four-byte forms
                      Vector{0x0080, {}},            // not in the index
                      Vector{0x00A5, {}},            // iconv's GBK differs here
                      // GB18030-2022: vertical forms and ideographs took the bytes of
                      // Private Use code points, which keep them one way only
                      Vector{0xFE10, {0xA6, 0xD9}}, Vector{0x9FB4, {0xFE, 0x59}},
                      Vector{0xE78D, {0xA6, 0xD9}}, Vector{0xE81E, {0xFE, 0x59}},
                      Vector{0xE796, {0xA6, 0xF3}}, Vector{0xE864, {0xFE, 0xA0}},  // ends of that table
                      Vector{0xE797, {0xA6, 0xF6}}));  // a neighbour still in the index

TEST(Gbk, RefusesInvalidUtf8) {
  EXPECT_FALSE(encode_gbk("\xC3").has_value());
  EXPECT_FALSE(encode_gbk("\xED\xA0\x80").has_value());  // a surrogate
}

TEST(Gbk, EncodesMixedText) {
  auto encoded = encode_gbk("A中€\n");
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, (std::vector<std::uint8_t>{0x41, 0xD6, 0xD0, 0x80, 0x0A}));
}

}  // namespace
}  // namespace host
