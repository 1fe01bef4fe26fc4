// The export-name normaliser, the extension correction and the content check of
// pages and records on any bytes.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "host/export_file.hpp"
#include "host/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  auto result = host::normalize_export_file_name(input);
  if (auto* offer = std::get_if<host::ExportFileOffer>(&result)) {
    // An offered name is a plain file name with a known, lower-case extension.
    if (offer->file_name.find_first_of("\"*/:<>?\\|") != std::string::npos) std::abort();
    const std::string& e = offer->extension;
    if (e != "csv" && e != "xlsx" && e != "pdf" && e != "html" && e != "json") std::abort();
    const std::string suffix = "." + offer->extension;
    if (offer->file_name.size() <= suffix.size() ||
        offer->file_name.compare(offer->file_name.size() - suffix.size(), suffix.size(), suffix) != 0)
      std::abort();
    if (!host::text::decode_utf8(offer->file_name)) std::abort();
  }
  // a page let through holds no script element, in any letter case (handlers and addresses are
  // the reader's table tests' to show)
  const std::span<const std::uint8_t> bytes(data, size);
  if (!host::export_content_problem("html", bytes)) {
    std::string lower = input;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower.find("<script") != std::string::npos) std::abort();
  }
  (void)host::export_content_problem("json", bytes);
  for (const char* extension : {"csv", "xlsx"}) {
    const auto corrected = host::correct_export_extension(std::filesystem::path("/out") / input, extension);
    (void)corrected;
  }
  return 0;
}
