/*
 * Turns two optional settings into a script that defines one frozen object on the page, or into an
 * empty string when there is nothing to hand over. The environment variant applies its two gates
 * and delegates the rest.
 */
#include "host/e2e_settings.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace host {

std::string e2e_settings_script(bool allow_automation, const char* api_base_url, const char* limits) {
  if (!allow_automation) return {};
  nlohmann::json settings = nlohmann::json::object();
  if (api_base_url && *api_base_url) settings["apiBaseUrl"] = api_base_url;
  if (limits && *limits) {
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // takes the warning branch.
    auto parsed = nlohmann::json::parse(limits, nullptr, false);
    if (parsed.is_object())
      settings["limits"] = std::move(parsed);
    else
      std::fprintf(stderr, "%s is not a JSON object; ignored\n", kE2eLimitsVariable);
  }
  // Also reached when the limits were refused and no address was given.
  if (settings.empty()) return {};
  // ASCII-only JSON: any text from the environment becomes one safe literal.
  std::string literal = settings.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "(function () {\n"
         "  if (location.protocol !== 'app:') return;\n"
         "  Object.defineProperty(window, '__mirovelE2eSettings', { value: Object.freeze(" +
         literal + ") });\n})();\n";
}

std::string e2e_settings_from_environment(bool e2e_program, bool allow_automation) {
  // Returns before getenv, so the variables stay unread outside automation.
  if (!e2e_program || !allow_automation) return {};
  return e2e_settings_script(true, std::getenv(kE2eApiBaseUrlVariable), std::getenv(kE2eLimitsVariable));
}

}  // namespace host
