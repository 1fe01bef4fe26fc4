// GTK 3 + WebKitGTK 4.1 implementation of the framework. Everything here
// runs on the main thread; other threads reach it only through post_to_main
// (Responder answers included).
#include "wvf/app.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "bridge_script.hpp"
#include "gl_probe.hpp"
#include "wvf/args.hpp"
#include "wvf/assets.hpp"
#include "wvf/errors.hpp"
#include "wvf/events.hpp"
#include "wvf/host_settings.hpp"
#include "wvf/main_loop.hpp"
#include "wvf/message.hpp"

namespace wvf {
namespace {

using nlohmann::json;

constexpr const char* kMessageHandler = "hostBridge";

struct Window {
  std::uint64_t id = 0;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string nonce;
  bool resizable = true;
  bool closing = false;
  // A size asked for and not yet configured by the window system: GTK
  // reports the old size until then, and centring must use the new one.
  std::optional<std::pair<int, int>> pending_size;
  gint64 pending_since = 0;  // a window manager may refuse the size: give up after a second
};

// A call waiting for its answer. The answer is made in the context of the
// incoming message: a context of our own would be a second JavaScriptCore
// virtual machine on the main thread, where the bindings expect one per
// thread.
struct Pending {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  json call_id;  // the page's number for the call, given back with the answer
};

struct WindowOptions {
  std::string label;
  std::string url;  // absolute app-scheme address
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height;
  bool center = false, resizable = true, decorations = true, focus = true, visible = true;
};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool valid_label(std::string_view label) {
  if (label.empty()) return false;
  return std::all_of(label.begin(), label.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  return starts_with(u, std::string(kOrigin) + "/") || u == kOrigin;
}

// A window address given by a page or the configuration, as an absolute
// address of the app scheme; nullopt when it points anywhere else.
std::optional<std::string> app_address(std::string_view url) {
  const std::string origin = kOrigin;
  if (url.empty()) return origin + "/index.html";
  if (url == origin) return origin + "/";
  if (starts_with(url, origin + "/")) return std::string(url);
  if (starts_with(url, "//")) return std::nullopt;
  // Any other scheme ("https:", "file:", ...) is not ours.
  auto colon = url.find(':');
  if (colon != std::string_view::npos && colon < url.find_first_of("/?#")) return std::nullopt;
  if (url.front() == '/') return origin + std::string(url);
  return origin + "/" + std::string(url);
}

std::string random_nonce() {
  guint32 a = g_random_int(), b = g_random_int(), c = g_random_int(), d = g_random_int();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", a, b, c, d);
  return buf;
}

// WebKit's hardware acceleration policy for this machine and setting; with
// `tell`, the policy in effect and why go to standard error.
void apply_acceleration_policy(WebKitSettings* settings, bool tell) {
  const char* value = std::getenv(kAccelerationVariable);
  auto setting = parse_acceleration_setting(value ? value : "");
  if (!setting) {
    std::fprintf(stderr, "%s=%s is not auto, never or always; auto is used\n", kAccelerationVariable, value);
    setting = AccelerationSetting::automatic;
  }
  const AccelerationChoice choice = choose_acceleration(*setting, has_render_node("/dev/dri"), &probe_gl_renderer);
  webkit_settings_set_hardware_acceleration_policy(settings, choice.policy == AccelerationPolicy::never
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  if (!tell) return;
  const auto now = webkit_settings_get_hardware_acceleration_policy(settings);
  std::fprintf(stderr, "hardware acceleration: %s (%s)\n",
               now == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER    ? "never"
               : now == WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS ? "always"
                                                                   : "on demand",
               choice.reason.c_str());
}

class AppImpl;
AppImpl* g_app = nullptr;  // one application per process

class AppImpl final : public AppHandle {
 public:
  AppImpl(Context ctx, InvokeHandler handler, RunOptions options)
      : ctx_(std::move(ctx)), handler_(std::move(handler)), options_(std::move(options)),
        events_([this](EventRouter::WindowId id, const std::string& event_text) {
          if (Window* w = find_id(id)) deliver_event(*w, event_text);
        }) {
    data_dir_ = std::filesystem::path(g_get_user_data_dir()) / ctx_.app_config.identifier;
  }

  // AppHandle
  const Context& context() const override { return ctx_; }
  bool automation_allowed() const override { return options_.allow_automation; }
  const std::string& identifier() const override { return ctx_.app_config.identifier; }
  std::filesystem::path app_data_dir() const override { return data_dir_; }
  void* native_window(const std::string& label) const override {
    const Window* w = find(label);
    return w ? w->window : nullptr;
  }
  void emit(const std::string& event, const json& payload) override {
    events_.emit(event, payload.dump(-1, ' ', false, json::error_handler_t::replace), "host");
  }

  std::string start();

 private:
  // --- windows -----------------------------------------------------------
  Window* find(std::string_view label) const {
    for (const auto& w : windows_)
      if (w->label == label) return w.get();
    return nullptr;
  }
  Window* find_id(std::uint64_t id) const {
    for (const auto& w : windows_)
      if (w->id == id) return w.get();
    return nullptr;
  }
  Window* find_view(WebKitWebView* view) const {
    for (const auto& w : windows_)
      if (w->view == view) return w.get();
    return nullptr;
  }

  Window* create_window(const WindowOptions& o, std::string& error);
  void destroy_later(Window& w);
  void apply_size(Window& w, int width, int height);
  void apply_min_size(Window& w, int width, int height);
  void apply_resizable(Window& w, bool value);
  void center(Window& w);

  // --- signals -----------------------------------------------------------
  static void on_scheme(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_window_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  void open_external(const char* uri, bool user_gesture);

  // --- commands ----------------------------------------------------------
  void dispatch(Window& caller, BridgeMessage& message, const Responder& responder);
  void framework_command(Window& caller, const BridgeMessage& message, const Responder& responder);
  Window& target(Window& caller, const Args& args);
  void finish(std::uint64_t pending_id, const Outcome& outcome);

  // --- events ------------------------------------------------------------
  void deliver_event(Window& w, const std::string& event_text);

  Context ctx_;
  InvokeHandler handler_;
  RunOptions options_;
  EventRouter events_;
  std::filesystem::path data_dir_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t next_window_id_ = 1;
  std::uint64_t next_pending_id_ = 1;
  int automation_windows_ = 0;
  bool main_handed_to_automation_ = false;
};

// ---------------------------------------------------------------------------

std::string AppImpl::start() {
  if (!gtk_init_check(nullptr, nullptr)) return "无法连接图形显示（cannot open display）";
  if (ctx_.app_config.windows.empty()) return "配置中没有窗口";
  if (!ctx_.assets.files) return "没有内嵌的前端文件";

  // Cookies and storage hold the session: the folder is the user's alone.
  if (auto error = ensure_private_folder(data_dir_)) std::fprintf(stderr, "web view data folder: %s\n", error->c_str());
  auto base = data_dir_.string();
  auto cache = (std::filesystem::path(g_get_user_cache_dir()) / ctx_.app_config.identifier).string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                                                    "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(web_context_),
                                               (data_dir_ / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  // The scheme is registered before the first view exists.
  webkit_web_context_register_uri_scheme(web_context_, kScheme, &AppImpl::on_scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  settings_ = webkit_settings_new();
  const WindowConfig& first = ctx_.app_config.windows.front();
  webkit_settings_set_enable_developer_extras(settings_, first.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
  if (options_.allow_automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings_, TRUE);
  apply_acceleration_policy(settings_, options_.allow_automation);

  if (options_.allow_automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(&AppImpl::on_automation_started), this);
  }

  for (const WindowConfig& wc : ctx_.app_config.windows) {
    WindowOptions o;
    o.label = wc.label;
    auto url = app_address(wc.url);
    if (!url) return "窗口 " + wc.label + " 的地址不是应用自身的页面";
    o.url = *url;
    o.title = wc.title;
    o.width = wc.width;
    o.height = wc.height;
    o.min_width = wc.min_width;
    o.min_height = wc.min_height;
    o.center = wc.center || (!wc.x && !wc.y);
    o.resizable = wc.resizable;
    o.decorations = wc.decorations;
    o.focus = wc.focus;
    o.visible = wc.visible;
    std::string error;
    if (!create_window(o, error)) return error;
  }

  gtk_main();
  std::exit(0);
}

Window* AppImpl::create_window(const WindowOptions& o, std::string& error) {
  if (!valid_label(o.label)) {
    error = "窗口标签 " + o.label + " 无效";
    return nullptr;
  }
  if (find(o.label)) {
    error = "窗口 " + o.label + " 已存在";
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->id = next_window_id_++;
  w->label = o.label;
  w->nonce = random_nonce();
  w->resizable = o.resizable;

  // One content manager per window: its script messages tell the host
  // which window called. The handler exists only in the bridge world, which
  // only the port script of the top frame runs in: no frame and no page
  // code can post to it.
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kMessageHandler, detail::kBridgeWorld);
  g_signal_connect(ucm, "script-message-with-reply-received::hostBridge", G_CALLBACK(&AppImpl::on_message),
                   GUINT_TO_POINTER(static_cast<guint>(w->id)));
  std::string page = detail::page_script(w->label);
  std::string port = detail::port_script(w->nonce);
  WebKitUserScript* scripts[] = {
      webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
      webkit_user_script_new_for_world(port.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, detail::kBridgeWorld, nullptr,
                                       nullptr),
  };
  for (WebKitUserScript* script : scripts) {
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
  }
  if (const char* log = options_.allow_automation ? std::getenv("WVF_TEST_NONCE_LOG") : nullptr) {
    // Tests play a page that leaked its nonce to a frame.
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s %s\n", w->label.c_str(), w->nonce.c_str());
      std::fclose(f);
    }
  }

  // Later windows share the web process of an existing one.
  WebKitWebView* related = nullptr;
  if (Window* main = find("main")) related = main->view;
  else if (!windows_.empty()) related = windows_.front()->view;

  GObject* view_object;
  if (related) {
    // A related view takes its context and its automation mark from the
    // view it is related to.
    view_object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", ucm,
                                        "settings", settings_, nullptr));
  } else {
    view_object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                        ucm, "settings", settings_, "is-controlled-by-automation",
                                        options_.allow_automation ? TRUE : FALSE, nullptr));
  }
  g_object_unref(ucm);
  w->view = WEBKIT_WEB_VIEW(view_object);

  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w->window, o.title.c_str());
  gtk_window_set_decorated(w->window, o.decorations);
  gtk_window_set_default_size(w->window, o.width, o.height);
  if (ctx_.default_window_icon.rgba.size() ==
      static_cast<std::size_t>(ctx_.default_window_icon.width * ctx_.default_window_icon.height * 4) &&
      ctx_.default_window_icon.width > 0) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(ctx_.default_window_icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               ctx_.default_window_icon.width, ctx_.default_window_icon.height,
                                               ctx_.default_window_icon.width * 4, nullptr, nullptr);
    gtk_window_set_icon(w->window, icon);
    g_object_unref(icon);
  }
  if (o.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(w->window, o.focus);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

  Window& ref = *w;
  windows_.push_back(std::move(w));
  events_.add_window(ref.id);
  if (o.min_width && o.min_height) apply_min_size(ref, *o.min_width, *o.min_height);
  if (!o.resizable) apply_resizable(ref, false);

  g_signal_connect(ref.view, "decide-policy", G_CALLBACK(&AppImpl::on_decide_policy), this);
  g_signal_connect(ref.view, "create", G_CALLBACK(&AppImpl::on_create), this);
  g_signal_connect(ref.view, "load-changed", G_CALLBACK(&AppImpl::on_load_changed), this);
  g_signal_connect(ref.view, "close", G_CALLBACK(&AppImpl::on_view_close), this);
  g_signal_connect(ref.window, "destroy", G_CALLBACK(&AppImpl::on_window_destroy), this);
  g_signal_connect(ref.window, "configure-event", G_CALLBACK(&AppImpl::on_configure), this);

  webkit_web_view_load_uri(ref.view, o.url.c_str());
  if (o.visible) {
    gtk_widget_show_all(GTK_WIDGET(ref.window));
    if (o.focus) gtk_window_present(ref.window);
  }
  return &ref;
}

void AppImpl::destroy_later(Window& w) {
  if (w.closing) return;
  w.closing = true;
  events_.remove_window(w.id);
  // Never inside the window's own signal handler or a bridge call: the
  // view must outlive the call that asked for its end.
  std::uint64_t id = w.id;
  post_to_main([this, id] {
    if (Window* w = find_id(id)) gtk_widget_destroy(GTK_WIDGET(w->window));
  });
}

void AppImpl::apply_size(Window& w, int width, int height) {
  // A non-resizable GTK 3 window keeps its default size, so set both.
  gtk_window_set_default_size(w.window, width, height);
  gtk_window_resize(w.window, width, height);
  if (gtk_widget_get_realized(GTK_WIDGET(w.window))) {
    w.pending_size = std::make_pair(width, height);
    w.pending_since = g_get_monotonic_time();
  }
}

std::pair<int, int> current_size(const Window& w) {
  if (w.pending_size) return *w.pending_size;
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  return {width, height};
}

void AppImpl::apply_min_size(Window& w, int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  gtk_window_set_geometry_hints(w.window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void AppImpl::apply_resizable(Window& w, bool value) {
  if (!value) {
    // GTK 3 snaps a window back to its default size when it stops being
    // resizable: make the current size the default first.
    auto [width, height] = current_size(w);
    if (gtk_widget_get_realized(GTK_WIDGET(w.window)) && width > 0 && height > 0)
      gtk_window_set_default_size(w.window, width, height);
  }
  gtk_window_set_resizable(w.window, value);
  w.resizable = value;
}

void AppImpl::center(Window& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  auto [width, height] = current_size(w);
  gtk_window_move(w.window, area.x + std::max(0, (area.width - width) / 2), area.y + std::max(0, (area.height - height) / 2));
}

// --- the asset protocol ----------------------------------------------------

void AppImpl::on_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string origin = kOrigin;
  const EmbeddedFile* file = nullptr;
  if (starts_with(uri, origin) && (uri.size() == origin.size() || std::string_view("/?#").find(uri[origin.size()]) != std::string_view::npos)) {
    std::string_view rest = uri.substr(origin.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    file = resolve_asset(*self->ctx_.assets.files, rest);
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  if (file) bytes = decompress(*file);
  if (!bytes) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", std::string(uri).c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string mime(mime_type_for(file->path));
  gsize size = bytes->size();
  GBytes* data = g_bytes_new(bytes->data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // Without the explicit header fetch() sees no content type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// --- navigation ------------------------------------------------------------

void AppImpl::open_external(const char* uri, bool user_gesture) {
  if (!uri || !user_gesture) return;
  std::string_view u(uri);
  if (!starts_with(u, "http://") && !starts_with(u, "https://")) return;
  if (const char* log = options_.allow_automation ? std::getenv("WVF_TEST_EXTERNAL_URI_LOG") : nullptr) {
    // Tests see what would have gone to the system browser.
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", uri);
      std::fclose(f);
    }
    return;
  }
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

gboolean AppImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view u = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_app_uri(uri) || starts_with(u, "about:") || starts_with(u, "blob:") || starts_with(u, "data:"))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  self->open_external(uri, webkit_navigation_action_is_user_gesture(action));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* AppImpl::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
  // window.open never makes a bridged window of its own; an http(s) address
  // the user asked for goes to the system browser.
  auto* self = static_cast<AppImpl*>(self_ptr);
  self->open_external(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)),
                      webkit_navigation_action_is_user_gesture(action));
  return nullptr;
}

void AppImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  Window* w = self->find_view(view);
  if (!w) return;
  if (event == WEBKIT_LOAD_COMMITTED) self->events_.page_committed(w->id);
  else if (event == WEBKIT_LOAD_FINISHED && is_app_uri(webkit_web_view_get_uri(view))) self->events_.page_ready(w->id);
}

void AppImpl::on_view_close(WebKitWebView* view, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  if (Window* w = self->find_view(view)) self->destroy_later(*w);
}

void AppImpl::on_window_destroy(GtkWidget* widget, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  auto& ws = self->windows_;
  for (const auto& w : ws)
    if (GTK_WIDGET(w->window) == widget) self->events_.remove_window(w->id);
  ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const auto& w) { return GTK_WIDGET(w->window) == widget; }), ws.end());
  if (ws.empty()) gtk_main_quit();
}

