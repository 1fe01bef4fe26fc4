#pragma once
// What an application hands to the framework: its configuration, package
// information, window icon, embedded files and permission set. GTK-free, so
// the application context is built and tested without a display.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace wvf {

struct WindowConfig {
  std::string label;
  std::string url;  // page of the embedded files, e.g. "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height;
  std::optional<int> max_width, max_height;
  std::optional<int> x, y;  // none: centred
  bool center = false;
  bool resizable = true;
  bool maximizable = true, minimizable = true, closable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, skip_taskbar = false;
  bool visible_on_all_workspaces = false, content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool incognito = false;
  bool devtools = false;
};

struct AppConfig {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> content_security_policy;  // none in this build
  std::map<std::string, nlohmann::json> component_settings;
  std::string bundle_icon;
  std::string dev_url;
  std::string frontend_dist;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string crate_name;  // internal package name
};

struct Icon {
  std::span<const std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// One embedded file: its path without the leading "/", the brotli stream of
// its bytes and the uncompressed size.
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
  std::size_t size = 0;
};

// Exact-match map from path to file; the table is static data generated at
// build time, so lookups hand out views into it.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual const EmbeddedFile* find(std::string_view path) const = 0;
  virtual std::span<const EmbeddedFile> files() const = 0;
};

struct AssetTable {
  const AssetSource* files = nullptr;
  std::vector<std::string> script_hashes;          // 'sha256-<base64>' per script file
  std::map<std::string, std::vector<std::string>> page_hashes;  // empty
};

struct PermissionManifest {
  std::string name;                     // core:window, dialog, ...
  std::vector<std::string> default_set; // permission identifiers
  std::vector<std::string> commands;    // allow-/deny- permission per command
};

struct Grant {
  std::string command;               // plugin:<module>|<command>
  std::vector<std::string> windows;  // label globs
};

struct PermissionSet {
  std::vector<PermissionManifest> manifests;
  std::vector<Grant> grants;
  // The grant for a command, or nullptr.
  const Grant* find(std::string_view command) const;
  // True when `command` is granted and `label` matches one of its globs.
  bool allows(std::string_view command, std::string_view label) const;
};

// Glob over window labels: "*" any run of characters, "?" one character.
bool label_matches(std::string_view glob, std::string_view label);

struct Context {
  AppConfig app_config;
  PackageInfo package_info;
  Icon default_window_icon;
  AssetTable assets;
  PermissionSet permission_set;
};

}  // namespace wvf
