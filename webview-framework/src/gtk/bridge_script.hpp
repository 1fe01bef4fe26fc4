#pragma once
#include <string>

namespace wvf::detail {

// The script world that alone sees the host's message handler. Page code
// runs in the main world and in frames, where the handler does not exist.
inline constexpr const char* kBridgeWorld = "wvf-bridge";

// Both scripts are injected at document start into the top frame only.
// The page script (main world) defines the frozen window.__hostBridge; the
// port script (bridge world) holds the message port and the window's nonce
// and passes calls, answers and events between the port and the page
// script over a private DOM node that the page never sees.
std::string page_script(const std::string& label);
std::string port_script(const std::string& nonce);

}  // namespace wvf::detail