gboolean AppImpl::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  for (const auto& w : self->windows_) {
    if (GTK_WIDGET(w->window) != widget || !w->pending_size) continue;
    // GTK updates its own size after this handler; compare on the next turn.
    std::uint64_t id = w->id;
    post_to_main([self, id] {
      Window* w = self->find_id(id);
      if (!w || !w->pending_size) return;
      int width = 0, height = 0;
      gtk_window_get_size(w->window, &width, &height);
      if (std::make_pair(width, height) == *w->pending_size || g_get_monotonic_time() - w->pending_since > G_USEC_PER_SEC)
        w->pending_size.reset();
    });
  }
  return FALSE;
}

// --- automation ------------------------------------------------------------

void AppImpl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->options_.automation_name.c_str());
  webkit_application_info_set_version(info, 2, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&AppImpl::on_automation_create_view), self);
}

WebKitWebView* AppImpl::on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  // The session's first browsing context is the main window; further ones
  // are new windows from the normal factory, with labels of their own.
  if (!self->main_handed_to_automation_) {
    self->main_handed_to_automation_ = true;
    if (Window* main = self->find("main")) return main->view;
  }
  WindowOptions o;
  o.label = "automation-" + std::to_string(++self->automation_windows_);
  o.url = std::string(kOrigin) + "/index.html";
  o.title = self->ctx_.app_config.product_name;
  std::string error;
  Window* w = self->create_window(o, error);
  return w ? w->view : nullptr;
}

