#pragma once
#include <string>

namespace wvf::detail {
// The script injected at document start into the top frame of every view:
// defines the frozen window.__hostBridge for pages of the app scheme.
std::string bridge_script(const std::string& label, const std::string& nonce);
}  // namespace wvf::detail
