#pragma once
// The GTK 3 + WebKitGTK 4.1 application, one concern per file: start-up and
// the handle (app.cpp), windows and navigation (window.cpp), the asset
// protocol (scheme.cpp), calls, answers and events (bridge.cpp), WebDriver
// sessions (automation.cpp), permission requests and the test position
// (permissions.cpp). What needs no toolkit lives in the core. All of
// it runs on the main thread; other threads reach it only through
// post_to_main (Responder answers included).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "wvf/app.hpp"
#include "wvf/events.hpp"
#include "wvf/framework_commands.hpp"
#include "wvf/host_settings.hpp"
#include "wvf/windows.hpp"

namespace wvf {

// The widgets of one window of the registry.
struct NativeWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;  // the window's only child
  // A size asked for and not yet configured by the window system: GTK
  // reports the old size until then, and centring must use the new one.
  std::optional<std::pair<int, int>> pending_size;
  gint64 pending_since = 0;  // a window manager may refuse the size: give up after a second
};

namespace gtk {

// Per-window signals carry the window's id, never a pointer that could outlive it.
inline gpointer id_data(WindowId id) { return GUINT_TO_POINTER(static_cast<guint>(id)); }
inline WindowId id_of(gpointer data) { return GPOINTER_TO_UINT(data); }

class AppImpl final : public AppHandle, public WindowSystem {
 public:
  AppImpl(Context ctx, InvokeHandler handler, RunOptions options);

  // AppHandle
  const Context& context() const override { return ctx_; }
  bool automation_allowed() const override { return options_.allow_automation; }
  const std::string& identifier() const override { return ctx_.app_config.identifier; }
  std::filesystem::path app_data_dir() const override { return data_dir_; }
  void* native_window(const std::string& label) const override;
  void emit(const std::string& event, const nlohmann::json& payload) override;

  // WindowSystem (window.cpp)
  bool create_window(const WindowOptions& options, std::string& error) override;
  void close_window(WindowRecord& w) override;
  WindowSize size(WindowRecord& w) override;
  WindowPosition position(WindowRecord& w) override;
  void set_size(WindowRecord& w, int width, int height) override;
  void set_min_size(WindowRecord& w, int width, int height) override;
  void set_resizable(WindowRecord& w, bool value) override;
  void center(WindowRecord& w) override;
  void toggle_maximize(WindowRecord& w) override;
  std::string title(WindowRecord& w) override;
  bool is_decorated(WindowRecord& w) override;
  bool is_visible(WindowRecord& w) override;
  bool is_focused(WindowRecord& w) override;
  WindowState state(WindowRecord& w) override;
  int scale_factor(WindowRecord& w) override;

  std::string start();

 private:
  // --- windows and navigation (window.cpp) ---
  WebKitWebView* related_view();
  std::pair<int, int> current_size(const WindowRecord& w);
  void open_external(const char* uri);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer id);
  static void on_view_close(WebKitWebView*, gpointer id);
  static void on_window_destroy(GtkWidget*, gpointer id);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer id);

  // --- the asset protocol (scheme.cpp) ---
  static void on_scheme(WebKitURISchemeRequest* request, gpointer self);

  // --- calls, answers and events (bridge.cpp) ---
  // The window's content manager: its message handler and bridge scripts.
  WebKitUserContentManager* bridge_content(const WindowRecord& w);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer id);
  void finish(std::uint64_t pending_id, const Outcome& outcome);
  void deliver_event(WindowRecord& w, const std::string& event_text);

  // --- permission requests and the test position (permissions.cpp) ---
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer id);
  // Reads the test position's setting (only with --allow-automation).
  void use_test_geolocation();
  static gboolean on_geolocation_start(WebKitGeolocationManager* manager, gpointer self);

  // --- WebDriver sessions (automation.cpp) ---
  void allow_automation();
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  // A call waiting for its answer. The answer is made in the context of the
  // incoming message: a context of our own would be a second JavaScriptCore
  // virtual machine on the main thread, where the bindings expect one per
  // thread.
  struct Pending {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    nlohmann::json call_id;  // the page's number for the call, given back with the answer
  };

  Context ctx_;
  InvokeHandler handler_;
  RunOptions options_;
  WindowRegistry windows_;
  EventRouter events_;
  FrameworkCommands framework_;
  CommandBridge bridge_;
  std::filesystem::path data_dir_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t next_pending_id_ = 1;
  int automation_windows_ = 0;
  bool main_handed_to_automation_ = false;
  std::optional<TestGeolocation> test_geolocation_;
};

extern AppImpl* g_app;  // one application per process

}  // namespace gtk
}  // namespace wvf