// --- the command bridge ----------------------------------------------------

gboolean AppImpl::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  AppImpl* self = g_app;
  Window* w = self ? self->find_id(GPOINTER_TO_UINT(data)) : nullptr;
  std::uint64_t pending_id = self->next_pending_id_++;
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  self->pending_[pending_id] = Pending{webkit_script_message_reply_ref(reply), context};

  // The port script posts [nonce, text]: two strings, so a large text is
  // neither joined to the nonce nor copied for it in the page.
  BridgeMessage message;
  message.kind = BridgeMessage::Kind::foreign;
  if (w && jsc_value_is_array(value)) {
    JSCValue* sent_nonce = jsc_value_object_get_property_at_index(value, 0);
    JSCValue* sent_text = jsc_value_object_get_property_at_index(value, 1);
    if (jsc_value_is_string(sent_nonce) && jsc_value_is_string(sent_text)) {
      char* nonce = jsc_value_to_string(sent_nonce);
      char* text = jsc_value_to_string(sent_text);
      message = parse_bridge_message(nonce ? nonce : "", text ? text : "", w->nonce);
      g_free(text);
      g_free(nonce);
    }
    g_object_unref(sent_text);
    g_object_unref(sent_nonce);
  }
  self->pending_[pending_id].call_id = message.call_id;
  const std::string& cmd = message.command;
  Responder responder(cmd, [self, pending_id](Outcome o) { self->finish(pending_id, o); });
  if (!w || w->closing) {
    responder.reject(no_such_window_error(w ? w->label : ""));
  } else if (message.kind == BridgeMessage::Kind::foreign || !is_app_uri(webkit_web_view_get_uri(w->view))) {
    // Only the app's own page of this view may call the host.
    responder.reject(foreign_page_error(cmd));
  } else if (message.kind == BridgeMessage::Kind::malformed) {
    responder.reject(message.error);
  } else if (starts_with(cmd, "plugin:") && !message.invalid_text_argument.empty()) {
    // Host commands apply their own rules to such text; the framework's refuse it.
    responder.reject(argument_error(cmd, message.invalid_text_argument, kReasonNotUnicode));
  } else {
    self->dispatch(*w, message, responder);
  }
  return TRUE;
}

