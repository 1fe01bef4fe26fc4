// The receipt job builder: the first six bytes are the settings, the rest is
// the receipt text. An accepted job always has the layout of the table.
#include <cstdlib>

#include "host/command_error.hpp"
#include "host/receipt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  host::YidaPrintConfig config;
  config.font_mode = (data[0] & 1) ? "compact" : "normal";
  config.line_spacing = data[1];
  config.left_margin = data[2];
  config.feed_lines = data[3];
  config.copies = data[4];
  config.cut_paper = data[5] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);
  host::ReceiptJob job;
  try {
    job = host::build_receipt_job(text, config);
  } catch (const host::CommandFailure&) {
    return 0;
  }
  const auto s = host::effective_print_settings(config);
  const std::size_t fixed = 14 + s.feed_lines + (s.cut_paper ? 3 : 0);
  if (job.bytes.size() < fixed + 1 || job.bytes.size() > fixed + host::kMaxReceiptTextBytes) std::abort();
  if (job.bytes[0] != 0x1B || job.bytes[1] != 0x40 || job.bytes[4] != (s.compact ? 1 : 0) ||
      job.bytes[7] != s.left_margin * 8 || job.bytes[11] != s.line_spacing)
    std::abort();
  if (job.copies < 1 || job.copies > 5) std::abort();
  return 0;
}
