#pragma once
// The end-to-end test program learns the stand-in's address when it starts,
// so every test can run its own stand-in on a free port. Only that program
// reads the setting, and only with --allow-automation; the product keeps the
// address its front end was built with.
#include <string>

namespace host {

inline constexpr const char* kE2eApiBaseUrlVariable = "MIROVEL_E2E_API_BASE_URL";

// The document-start script that hands the address to the page as the frozen
// window.__mirovelE2eSettings { apiBaseUrl }; empty without automation or
// without an address. The end-to-end front end checks the address itself.
std::string e2e_settings_script(bool allow_automation, const char* api_base_url);

}  // namespace host