void AppImpl::finish(std::uint64_t pending_id, const Outcome& outcome) {
  auto it = pending_.find(pending_id);
  if (it == pending_.end()) return;
  Pending pending = it->second;
  pending_.erase(it);
  json envelope = outcome.ok ? json{{"id", pending.call_id}, {"ok", true}, {"value", outcome.value}}
                             : json{{"id", pending.call_id}, {"ok", false}, {"error", outcome.error}};
  std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
  JSCValue* v = jsc_value_new_string(pending.context, text.c_str());
  webkit_script_message_reply_return_value(pending.reply, v);
  g_object_unref(v);
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(pending.context);
}

void AppImpl::dispatch(Window& caller, BridgeMessage& message, const Responder& responder) {
  const std::string& cmd = message.command;
  try {
    if (starts_with(cmd, "plugin:")) {
      // Framework commands: granted to the calling window's label, or nothing happens.
      if (!ctx_.permission_set.allows(cmd, caller.label)) {
        responder.reject(not_allowed_error(cmd, caller.label));
        return;
      }
      framework_command(caller, message, responder);
      return;
    }
    bool handled = false;
    if (handler_) handled = handler_(Invocation{cmd, std::move(message.args), caller.label}, responder, *this);
    if (!handled) responder.reject(unknown_command_error(cmd));
  } catch (const ArgumentError& e) {
    responder.reject(e.message);
  } catch (const std::exception& e) {
    responder.reject("命令 " + cmd + " 执行失败：" + e.what());
  }
}

