// The printer settings reader (text and parsed forms agree) and the
// arguments parser on any bytes; neither accepts a key given twice or a
// number its double does not keep (fuzz/json_refusals.hpp).
#include <cstdlib>

#include "host/receipt.hpp"
#include "host/records.hpp"
#include "json_refusals.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool read = true;
  try {
    (void)host::parse_command_arguments(text);
  } catch (const host::RecordError&) {
    read = false;
  }
  const fuzz::Refusals refused = fuzz::refusals_in(text);
  if (read && (refused.duplicate || refused.inexact)) std::abort();
  // Any other JSON nlohmann reads, a byte-order mark aside, is read.
  const bool bom = text.starts_with("\xEF\xBB\xBF");
  if (!read && !bom && !refused.duplicate && !refused.inexact &&
      !nlohmann::json::parse(text, nullptr, false).is_discarded())
    std::abort();
  host::YidaPrintConfig config;
  try {
    config = host::read_yida_print_config_text(text);
  } catch (const host::RecordError&) {
    return 0;
  }
  if (!read) std::abort();  // the same text reader
  if (!(host::read_yida_print_config(nlohmann::json::parse(text)) == config)) std::abort();
  const auto s = host::effective_print_settings(config);
  if (s.line_spacing < 20 || s.line_spacing > 60 || s.left_margin > 24 || s.feed_lines < 1 || s.feed_lines > 10 ||
      s.copies < 1 || s.copies > 5)
    std::abort();
  return 0;
}
