/*
 * Pins the exact bytes build_receipt_job makes from a receipt and a configuration, and the
 * messages with which it refuses one. A job is a 12-byte prefix, the encoded text and a suffix.
 * With default settings the suffix is 6 bytes, so tests slice from begin + 12 to end - 6 to see
 * the text alone. The fallback rules of effective_print_settings are checked apart, through a
 * table.
 */
#include <gtest/gtest.h>

#include "host/command_error.hpp"
#include "host/receipt.hpp"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes job_bytes(std::string_view receipt, const YidaPrintConfig& config = {}) {
  return build_receipt_job(receipt, config).bytes;
}

// Catches CommandFailure alone, so another exception type fails the calling test instead of
// passing as a refusal.
std::string failure_of(std::string_view receipt) {
  try {
    build_receipt_job(receipt, {});
  } catch (const CommandFailure& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(ReceiptJob, DefaultsWithOneLetter) {
  EXPECT_EQ(job_bytes("A"), (Bytes{0x1B, 0x40, 0x1B, 0x4D, 0x00, 0x1D, 0x4C, 0x00, 0x00, 0x1B, 0x33, 0x1E, 0x41,
                                   0x1B, 0x32, 0x0A, 0x0A, 0x0A, 0x0A}));
}

TEST(ReceiptJob, CompactWithMarginSpacingFeedAndCut) {
  YidaPrintConfig c;
  c.font_mode = "compact";
  c.left_margin = 3;
  c.line_spacing = 60;
  c.feed_lines = 1;
  c.cut_paper = true;
  // Margin 3 appears as 0x18, which is 24, so one margin step counts 8. Spacing 60 is 0x3C, and
  // one feed line leaves a single 0x0A before the cut bytes.
  EXPECT_EQ(job_bytes("A", c), (Bytes{0x1B, 0x40, 0x1B, 0x4D, 0x01, 0x1D, 0x4C, 0x18, 0x00, 0x1B, 0x33, 0x3C,
                                      0x41, 0x1B, 0x32, 0x0A, 0x1D, 0x56, 0x00}));
}

TEST(ReceiptJob, LineEndingsBecomeLf) {
  const Bytes job = job_bytes("A\r\nB\rC");
  EXPECT_EQ(Bytes(job.begin() + 12, job.end() - 6), (Bytes{0x41, 0x0A, 0x42, 0x0A, 0x43}));
  // A CR LF pair counts once: CR, CR LF, LF, CR gives four line feeds from five characters.
  EXPECT_EQ(normalize_line_endings("\r\r\n\n\r"), "\n\n\n\n");
}

TEST(ReceiptJob, TextIsSentAsEncodedWithBlankLinesKept) {
  const Bytes job = job_bytes("\n中 \n");
  EXPECT_EQ(Bytes(job.begin() + 12, job.end() - 6), (Bytes{0x0A, 0xD6, 0xD0, 0x20, 0x0A}));
}

struct SettingsCase {
  YidaPrintConfig config;
  EffectivePrintSettings expected;
};

class EffectiveSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(EffectiveSettings, FallBackOrCap) {
  const auto& c = GetParam();
  const auto s = effective_print_settings(c.config);
  EXPECT_EQ(s.compact, c.expected.compact);
  EXPECT_EQ(s.line_spacing, c.expected.line_spacing);
  EXPECT_EQ(s.left_margin, c.expected.left_margin);
  EXPECT_EQ(s.feed_lines, c.expected.feed_lines);
  EXPECT_EQ(s.copies, c.expected.copies);
  EXPECT_EQ(s.cut_paper, c.expected.cut_paper);
}

// The casts are needed because braces refuse to narrow an int. A value above 255 would wrap, so
// rows stay within a byte.
YidaPrintConfig cfg(const char* font, int spacing, int margin, int feed, int copies, bool cut = false) {
  return {font, static_cast<std::uint8_t>(spacing), static_cast<std::uint8_t>(margin),
          static_cast<std::uint8_t>(feed), static_cast<std::uint8_t>(copies), cut};
}
EffectivePrintSettings eff(bool compact, int spacing, int margin, int feed, int copies, bool cut = false) {
  return {compact, static_cast<std::uint8_t>(spacing), static_cast<std::uint8_t>(margin),
          static_cast<std::uint8_t>(feed), static_cast<std::uint8_t>(copies), cut};
}

// Spacing outside 20 to 60, feed outside 1 to 10 and copies outside 1 to 5 fall back to 30, 4 and
// 1, while a margin above 24 is capped. The font name must match exactly: a capital or a trailing
// space means not compact.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectiveSettings,
    ::testing::Values(SettingsCase{cfg("normal", 30, 0, 4, 1), eff(false, 30, 0, 4, 1)},
                      SettingsCase{cfg("compact", 20, 24, 1, 5, true), eff(true, 20, 24, 1, 5, true)},
                      SettingsCase{cfg("Compact", 19, 25, 0, 0), eff(false, 30, 24, 4, 1)},
                      SettingsCase{cfg("compact ", 61, 200, 11, 6), eff(false, 30, 24, 4, 1)},
                      SettingsCase{cfg("", 255, 255, 255, 9), eff(false, 30, 24, 4, 1)},
                      SettingsCase{cfg("compact", 60, 23, 10, 3), eff(true, 60, 23, 10, 3)}));

TEST(ReceiptJob, LeftMarginIsCappedAt24Steps) {
  YidaPrintConfig c;
  c.left_margin = 200;
  const Bytes job = job_bytes("A", c);
  // 24 steps of 8 are 192, or 0xC0, which still fits the low byte, so the high byte stays 0.
  EXPECT_EQ(job[7], 0xC0);
  EXPECT_EQ(job[8], 0x00);
}

TEST(ReceiptJob, Refusals) {
  EXPECT_EQ(failure_of(""), "小票内容不能为空");
  EXPECT_EQ(failure_of(" \t\r\n\r \n"), "小票内容不能为空");
  EXPECT_EQ(failure_of("\u3000"), "小票内容不能为空");
  // Unicode white space alone counts as empty, not as unsupported characters.
  EXPECT_EQ(failure_of("\u00A0\u2028\u205F\u0085"), "小票内容不能为空");
  EXPECT_EQ(failure_of("价格 😀"), "小票包含 YiDa YD583 不支持的字符");
  EXPECT_EQ(failure_of("\uE5E5"), "小票包含 YiDa YD583 不支持的字符");
}

TEST(ReceiptJob, LengthLimitIs16384EncodedBytes) {
  std::string text;
  for (int i = 0; i < 8192; ++i) text += "中";
  const Bytes job = job_bytes(text);
  // Each character takes two encoded bytes, so 8192 of them reach the limit exactly. The 18 bytes
  // around the text are not counted.
  EXPECT_EQ(job.size(), 14u + 16384u + 4u);
  EXPECT_EQ(failure_of(text + "中"), "小票内容过长，无法发送到 YiDa YD583");
  EXPECT_EQ(failure_of(text + "A"), "小票内容过长，无法发送到 YiDa YD583");
  EXPECT_EQ(job_bytes(std::string(16384, 'x')).size(), 16384u + 18u);
}

TEST(ReceiptJob, CopiesAreNotPartOfTheBytes) {
  YidaPrintConfig c;
  c.copies = 3;
  const auto job = build_receipt_job("A", c);
  // The count travels beside the bytes, so whoever sends the job has to repeat it.
  EXPECT_EQ(job.copies, 3);
  EXPECT_EQ(job.bytes, job_bytes("A"));
}

}  // namespace
}  // namespace host
