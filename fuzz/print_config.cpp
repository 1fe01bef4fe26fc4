// The printer settings reader (text and parsed forms agree) and the
// arguments parser on any bytes.
#include <cstdlib>

#include "host/receipt.hpp"
#include "host/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)host::parse_command_arguments(text);
  } catch (const host::RecordError&) {
  }
  host::YidaPrintConfig config;
  try {
    config = host::read_yida_print_config_text(text);
  } catch (const host::RecordError&) {
    return 0;
  }
  if (!(host::read_yida_print_config(nlohmann::json::parse(text)) == config)) std::abort();
  const auto s = host::effective_print_settings(config);
  if (s.line_spacing < 20 || s.line_spacing > 60 || s.left_margin > 24 || s.feed_lines < 1 || s.feed_lines > 10 ||
      s.copies < 1 || s.copies > 5)
    std::abort();
  return 0;
}
