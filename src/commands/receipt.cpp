/*
 * Turns receipt text and printer settings into one byte string for the printer. Settings are
 * brought into range first, then the text is normalised, checked and encoded, and only then are
 * the control sequences placed around it. Nothing is sent here, and the copy count travels beside
 * the bytes.
 */
#include "host/receipt.hpp"

#include "host/command_error.hpp"
#include "host/gbk.hpp"
#include "host/text.hpp"

namespace host {

EffectivePrintSettings effective_print_settings(const YidaPrintConfig& c) {
  EffectivePrintSettings s;
  s.compact = c.font_mode == "compact";
  s.line_spacing = c.line_spacing >= 20 && c.line_spacing <= 60 ? c.line_spacing : 30;
  // Unlike the other fields, too large a margin is capped: 30 gives 24, while a line spacing of 70
  // falls back to 30.
  s.left_margin = c.left_margin <= 24 ? c.left_margin : 24;
  s.feed_lines = c.feed_lines >= 1 && c.feed_lines <= 10 ? c.feed_lines : 4;
  s.copies = c.copies >= 1 && c.copies <= 5 ? c.copies : 1;
  s.cut_paper = c.cut_paper;
  return s;
}

std::string normalize_line_endings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair, so CR CR LF gives two line feeds, not three.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_blank_receipt(std::string_view text) { return text::trim_unicode_white_space(text).empty(); }

ReceiptJob build_receipt_job(std::string_view receipt, const YidaPrintConfig& config) {
  const EffectivePrintSettings s = effective_print_settings(config);
  const std::string normalized = normalize_line_endings(receipt);
  if (is_blank_receipt(normalized)) throw CommandFailure("小票内容不能为空");
  auto encoded = encode_gbk(normalized);
  if (!encoded) throw CommandFailure("小票包含 YiDa YD583 不支持的字符");
  // The limit counts GBK bytes, not UTF-8 input or control bytes.
  if (encoded->size() > kMaxReceiptTextBytes) throw CommandFailure("小票内容过长，无法发送到 YiDa YD583");

  ReceiptJob job;
  job.copies = s.copies;
  auto& b = job.bytes;
  b.reserve(14 + encoded->size() + s.feed_lines + 3);
  b.insert(b.end(), {0x1B, 0x40});
  b.insert(b.end(), {0x1B, 0x4D, static_cast<std::uint8_t>(s.compact ? 0x01 : 0x00)});
  // The largest margin gives 24 * 8 = 192, which fits the low byte, so the high byte stays 0.
  b.insert(b.end(), {0x1D, 0x4C, static_cast<std::uint8_t>(s.left_margin * 8), 0x00});
  b.insert(b.end(), {0x1B, 0x33, s.line_spacing});
  b.insert(b.end(), encoded->begin(), encoded->end());
  b.insert(b.end(), {0x1B, 0x32});
  b.insert(b.end(), s.feed_lines, 0x0A);
  if (s.cut_paper) b.insert(b.end(), {0x1D, 0x56, 0x00});
  return job;
}

}  // namespace host
