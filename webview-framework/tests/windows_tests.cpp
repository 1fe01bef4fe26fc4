// Window labels, app addresses, navigation and the window registry.
#include <gtest/gtest.h>

#include <string>

#include "wvf/assets.hpp"
#include "wvf/events.hpp"
#include "wvf/windows.hpp"

namespace {

TEST(Windows, Labels) {
  const std::string long_label = "dialog-" + std::string(100000, 'a');
  struct Case {
    std::string label;
    bool valid;
  } cases[] = {
      {"main", true},
      {"dialog-order-create-1700000000000-42", true},
      {"dialog-", true},
      {"Dialog-A-1-2", true},
      {"automation-1", true},
      {"a/b:c_d", true},
      {long_label, true},
      {"", false},
      {"dialog order", false},
      {"dialog-\t", false},
      {" main", false},
      {"main\n", false},
      {std::string("main\0x", 6), false},
      {"a.b", false},
      {"../main", false},
      {"dialog-订单-1-2", false},
      {"di\xC3\xA1logo", false},  // é in UTF-8: bytes a Latin-1 locale would call letters
      {"\xE9", false},            // é in Latin-1
      {long_label + " ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wvf::valid_label(c.label), c.valid) << "[" << c.label.substr(0, 40) << "]";
}

TEST(Windows, AppAddresses) {
  struct Case {
    const char* url;
    const char* address;  // nullptr: refused
  } cases[] = {
      {"", "app://localhost/index.html"},
      {"index.html", "app://localhost/index.html"},
      {"/#/desktop-dialog/confirmation?payload=e30%3D", "app://localhost/#/desktop-dialog/confirmation?payload=e30%3D"},
      {"#/x", "app://localhost/#/x"},
      {"?a=1", "app://localhost/?a=1"},
      {"app://localhost", "app://localhost/"},
      {"app://localhost/", "app://localhost/"},
      {"app://localhost/a/b?c#d", "app://localhost/a/b?c#d"},
      // Encoded dots stay in the path of the app's own origin.
      {"/%2e%2e/%2E%2E/etc/passwd", "app://localhost/%2e%2e/%2E%2E/etc/passwd"},
      {"app://localhost/%2e%2e/x", "app://localhost/%2e%2e/x"},
      {"../x", "app://localhost/../x"},
      {"a:b/c", nullptr},  // a scheme "a"
      {"x/a:b", "app://localhost/x/a:b"},
      // Other schemes, hosts, ports and user info.
      {"https://example.com/", nullptr},
      {"http://localhost/", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,<p>x</p>", nullptr},
      {"about:blank", nullptr},
      {"APP://localhost/", nullptr},
      {"//example.com/x", nullptr},
      {"app://example.com/", nullptr},
      {"app://localhost.example.com/", nullptr},
      {"app://localhostx/", nullptr},
      {"app://localhost:8080/", nullptr},
      {"app://user@localhost/", nullptr},
      {"app://user:secret@localhost/", nullptr},
      {"app://localhost@example.com/", nullptr},
      {"app://localhost\\@example.com/", nullptr},
      {"app:localhost/", nullptr},
  };
  for (const auto& c : cases) {
    auto address = wvf::app_address(c.url);
    if (c.address) EXPECT_EQ(address, std::optional<std::string>(c.address)) << c.url;
    else EXPECT_FALSE(address) << c.url << " -> " << address.value_or("");
  }
}

TEST(Windows, WhatIsTheAppsOwnPage) {
  struct Case {
    const char* uri;
    bool app;
    const char* request_path;  // nullptr: not an app-scheme request
  } cases[] = {
      {"app://localhost", true, ""},
      {"app://localhost/", true, "/"},
      {"app://localhost/index.html?x=1#/a", true, "/index.html"},
      {"app://localhost/a%20b.css", true, "/a%20b.css"},
      {"app://localhost?x", false, ""},
      {"app://localhost#x", false, ""},
      {"app://localhost:8080/", false, nullptr},
      {"app://localhostx/", false, nullptr},
      {"app://user@localhost/", false, nullptr},
      {"APP://localhost/", false, nullptr},
      {"about:blank", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wvf::is_app_address(c.uri), c.app) << c.uri;
    auto path = wvf::app_request_path(c.uri);
    if (c.request_path) EXPECT_EQ(path, std::optional<std::string_view>(c.request_path)) << c.uri;
    else EXPECT_FALSE(path) << c.uri;
  }
}

TEST(Windows, Navigation) {
  using wvf::Navigation;
  struct Case {
    const char* uri;
    bool new_window, gesture;
    Navigation choice;
  } cases[] = {
      {"app://localhost/#/orders", false, false, Navigation::allow},
      {"about:blank", false, false, Navigation::allow},
      {"blob:app://localhost/1234", false, false, Navigation::allow},
      {"data:text/html,x", false, false, Navigation::allow},
      {"https://example.com/", false, true, Navigation::external},
      {"http://example.com/", false, true, Navigation::external},
      {"https://example.com/", false, false, Navigation::ignore},
      {"file:///etc/passwd", false, true, Navigation::ignore},
      {"app://localhost:1/", false, false, Navigation::ignore},
      {"javascript:alert(1)", false, true, Navigation::ignore},
      // window.open and target=_blank never make a view, not even of the app.
      {"app://localhost/#/orders", true, true, Navigation::ignore},
      {"about:blank", true, true, Navigation::ignore},
      {"https://example.com/", true, true, Navigation::external},
      {"https://example.com/", true, false, Navigation::ignore},
      {"", false, true, Navigation::ignore},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wvf::decide_navigation(c.uri, c.new_window, c.gesture), c.choice) << c.uri << " " << c.new_window << c.gesture;
}

TEST(Windows, PermissionRequests) {
  using K = wvf::PermissionKind;
  struct Case {
    const char* uri;
    const char* label;
    K kind;
    bool allowed;
  } cases[] = {
      {"app://localhost/index.html#/office/attendance", "main", K::geolocation, true},
      {"app://localhost/", "main", K::geolocation, true},
      {"app://localhost", "main", K::geolocation, true},
      {"app://localhost/index.html#/dialog/attendance-settings", "dialog-attendance-settings-1700000000000-1", K::geolocation, true},
      {"app://localhost/index.html#/dialog/action", "dialog-action-1-2", K::geolocation, true},
      // other windows: WebDriver's own, a bare prefix, look-alikes
      {"app://localhost/index.html", "automation-1", K::geolocation, false},
      {"app://localhost/index.html", "dialog-", K::geolocation, false},
      {"app://localhost/index.html", "dialogs-1", K::geolocation, false},
      {"app://localhost/index.html", "Main", K::geolocation, false},
      {"app://localhost/index.html", "main2", K::geolocation, false},
      {"app://localhost/index.html", "", K::geolocation, false},
      // other origins in an app window
      {"https://example.com/", "main", K::geolocation, false},
      {"http://localhost/", "main", K::geolocation, false},
      {"app://localhost:1/", "main", K::geolocation, false},
      {"app://localhost.example.com/", "dialog-action-1-2", K::geolocation, false},
      {"app://user@localhost/", "main", K::geolocation, false},
      {"about:blank", "main", K::geolocation, false},
      {"data:text/html,x", "main", K::geolocation, false},
      {"blob:app://localhost/1234", "main", K::geolocation, false},
      {"", "main", K::geolocation, false},
      // every other kind, even for the app's own page in main
      {"app://localhost/index.html", "main", K::notification, false},
      {"app://localhost/index.html", "main", K::user_media, false},
      {"app://localhost/index.html", "main", K::device_info, false},
      {"app://localhost/index.html", "main", K::clipboard, false},
      {"app://localhost/index.html", "dialog-action-1-2", K::pointer_lock, false},
      {"app://localhost/index.html", "main", K::media_key_system, false},
      {"app://localhost/index.html", "main", K::website_data_access, false},
      {"app://localhost/index.html", "main", K::media_plugins, false},
      {"app://localhost/index.html", "main", K::other, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wvf::allow_permission(c.uri, c.label, c.kind), c.allowed)
        << c.uri << " in " << c.label << " asking " << static_cast<int>(c.kind);
}

TEST(Windows, ConfiguredAndAutomationWindows) {
  wvf::WindowConfig config;
  config.label = "main";
  config.url = "index.html";
  config.width = 1160;
  config.height = 638;
  config.min_width = 1160;
  config.min_height = 638;
  config.resizable = false;
  std::string error;
  auto o = wvf::configured_window(config, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->url, "app://localhost/index.html");
  EXPECT_EQ(o->min_width, 1160);
  EXPECT_FALSE(o->resizable);
  EXPECT_TRUE(o->center) << "a window without a position is centred";
  config.x = 10;
  EXPECT_FALSE(wvf::configured_window(config, error)->center);
  config.center = true;
  EXPECT_TRUE(wvf::configured_window(config, error)->center);

  config.url = "https://example.com/";
  EXPECT_FALSE(wvf::configured_window(config, error));
  EXPECT_EQ(error, "窗口 main 的地址不是应用自身的页面");

  auto a = wvf::automation_window(2, "青禾智能管理系统");
  EXPECT_EQ(a.label, "automation-2");
  EXPECT_EQ(a.url, "app://localhost/index.html");
  EXPECT_EQ(a.title, "青禾智能管理系统");
}

TEST(Windows, NoncesAreRandomHex) {
  const std::string a = wvf::random_nonce(), b = wvf::random_nonce();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

TEST(WindowRegistry, KeepsWindowsOnceForCommandsAndEvents) {
  wvf::WindowRegistry windows;
  std::vector<std::pair<std::string, std::string>> delivered;
  wvf::EventRouter events{windows, [&](wvf::WindowRecord& w, const std::string& text) { delivered.emplace_back(w.label, text); }};

  EXPECT_EQ(windows.refusal("main"), std::nullopt);
  auto& main = windows.add("main");
  auto& dialog = windows.add("dialog-a-1-1");
  EXPECT_EQ(main.id, 1u);
  EXPECT_EQ(dialog.id, 2u);
  EXPECT_EQ(windows.find(std::string_view("dialog-a-1-1")), &dialog);
  EXPECT_EQ(windows.find(2), &dialog);
  EXPECT_EQ(windows.find(std::string_view("dialog-a-1-")), nullptr);
  EXPECT_EQ(windows.refusal("main"), std::optional<std::string>("窗口 main 已存在"));
  EXPECT_EQ(windows.refusal("a b"), std::optional<std::string>("窗口标签 a b 无效"));
  EXPECT_EQ(windows.refusal(""), std::optional<std::string>("窗口标签  无效"));

  // A closing window keeps its label taken until it is gone, is no longer
  // listed, takes no events, and what waited for it is dropped.
  events.emit_to(dialog.id, "e", "1", "main");
  EXPECT_EQ(events.queued(dialog.id), 1u);
  windows.close(dialog);
  EXPECT_EQ(events.queued(dialog.id), 0u);
  EXPECT_TRUE(dialog.events.queue.empty());
  EXPECT_EQ(windows.open_labels(), std::vector<std::string>{"main"});
  EXPECT_EQ(windows.refusal("dialog-a-1-1"), std::optional<std::string>("窗口 dialog-a-1-1 已存在"));
  events.listen(dialog.id, "e", 1);
  events.page_ready(dialog.id);
  events.page_ready(main.id);
  events.listen(main.id, "e", 1);
  EXPECT_TRUE(events.emit("e", "2", "main").empty());
  EXPECT_TRUE(events.emit_to(dialog.id, "e", "3", "main").empty());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].first, "main");

  windows.remove(dialog.id);
  EXPECT_EQ(windows.find(2), nullptr);
  EXPECT_EQ(windows.refusal("dialog-a-1-1"), std::nullopt);
  EXPECT_EQ(windows.add("dialog-a-1-1").id, 3u) << "ids are never reused";
  windows.remove(1);
  windows.remove(3);
  EXPECT_TRUE(windows.empty());
}

}  // namespace
