// The receipt job of the YiDa YD583 printer, built without touching a device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.hpp"

namespace host {

inline constexpr std::size_t kMaxReceiptTextBytes = 16384;

// Settings after range checks: out-of-range values take their default, the
// left margin is capped at 24.
struct EffectivePrintSettings {
  bool compact = false;
  std::uint8_t line_spacing = 30;  // 20..60
  std::uint8_t left_margin = 0;    // 0..24
  std::uint8_t feed_lines = 4;     // 1..10
  std::uint8_t copies = 1;         // 1..5
  bool cut_paper = false;
};

EffectivePrintSettings effective_print_settings(const YidaPrintConfig& config);

// CR LF -> LF, then every remaining CR -> LF.
std::string normalize_line_endings(std::string_view text);

// True when nothing but Unicode white space (U+3000 included) is left after
// trimming both ends.
bool is_blank_receipt(std::string_view text);

struct ReceiptJob {
  std::vector<std::uint8_t> bytes;  // one copy
  std::uint8_t copies = 1;
};

// Steps before the device: effective settings, line endings, emptiness, GBK,
// length, then ESC @, ESC M n, GS L nL nH, ESC 3 n, text, ESC 2, LF × feed,
// GS V 0 when cutting. Throws CommandFailure with "小票内容不能为空",
// "小票包含 YiDa YD583 不支持的字符" or "小票内容过长，无法发送到 YiDa YD583".
ReceiptJob build_receipt_job(std::string_view receipt, const YidaPrintConfig& config);

}  // namespace host
