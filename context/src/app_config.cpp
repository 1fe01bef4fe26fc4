/*
 * Builds the application's fixed configuration and package data from literals and gathers them,
 * with the icon, the permission set and the embedded files, into one context. Both app_config and
 * package_info return a fresh value on each call, so changing a returned copy does not affect
 * later ones. The asset table is the only input from outside.
 */
#include "context/app_context.hpp"

namespace context {

wvf::AppConfig app_config() {
  wvf::AppConfig c;
  c.product_name = "青禾智能管理系统 2.0";
  c.main_binary_name = "mirovel-desktop-v2";
  c.version = "2.0.0";
  c.identifier = "com.mirovel.enterprise.desktop.v2";
  c.content_security_policy = std::nullopt;
  c.component_settings = {};  // no "updater": no update component, ever
  c.bundle_icon = "icons/icon.ico";
  c.dev_url = "http://localhost:5173";
  c.frontend_dist = "../web/dist";

  wvf::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = c.product_name;
  main.width = 1160;
  // The minimum size equals the initial size, so change both pairs together.
  main.height = 638;
  main.min_width = 1160;
  main.min_height = 638;
  main.center = true;
  main.resizable = false;
  main.maximizable = main.minimizable = main.closable = true;
  main.decorations = true;
  main.shadow = true;
  main.visible = true;
  main.focus = true;
  main.drag_drop_enabled = true;
  main.zoom_hotkeys_enabled = false;
  main.browser_extensions_enabled = false;
  main.incognito = false;
  main.devtools = false;
  c.windows.push_back(std::move(main));
  return c;
}

wvf::PackageInfo package_info() {
  // Name and version repeat the literals in app_config; nothing links them, so edit both places.
  return wvf::PackageInfo{
      .name = "青禾智能管理系统 2.0",
      .version = "2.0.0",
      .authors = "Mirovel Systems",
      .description = "青禾智能管理系统桌面端",
      .crate_name = "enterprise_desktop_2",
  };
}

wvf::Context build_app_context(wvf::AssetTable assets) {
  wvf::Context ctx;
  ctx.app_config = app_config();
  ctx.package_info = package_info();
  ctx.default_window_icon = default_window_icon();
  // The table arrives by value, so moving it avoids copying its script hashes.
  ctx.assets = std::move(assets);
  ctx.permission_set = permission_set();
  return ctx;
}

}  // namespace context
