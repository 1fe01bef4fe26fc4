#include "host/e2e_settings.hpp"

#include <nlohmann/json.hpp>

namespace host {

std::string e2e_settings_script(bool allow_automation, const char* api_base_url) {
  if (!allow_automation || !api_base_url || !*api_base_url) return {};
  // ASCII-only JSON: any text from the environment becomes one safe literal.
  std::string settings = nlohmann::json{{"apiBaseUrl", api_base_url}}.dump(-1, ' ', true,
                                                                          nlohmann::json::error_handler_t::replace);
  return "(function () {\n"
         "  if (location.protocol !== 'app:') return;\n"
         "  Object.defineProperty(window, '__mirovelE2eSettings', { value: Object.freeze(" +
         settings + ") });\n})();\n";
}

}  // namespace host
