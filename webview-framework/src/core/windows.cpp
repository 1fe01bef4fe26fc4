/*
 * Holds the rules for the application's windows and the registry that tracks them. app_address
 * turns a configured address into one under the application's origin, and is_app_address later
 * tests addresses against that origin for navigation and permission requests. A registry record
 * goes through add, close and remove; add checks nothing, so refusal has to be asked first.
 * Between close and remove a record can still be found but is left out of open_labels.
 */
#include "wvf/windows.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace wvf {
namespace {

bool label_char(char c) {
  // ASCII only, whatever the locale says about bytes above 0x7F.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

}  // namespace

bool valid_label(std::string_view label) { return !label.empty() && std::all_of(label.begin(), label.end(), label_char); }

std::optional<std::string> app_address(std::string_view url) {
  const std::string origin = kOrigin;
  if (url.empty()) return origin + "/index.html";
  if (url == origin) return origin + "/";
  if (url.starts_with(origin + "/")) return std::string(url);
  // Must come before the leading slash test below: "//host/x" names another host, not a path of
  // ours.
  if (url.starts_with("//")) return std::nullopt;
  // Any other scheme ("https:", "file:", "app://localhost:1/", ...) is not ours.
  auto colon = url.find(':');
  // A colon marks a scheme only ahead of the first "/", "?" or "#". So "page:1" is refused while
  // "a/b:c" is kept as a relative path; with none of the three present, npos is larger than any
  // colon position.
  if (colon != std::string_view::npos && colon < url.find_first_of("/?#")) return std::nullopt;
  if (url.front() == '/') return origin + std::string(url);
  return origin + "/" + std::string(url);
}

// The origin must end the address or be followed by a slash; a bare prefix test would also accept
// a longer host name or a port.
bool is_app_address(std::string_view uri) {
  const std::string_view origin = kOrigin;
  return uri == origin || (uri.starts_with(origin) && uri.size() > origin.size() && uri[origin.size()] == '/');
}

Navigation decide_navigation(std::string_view uri, bool new_window, bool user_gesture) {
  if (!new_window && (is_app_address(uri) || uri.starts_with("about:") || uri.starts_with("blob:") ||
                      uri.starts_with("data:")))
    return Navigation::allow;
  // New windows never get allow, not even for the application's own pages; a web address leaves
  // for the outside only on a user's gesture.
  if (user_gesture && (uri.starts_with("http://") || uri.starts_with("https://"))) return Navigation::external;
  return Navigation::ignore;
}

bool allow_permission(std::string_view uri, std::string_view label, PermissionKind kind) {
  // WebDriver's extra windows and any page of another origin ask in vain.
  const bool app_window = label == "main" || (label.starts_with("dialog-") && label.size() > 7);
  // "dialog-" is 7 characters long, so a dialog label needs at least one more after the prefix.
  return kind == PermissionKind::geolocation && app_window && is_app_address(uri);
}

std::optional<WindowOptions> configured_window(const WindowConfig& config, std::string& error) {
  auto url = app_address(config.url);
  if (!url) {
    error = "窗口 " + config.label + " 的地址不是应用自身的页面";
    return std::nullopt;
  }
  WindowOptions o;
  o.label = config.label;
  o.url = *url;
  o.title = config.title;
  o.width = config.width;
  o.height = config.height;
  o.min_width = config.min_width;
  o.min_height = config.min_height;
  o.center = config.center || (!config.x && !config.y);
  o.resizable = config.resizable;
  o.decorations = config.decorations;
  o.focus = config.focus;
  o.visible = config.visible;
  return o;
}

WindowOptions automation_window(int number, std::string title) {
  WindowOptions o;
  o.label = "automation-" + std::to_string(number);
  o.url = std::string(kOrigin) + "/index.html";
  o.title = std::move(title);
  return o;
}

std::string random_nonce() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop continues from where the last
  // call stopped.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) throw std::runtime_error("no random source for the window nonce");
    got += static_cast<std::size_t>(n);
  }
  // Each snprintf writes two digits and a NUL that the next pair overwrites; the extra byte holds
  // the last NUL, which the returned 32 characters leave out.
  char hex[sizeof bytes * 2 + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  return std::string(hex, sizeof bytes * 2);
}

// --- the registry ------------------------------------------------------------

std::optional<std::string> WindowRegistry::refusal(std::string_view label) const {
  // A closing window still counts as existing here, so its label is free again only after remove.
  if (!valid_label(label)) return "窗口标签 " + std::string(label) + " 无效";
  if (find(label)) return "窗口 " + std::string(label) + " 已存在";
  return std::nullopt;
}

WindowRecord& WindowRegistry::add(std::string label) {
  auto w = std::make_unique<WindowRecord>();
  // The counter only goes up, so a late lookup with a removed window's id finds nothing instead of
  // a newer window.
  w->id = next_id_++;
  w->label = std::move(label);
  windows_.push_back(std::move(w));
  return *windows_.back();
}

void WindowRegistry::remove(WindowId id) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->id == id; }),
                 windows_.end());
}

// Only marks the record and resets its events; the record stays in the list, and w stays valid,
// until remove is called with its id.
void WindowRegistry::close(WindowRecord& w) {
  w.closing = true;
  w.events = {};
}

WindowRecord* WindowRegistry::find(WindowId id) {
  for (const auto& w : windows_)
    if (w->id == id) return w.get();
  return nullptr;
}

WindowRecord* WindowRegistry::find(std::string_view label) {
  for (const auto& w : windows_)
    if (w->label == label) return w.get();
  return nullptr;
}

const WindowRecord* WindowRegistry::find(std::string_view label) const {
  for (const auto& w : windows_)
    if (w->label == label) return w.get();
  return nullptr;
}

std::vector<std::string> WindowRegistry::open_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_)
    if (!w->closing) labels.push_back(w->label);
  return labels;
}

}  // namespace wvf
