/*
 * Builds the permission set from one list of modules and a separate list of dialog commands. A
 * first pass over the modules writes their manifests, which define what can be allowed or denied;
 * a second pass writes the grants, which name the commands given to windows. Dialog commands enter
 * only the first kind, so adding a command there grants nothing, while adding one to a module
 * grants it at once.
 */
#include <array>
#include <string_view>

#include "context/app_context.hpp"

namespace context {
namespace {

// The views point at string literals, so they stay valid for the life of the program.
struct Module {
  std::string_view name;
  // Commands of the module's default set, then the single permissions added.
  std::vector<std::string_view> defaults;
  std::vector<std::string_view> added;
};

// Both passes in permission_set read this list, so manifests and grants cannot drift apart. It
// holds 92 default commands and 7 added ones, which makes 99 grants.
const std::vector<Module>& modules() {
  static const std::vector<Module> kModules = {
      {"app",
       {"bundle_type", "framework_version", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version"},
       {}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, {}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
        "text"},
       {}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
       {}},
      {"resources", {"close"}, {}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
       {}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {"create_webview_window"}},
      {"window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
        "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
        "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
        "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
       {"center", "close", "destroy", "set_min_size", "set_resizable", "set_size"}},
  };
  return kModules;
}

// Commands of the registered native dialog component: defined, never granted.
constexpr std::array<std::string_view, 5> kDialogCommands = {"ask", "confirm", "message", "open", "save"};

}  // namespace

wvf::PermissionSet permission_set() {
  wvf::PermissionSet set;
  // Filled during the loop with one reference per module, such as "core:window:default", and
  // therefore inserted only afterwards.
  wvf::PermissionManifest core{"core", {}, {}};
  for (const auto& m : modules()) {
    wvf::PermissionManifest manifest{"core:" + std::string(m.name), {}, {}};
    // Iterates over pointers, so neither vector is copied.
    for (auto group : {&m.defaults, &m.added}) {
      for (auto cmd : *group) {
        manifest.commands.push_back("allow-" + std::string(cmd));
        manifest.commands.push_back("deny-" + std::string(cmd));
      }
    }
    // Added commands are left out here: "set_size" gets allow and deny entries in "core:window"
    // but is not part of its default set.
    for (auto cmd : m.defaults) manifest.default_set.push_back("allow-" + std::string(cmd));
    core.default_set.push_back("core:" + std::string(m.name) + ":default");
    set.manifests.push_back(std::move(manifest));
  }
  // Puts "core" ahead of the nine module manifests; "dialog" is appended after them.
  set.manifests.insert(set.manifests.begin(), std::move(core));
  wvf::PermissionManifest dialog{"dialog", {}, {}};
  for (auto cmd : kDialogCommands) {
    dialog.commands.push_back("allow-" + std::string(cmd));
    dialog.commands.push_back("deny-" + std::string(cmd));
    dialog.default_set.push_back("allow-" + std::string(cmd));
  }
  set.manifests.push_back(std::move(dialog));

  // The resolved grant: each core default set plus the window-shaping
  // permissions, for the main window and every secondary window.
  for (const auto& m : modules()) {
    // For module "window" and command "set_size" this yields "plugin:window|set_size". Both groups
    // are granted alike, and the two window patterns go with every grant.
    for (auto group : {&m.defaults, &m.added})
      for (auto cmd : *group)
        set.grants.push_back(wvf::Grant{"plugin:" + std::string(m.name) + "|" + std::string(cmd), {"main", "dialog-*"}});
  }
  return set;
}

}  // namespace context
