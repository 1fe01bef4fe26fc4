/*
 * Checks the assembled context, the permission set and the embedded files. Configuration and
 * permissions are compared with literals, so a deliberate change to either needs a matching edit
 * here. The asset tests instead read the front end's build directory when they run and compare it
 * with what was embedded, so the directory must still hold the build from which the table was
 * generated.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "context/app_context.hpp"
#include "wvf/assets.hpp"

namespace {

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Follows a request through resolution and decompression. The two placeholder texts stand for a
// missing file and a failed decompression, so either shows up as a readable mismatch in the
// caller's comparison instead of a null dereference.
std::string served(const wvf::AssetTable& t, std::string_view request) {
  const auto* f = wvf::resolve_asset(*t.files, request);
  if (!f) return "<none>";
  auto bytes = wvf::decompress(*f);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<corrupt>";
}

TEST(AppContext, ConfigurationValues) {
  auto ctx = context::build_app_context(context::embedded_assets());
  const auto& c = ctx.app_config;
  EXPECT_EQ(c.product_name, "青禾智能管理系统 2.0");
  EXPECT_EQ(c.main_binary_name, "mirovel-desktop-v2");
  EXPECT_EQ(c.version, "2.0.0");
  EXPECT_EQ(c.identifier, "com.mirovel.enterprise.desktop.v2");
  EXPECT_FALSE(c.content_security_policy.has_value());
  EXPECT_TRUE(c.component_settings.empty());
  EXPECT_FALSE(c.component_settings.count("updater"));
  // An assertion rather than an expectation, because the next line indexes the first window.
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "青禾智能管理系统 2.0");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1160, 638));
  EXPECT_EQ(w.min_width, 1160);
  EXPECT_EQ(w.min_height, 638);
  // No maximum width and no x position are configured; these must stay unset rather than become
  // zero.
  EXPECT_FALSE(w.max_width.has_value());
  EXPECT_FALSE(w.x.has_value());
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.resizable);
  EXPECT_TRUE(w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.decorations && w.shadow && w.visible && w.focus && w.drag_drop_enabled);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.always_on_bottom ||
               w.skip_taskbar || w.visible_on_all_workspaces || w.content_protected);
  EXPECT_FALSE(w.zoom_hotkeys_enabled || w.browser_extensions_enabled || w.incognito || w.devtools);

  const auto& p = ctx.package_info;
  EXPECT_EQ(p.name, "青禾智能管理系统 2.0");
  EXPECT_EQ(p.version, "2.0.0");
  EXPECT_EQ(p.authors, "Mirovel Systems");
  EXPECT_EQ(p.description, "青禾智能管理系统桌面端");
  EXPECT_EQ(p.crate_name, "enterprise_desktop_2");

  EXPECT_EQ(ctx.default_window_icon.width, 16);
  EXPECT_EQ(ctx.default_window_icon.height, 16);
  // 16 x 16 pixels at four bytes each make 1024 bytes.
  EXPECT_EQ(ctx.default_window_icon.rgba.size(), 1024u);
  std::set<std::uint32_t> colours;
  // Packs red, green and blue into one number per pixel and skips alpha, so pixels that differ
  // only in transparency count as one colour. The icon needs at least three colours to pass.
  for (std::size_t i = 0; i < 1024; i += 4) colours.insert(ctx.default_window_icon.rgba[i] << 16 | ctx.default_window_icon.rgba[i + 1] << 8 | ctx.default_window_icon.rgba[i + 2]);
  EXPECT_GT(colours.size(), 2u) << "the icon is drawn, not blank";
}

// The total is the sum over the modules: app 8, event 4, image 5, menu 22, path 8, resources 1,
// tray 12, webview 5 and window 34. Adding or removing a module command changes both counts below.
TEST(PermissionSet, GrantHas99CommandsForMainAndDialogs) {
  auto set = context::permission_set();
  EXPECT_EQ(set.grants.size(), 99u);
  std::set<std::string> names;
  for (const auto& g : set.grants) {
    names.insert(g.command);
    EXPECT_EQ(g.windows, (std::vector<std::string>{"main", "dialog-*"})) << g.command;
  }
  // The set drops repeats, so 99 names out of 99 grants means that no command was listed twice.
  EXPECT_EQ(names.size(), 99u) << "no command twice";
  std::set<std::string> manifests;
  for (const auto& m : set.manifests) manifests.insert(m.name);
  // Comparing as sets leaves the order of the manifests unchecked, though a missing or extra name
  // fails.
  EXPECT_EQ(manifests, (std::set<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                              "core:resources", "core:tray", "core:webview", "core:window", "dialog"}));
}

TEST(PermissionSet, Check) {
  auto set = context::permission_set();
  // The long label is covered by "dialog-*". The pattern "main" has no wildcard, so "main-2" is
  // refused below, and plain "dialog" is refused because it lacks the hyphen.
  const std::string main = "main", dialog = "dialog-order-create-1700000000000-42";
  struct Case {
    std::string command, label;
    bool allowed;
  } cases[] = {
      {"plugin:webview|create_webview_window", main, true},
      {"plugin:webview|create_webview_window", dialog, true},
      {"plugin:window|set_size", dialog, true},
      {"plugin:window|set_min_size", main, true},
      {"plugin:window|set_resizable", main, true},
      {"plugin:window|center", main, true},
      {"plugin:window|close", dialog, true},
      {"plugin:window|destroy", dialog, true},
      {"plugin:window|get_all_windows", main, true},
      {"plugin:event|emit", dialog, true},
      {"plugin:event|emit_to", main, true},
      {"plugin:event|listen", dialog, true},
      {"plugin:event|unlisten", dialog, true},
      {"plugin:app|version", main, true},
      {"plugin:menu|popup", main, true},
      {"plugin:tray|new", dialog, true},
      // Granted commands, but the label matches neither pattern.
      {"plugin:window|set_size", "settings", false},
      {"plugin:event|emit", "automation-1", false},
      {"plugin:event|listen", "Main", false},
      {"plugin:app|version", "dialog", false},
      {"plugin:window|close", "main-2", false},
      // Never granted, from any window.
      {"plugin:window|set_fullscreen", main, false},
      {"plugin:window|set_always_on_top", main, false},
      {"plugin:window|set_always_on_top", dialog, false},
      {"plugin:window|maximize", main, false},
      {"plugin:window|set_title", dialog, false},
      {"plugin:dialog|save", main, false},
      {"plugin:dialog|open", dialog, false},
      {"plugin:webview|set_webview_zoom", main, false},
      // Names compared exactly.
      {"plugin:window|SET_SIZE", main, false},
      {"plugin:window|set_size ", main, false},
      // Host commands are outside the set.
      {"app_version", main, false},
  };
  // Each failure names the command and the label, since all cases share this line.
  for (const auto& c : cases) EXPECT_EQ(set.allows(c.command, c.label), c.allowed) << c.command << " in " << c.label;
}

TEST(EmbeddedAssets, ServesTheFrontEndBuild) {
  auto t = context::embedded_assets();
  std::string index = read(std::filesystem::path(WEB_DIST_DIR) / "index.html");
  // Stops early if the page could not be read: a failed read also gives an empty string.
  ASSERT_FALSE(index.empty());
  EXPECT_NE(index.find("正在加载，请稍候…"), std::string::npos);
  // Covers three ways to reach the page: directly, by a rewritten form such as "/index" or
  // "/%69ndex.html" (%69 is the letter i), and as the fallback for paths that name no file. A
  // missing script also gets the page, not an error.
  struct Case {
    const char* request;
    const char* expected_path;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/index.html/", "index.html"},
      {"/index", "index.html"},
      {"/%69ndex.html", "index.html"},
      {"/assets/index-00000000.js", "index.html"},
      {"/no/such/page", "index.html"},
  };
  for (const auto& c : cases) {
    const auto* f = wvf::resolve_asset(*t.files, c.request);
    ASSERT_NE(f, nullptr) << c.request;
    EXPECT_EQ(f->path, c.expected_path) << c.request;
    // Compares content as well as path, so an entry with the right name but the wrong offset or
    // length in the blob still fails.
    EXPECT_EQ(served(t, c.request), index) << c.request;
  }
  EXPECT_EQ(wvf::mime_type_for(wvf::resolve_asset(*t.files, "/")->path), "text/html");
}

TEST(EmbeddedAssets, EveryFileRoundTripsAndScriptsAreHashed) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  auto t = context::embedded_assets();
  std::size_t files_on_disk = 0, scripts = 0;
  std::set<std::string> expected_hashes;
  for (const auto& e : std::filesystem::recursive_directory_iterator(WEB_DIST_DIR)) {
    if (!e.is_regular_file()) continue;
    ++files_on_disk;
    std::string rel = std::filesystem::relative(e.path(), WEB_DIST_DIR).generic_string();
    std::string bytes = read(e.path());
    EXPECT_EQ(served(t, "/" + rel), bytes) << rel;
    // The table's own keys have no leading slash, unlike the request above. This direct lookup has
    // no fallback, so it proves that the file itself is present.
    const auto* f = t.files->find(rel);
    ASSERT_NE(f, nullptr) << rel;
    if (rel.ends_with(".js")) {
      ++scripts;
      EXPECT_EQ(wvf::mime_type_for(f->path), "text/javascript") << rel;
      // Hash of the bytes as served, not as stored.
      auto out = wvf::decompress(*f);
      ASSERT_TRUE(out);
      unsigned char digest[crypto_hash_sha256_BYTES];
      crypto_hash_sha256(digest, out->data(), out->size());
      char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
      sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
      // The quotes are part of the stored text, as in a content security policy source.
      expected_hashes.insert(std::string("'sha256-") + b64 + "'");
    }
  }
  // Every file on disk was found above, so equal counts also rule out extra entries in the table.
  EXPECT_EQ(t.files->files().size(), files_on_disk);
  EXPECT_GE(scripts, 1u) << "the build has an entry module";
  EXPECT_EQ(std::set<std::string>(t.script_hashes.begin(), t.script_hashes.end()), expected_hashes);
  // The set comparison hides repeats: two scripts with identical bytes give one set element but
  // two list entries. This count checks that there is one entry per script.
  EXPECT_EQ(t.script_hashes.size(), scripts);
  EXPECT_TRUE(t.page_hashes.empty());
}

}  // namespace
