// What several test files share.
#pragma once

#include <glib.h>

#include <functional>
#include <string_view>

namespace wvftest {

// The bridge nonce the tests' pages are given.
inline constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

// Runs the default main context until `done` or a time limit.
inline void pump_until(const std::function<bool()>& done) {
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(500);
}

}  // namespace wvftest
