// The export-name normaliser and the extension correction on any bytes.
#include <cstdlib>
#include <string>

#include "host/export_file.hpp"
#include "host/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  auto result = host::normalize_export_file_name(input);
  if (auto* offer = std::get_if<host::ExportFileOffer>(&result)) {
    // An offered name is a plain file name with a known, lower-case extension.
    if (offer->file_name.find_first_of("\"*/:<>?\\|") != std::string::npos) std::abort();
    if (offer->extension != "csv" && offer->extension != "xlsx" && offer->extension != "pdf") std::abort();
    const std::string suffix = "." + offer->extension;
    if (offer->file_name.size() <= suffix.size() ||
        offer->file_name.compare(offer->file_name.size() - suffix.size(), suffix.size(), suffix) != 0)
      std::abort();
    if (!host::text::decode_utf8(offer->file_name)) std::abort();
  }
  for (const char* extension : {"csv", "xlsx"}) {
    const auto corrected = host::correct_export_extension(std::filesystem::path("/out") / input, extension);
    (void)corrected;
  }
  return 0;
}