Window& AppImpl::target(Window& caller, const Args& args) {
  // Window commands act on the caller unless main names another window.
  if (caller.label != "main") return caller;
  auto label = args.optional_string("label");
  if (!label || *label == caller.label) return caller;
  Window* w = find(*label);
  if (!w) throw ArgumentError{no_such_window_error(*label)};
  return *w;
}

void AppImpl::framework_command(Window& caller, const BridgeMessage& message, const Responder& responder) {
  const std::string& cmd = message.command;
  Args args(cmd, message.args);
  auto size_of = [](Window& w) {
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    return json{{"width", width}, {"height", height}};
  };
  auto position_of = [](Window& w) {
    int x = 0, y = 0;
    gtk_window_get_position(w.window, &x, &y);
    return json{{"x", x}, {"y", y}};
  };
  auto dimension = [&](std::string_view key) {
    double v = args.number(key);
    if (!(v >= 1 && v <= 100000)) args.fail(key, "应为 1 到 100000 之间的数");
    return static_cast<int>(v + 0.5);
  };
  auto state_flags = [](Window& w) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
    return g ? gdk_window_get_state(g) : static_cast<GdkWindowState>(0);
  };

  // --- app ---
  if (cmd == "plugin:app|version") return responder.resolve(ctx_.package_info.version);
  if (cmd == "plugin:app|name") return responder.resolve(ctx_.package_info.name);
  if (cmd == "plugin:app|identifier") return responder.resolve(ctx_.app_config.identifier);
  if (cmd == "plugin:app|framework_version") return responder.resolve(kFrameworkVersion);
  if (cmd == "plugin:app|supports_multiple_windows") return responder.resolve(true);

  // --- events ---
  if (cmd == "plugin:event|listen") {
    std::string event = args.string("event");
    std::int64_t id = args.integer("handler");
    events_.listen(caller.id, event, id);
    return responder.resolve(id);
  }
  if (cmd == "plugin:event|unlisten") {
    std::string event = args.string("event");
    events_.unlisten(caller.id, event, args.integer("eventId"));
    return responder.resolve(nullptr);
  }
  auto page_event = [&args] {
    std::string event = args.string("event");
    if (event.empty()) args.fail("event", "不能为空");
    // The framework's own notices come from the host alone.
    if (starts_with(event, kReservedEventPrefix)) args.fail("event", std::string("不能以 ") + kReservedEventPrefix + " 开头");
    return event;
  };
  auto refused_error = [this](const std::vector<EventRouter::WindowId>& ids) {
    std::vector<std::string> labels;
    for (auto id : ids)
      if (Window* w = find_id(id)) labels.push_back(w->label);
    return queue_full_error(labels, EventRouter::kMaxQueued, EventRouter::kMaxQueuedBytes);
  };
  // The payload goes on as the page wrote it, read and checked but not written again.
  const std::string_view payload = message.argument_text("payload");
  if (cmd == "plugin:event|emit") {
    std::string event = page_event();
    auto refused = events_.emit(event, payload, caller.label);
    if (!refused.empty()) return responder.reject(refused_error(refused));
    return responder.resolve(nullptr);
  }
  if (cmd == "plugin:event|emit_to") {
    std::string target_label = args.string("target");
    std::string event = page_event();
    if (Window* w = find(target_label)) {
      auto refused = events_.emit_to(w->id, event, payload, caller.label);
      if (!refused.empty()) return responder.reject(refused_error(refused));
    }
    return responder.resolve(nullptr);
  }

  // --- windows ---
  if (cmd == "plugin:webview|create_webview_window") {
    auto options = args.optional_object("options");
    if (!options) args.fail("options", kReasonMissing);
    Args o("plugin:webview|create_webview_window", *options);
    WindowOptions w;
    w.label = o.string("label");
    std::string url = o.optional_string("url").value_or("index.html");
    w.title = o.optional_string("title").value_or("");
    auto opt_dim = [&](std::string_view key, int fallback) {
      auto v = o.optional_number(key);
      if (!v) return fallback;
      if (!(*v >= 1 && *v <= 100000)) o.fail(key, "应为 1 到 100000 之间的数");
      return static_cast<int>(*v + 0.5);
    };
    w.width = opt_dim("width", 800);
    w.height = opt_dim("height", 600);
    if (o.find("minWidth") || o.find("minHeight")) {
      w.min_width = opt_dim("minWidth", 1);
      w.min_height = opt_dim("minHeight", 1);
    }
    w.center = o.optional_boolean("center").value_or(false);
    w.resizable = o.optional_boolean("resizable").value_or(true);
    w.decorations = o.optional_boolean("decorations").value_or(true);
    w.focus = o.optional_boolean("focus").value_or(true);
    w.visible = o.optional_boolean("visible").value_or(true);
    std::string caller_label = caller.label;
    auto address = app_address(url);
    responder.resolve(nullptr);
    // Created after the caller has its answer; the outcome is an event.
    post_to_main([this, w, caller_label, address, url]() mutable {
      std::string error;
      Window* created = nullptr;
      if (!address) {
        error = "地址 " + url + " 不是应用自身的页面";
      } else {
        w.url = *address;
        created = create_window(w, error);
      }
      if (Window* c = find(caller_label)) {
        json notice = created ? json{{"label", w.label}} : json{{"label", w.label}, {"error", error}};
        events_.emit_to(c->id, created ? "host://window-created" : "host://window-error",
                        notice.dump(-1, ' ', false, json::error_handler_t::replace), "host");
      }
    });
    return;
  }
  if (cmd == "plugin:window|get_all_windows" || cmd == "plugin:webview|get_all_webviews") {
    json labels = json::array();
    for (const auto& w : windows_)
      if (!w->closing) labels.push_back(w->label);
    return responder.resolve(labels);
  }
  if (cmd == "plugin:window|close" || cmd == "plugin:window|destroy") {
    destroy_later(target(caller, args));
    return responder.resolve(nullptr);
  }
  if (cmd == "plugin:window|center") {
    center(target(caller, args));
    return responder.resolve(nullptr);
  }
  if (cmd == "plugin:window|set_size") {
    Window& t = target(caller, args);
    int width = dimension("width"), height = dimension("height");
    apply_size(t, width, height);
    return responder.resolve(nullptr);
  }
  if (cmd == "plugin:window|set_min_size") {
    Window& t = target(caller, args);
    int width = dimension("width"), height = dimension("height");
    apply_min_size(t, width, height);
    return responder.resolve(nullptr);
  }
  if (cmd == "plugin:window|set_resizable") {
    Window& t = target(caller, args);
    apply_resizable(t, args.boolean("value"));
    return responder.resolve(nullptr);
  }
  if (cmd == "plugin:window|inner_size" || cmd == "plugin:window|outer_size" || cmd == "plugin:webview|webview_size")
    return responder.resolve(size_of(target(caller, args)));
  if (cmd == "plugin:window|inner_position" || cmd == "plugin:window|outer_position" ||
      cmd == "plugin:webview|webview_position")
    return responder.resolve(position_of(target(caller, args)));
  if (cmd == "plugin:window|is_resizable") return responder.resolve(target(caller, args).resizable);
  if (cmd == "plugin:window|title") {
    const char* title = gtk_window_get_title(target(caller, args).window);
    return responder.resolve(title ? title : "");
  }
  if (cmd == "plugin:window|is_decorated") return responder.resolve(static_cast<bool>(gtk_window_get_decorated(target(caller, args).window)));
  if (cmd == "plugin:window|is_visible") return responder.resolve(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(target(caller, args).window))));
  if (cmd == "plugin:window|is_focused") return responder.resolve(static_cast<bool>(gtk_window_is_active(target(caller, args).window)));
  if (cmd == "plugin:window|is_maximized") return responder.resolve((state_flags(target(caller, args)) & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  if (cmd == "plugin:window|is_minimized") return responder.resolve((state_flags(target(caller, args)) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (cmd == "plugin:window|is_fullscreen") return responder.resolve((state_flags(target(caller, args)) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (cmd == "plugin:window|is_always_on_top") {
    target(caller, args);
    return responder.resolve(false);
  }
  if (cmd == "plugin:window|is_maximizable" || cmd == "plugin:window|is_minimizable" ||
      cmd == "plugin:window|is_closable" || cmd == "plugin:window|is_enabled") {
    target(caller, args);
    return responder.resolve(true);
  }
  if (cmd == "plugin:window|scale_factor") return responder.resolve(gtk_widget_get_scale_factor(GTK_WIDGET(target(caller, args).window)));
  if (cmd == "plugin:window|internal_toggle_maximize") {
    Window& t = target(caller, args);
    if (t.resizable) {
      if (state_flags(t) & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(t.window);
      else gtk_window_maximize(t.window);
    }
    return responder.resolve(nullptr);
  }

  // Granted, but nothing the front end uses (menus, tray, images, paths, ...).
  responder.reject(not_supported_error(cmd));
}

// --- events ----------------------------------------------------------------

void AppImpl::deliver_event(Window& w, const std::string& event_text) {
  // Handed to the port script as an argument, not as script source: no
  // escaping again and no script parser for a large payload, and page code
  // cannot fake an event.
  static const std::string body = std::string("if (window.") + EventRouter::kDeliverFunction + ") window." +
                                  EventRouter::kDeliverFunction + "(text)";
  if (!g_utf8_validate(event_text.data(), static_cast<gssize>(event_text.size()), nullptr)) return;  // every text is UTF-8
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "text", g_variant_new_string(event_text.c_str()));
  webkit_web_view_call_async_javascript_function(w.view, body.c_str(), static_cast<gssize>(body.size()),
                                                 g_variant_builder_end(&builder), detail::kBridgeWorld, nullptr,
                                                 nullptr, nullptr, nullptr);
}

}  // namespace

// --- Builder -----------------------------------------------------------------

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::component(std::string name, nlohmann::json settings) {
  components_.emplace_back(std::move(name), std::move(settings));
  return *this;
}

Builder& Builder::options(RunOptions options) {
  options_ = std::move(options);
  return *this;
}

std::string Builder::run(Context context) {
  if (g_app) return "应用已在运行";
  if (options_.automation_name.empty()) options_.automation_name = context.app_config.main_binary_name;
  g_app = new AppImpl(std::move(context), handler_, options_);  // lives until the process ends
  return g_app->start();
}

}  // namespace wvf
