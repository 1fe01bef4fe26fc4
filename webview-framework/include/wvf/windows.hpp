#pragma once
// The application's windows as the framework keeps them: one registry that
// the commands, the event router and the toolkit layer all use, and the
// rules for labels, addresses and navigation. GTK-free.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wvf/config.hpp"

namespace wvf {

inline constexpr const char* kScheme = "app";
inline constexpr const char* kOrigin = "app://localhost";

// Labels are ASCII letters, digits, '-', '/', ':' and '_', at least one.
bool valid_label(std::string_view label);

// A window address given by a page or the configuration, as an absolute
// address of the app scheme ("" is the index page, "/#/x" and "x.html" are
// relative to the origin); nullopt when it points anywhere else.
std::optional<std::string> app_address(std::string_view url);

// Whether a view's address is the app's own origin.
bool is_app_address(std::string_view uri);

// What a view does with a navigation it is asked for.
enum class Navigation {
  allow,     // stays in the view (the app's pages; about:, blob: and data: frames)
  external,  // not in the view; to the system browser (an http(s) address the user clicked)
  ignore,    // not at all
};
// `new_window` for window.open and target=_blank, which never make a view.
Navigation decide_navigation(std::string_view uri, bool new_window, bool user_gesture);

// What a page may ask its view for (WebKit's permission requests).
enum class PermissionKind {
  geolocation,
  notification,
  user_media,  // camera, microphone, screen
  device_info,
  clipboard,
  pointer_lock,
  media_key_system,
  website_data_access,
  media_plugins,
  other,
};
// Whether the view of window `label`, showing `uri`, is granted `kind`: only
// the position, and only to the app's own pages in main or a dialog window.
bool allow_permission(std::string_view uri, std::string_view label, PermissionKind kind);

// A new window: from the configuration, a page's create command or a
// WebDriver session.
struct WindowOptions {
  std::string label;
  std::string url;  // absolute app-scheme address
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height;
  bool center = false, resizable = true, decorations = true, focus = true, visible = true;
};

// A configured window's options, or the start-up error for its address.
std::optional<WindowOptions> configured_window(const WindowConfig& config, std::string& error);

// The n-th window a WebDriver session asks for (after the main window).
WindowOptions automation_window(int number, std::string title);

// 128 random bits as hex, from the system's random source.
std::string random_nonce();

// The toolkit's part of a window (its widgets), defined by the toolkit layer.
struct NativeWindow;

using WindowId = std::uint64_t;

struct WindowRecord {
  WindowId id = 0;
  std::string label;
  std::string nonce;  // what the window's bridge script sends with every call
  bool resizable = true;
  bool closing = false;  // asked to close: no more events, gone on the next turn
  std::shared_ptr<NativeWindow> native;

  // What the event router keeps per window.
  struct Events {
    bool ready = false;  // the page has loaded or listens
    std::deque<std::string> queue;  // what waits for the page
    std::size_t queued_bytes = 0;
    std::map<std::string, std::set<std::int64_t>> listeners;
  } events;
};

class WindowRegistry {
 public:
  // Why a window of that label cannot be made, or nullopt.
  std::optional<std::string> refusal(std::string_view label) const;
  // A new window, last in creation order; ids start at 1.
  WindowRecord& add(std::string label);
  void remove(WindowId id);
  // Marks the window closing: it takes no more events, and what waited goes.
  void close(WindowRecord& w);

  // Closing windows included, until they are removed.
  WindowRecord* find(WindowId id);
  WindowRecord* find(std::string_view label);
  const WindowRecord* find(std::string_view label) const;
  // The labels of the windows not closing, in creation order.
  std::vector<std::string> open_labels() const;

  bool empty() const { return windows_.empty(); }
  auto begin() const { return windows_.begin(); }
  auto end() const { return windows_.end(); }

 private:
  std::vector<std::unique_ptr<WindowRecord>> windows_;  // in creation order
  WindowId next_id_ = 1;
};

}  // namespace wvf
