#pragma once
// The end-to-end test program learns the stand-in's address when it starts,
// so every test can run its own stand-in on a free port, and may be given
// shorter time limits, so a test of a time-out need not wait it out. Only that
// program reads these settings, and only with --allow-automation; the product
// keeps the address and the limits its front end was built with.
#include <string>

namespace host {

inline constexpr const char* kE2eApiBaseUrlVariable = "MIROVEL_E2E_API_BASE_URL";
// A JSON object of limit name to milliseconds, e.g. {"actionWindowMs":2000};
// the names are the front end's (web/core/limits.ts), which checks them.
inline constexpr const char* kE2eLimitsVariable = "MIROVEL_E2E_LIMITS";

// The document-start script that hands the settings to the page as the frozen
// window.__mirovelE2eSettings { apiBaseUrl?, limits? }; empty without
// automation or without either setting. Limits that are not a JSON object are
// said once on standard error and left out. The end-to-end front end checks
// the values itself.
std::string e2e_settings_script(bool allow_automation, const char* api_base_url, const char* limits = nullptr);

// The script from the environment: only in the end-to-end program
// (e2e_program) and only with automation, else empty and nothing is read.
std::string e2e_settings_from_environment(bool e2e_program, bool allow_automation);

}  // namespace host
