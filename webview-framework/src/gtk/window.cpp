// Windows: making them, their size and state, their end, and where their
// views may navigate.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app_impl.hpp"
#include "wvf/main_loop.hpp"

namespace wvf::gtk {

// Records whose native part is not set yet are skipped, so a window still being built is not
// chosen. Returns null when there is no window to relate to, and create_window then uses the web
// context directly.
WebKitWebView* AppImpl::related_view() {
  // Later windows share the web process of the main window, else of the first.
  if (WindowRecord* main = windows_.find(std::string_view("main")); main && main->native) return main->native->view;
  for (const auto& w : windows_)
    if (w->native) return w->native->view;
  return nullptr;
}

// Builds the record, the view and the GTK window in that order, then loads the page. A label the
// registry refuses is reported through error before anything has been made.
bool AppImpl::create_window(const WindowOptions& o, std::string& error) {
  if (auto refused = windows_.refusal(o.label)) {
    error = *refused;
    return false;
  }
  WebKitWebView* related = related_view();
  WindowRecord& w = windows_.add(o.label);
  w.nonce = random_nonce();
  w.resizable = o.resizable;
  auto native = std::make_shared<NativeWindow>();

  WebKitUserContentManager* ucm = bridge_content(w);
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
  // The view holds its own reference to the content manager from here on.
  g_object_unref(ucm);
  native->view = WEBKIT_WEB_VIEW(view_object);

  native->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(native->window, o.title.c_str());
  gtk_window_set_decorated(native->window, o.decorations);
  gtk_window_set_default_size(native->window, o.width, o.height);
  const Icon& icon = ctx_.default_window_icon;
  // The pixels must be exactly 4 bytes each, with no row padding: a 32 by 32 icon needs 4096
  // bytes. An icon of another length is left out, since the pixbuf would read past its end.
  if (icon.width > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.width * icon.height * 4)) {
    // The pixbuf borrows the pixels and has no free function, so the icon in ctx_ must stay in
    // place and unchanged while GTK may use it.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                 icon.height, icon.width * 4, nullptr, nullptr);
    gtk_window_set_icon(native->window, pixbuf);
    g_object_unref(pixbuf);
  }
  if (o.center) gtk_window_set_position(native->window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(native->window, o.focus);
  gtk_container_add(GTK_CONTAINER(native->window), GTK_WIDGET(native->view));
  // Must come before the two calls below, which reach the GTK window through w.native.
  w.native = native;

  // A minimum given for one side alone has no effect.
  if (o.min_width && o.min_height) set_min_size(w, *o.min_width, *o.min_height);
  if (!o.resizable) set_resizable(w, false);

  // The handlers for one window get its id and not a pointer to its record, so a late signal finds
  // nothing instead of a dead record. The two navigation handlers need no window and get the app.
  gpointer id = id_data(w.id);
  g_signal_connect(native->view, "decide-policy", G_CALLBACK(&AppImpl::on_decide_policy), this);
  g_signal_connect(native->view, "create", G_CALLBACK(&AppImpl::on_create), this);
  g_signal_connect(native->view, "load-changed", G_CALLBACK(&AppImpl::on_load_changed), id);
  g_signal_connect(native->view, "close", G_CALLBACK(&AppImpl::on_view_close), id);
  g_signal_connect(native->view, "permission-request", G_CALLBACK(&AppImpl::on_permission_request), id);
  g_signal_connect(native->window, "destroy", G_CALLBACK(&AppImpl::on_window_destroy), id);
  g_signal_connect(native->window, "configure-event", G_CALLBACK(&AppImpl::on_configure), id);

  // Loaded only after the signals are connected, so that the first page's load events reach the
  // event router.
  webkit_web_view_load_uri(native->view, o.url.c_str());
  if (o.visible) {
    gtk_widget_show_all(GTK_WIDGET(native->window));
    if (o.focus) gtk_window_present(native->window);
  }
  return true;
}

// Marks the window as closing at once and destroys it on a later turn of the main loop. A second
// call in between returns early, so only one destroy is posted. The record itself goes in
// on_window_destroy.
void AppImpl::close_window(WindowRecord& w) {
  if (w.closing) return;
  windows_.close(w);
  // Never inside the window's own signal handler or a bridge call: the
  // view must outlive the call that asked for its end.
  post_to_main([this, id = w.id] {
    // Looked up again by id, because the window may have been destroyed before this turn came.
    if (WindowRecord* w = windows_.find(id)) gtk_widget_destroy(GTK_WIDGET(w->native->window));
  });
}

// --- size and state ------------------------------------------------------------

std::pair<int, int> AppImpl::current_size(const WindowRecord& w) {
  // A size just asked for wins over the one GTK reports, which can still be the old one. After
  // set_size(800, 600) a call to center at once thus works with 800 by 600.
  if (w.native->pending_size) return *w.native->pending_size;
  int width = 0, height = 0;
  gtk_window_get_size(w.native->window, &width, &height);
  return {width, height};
}

// Gives GTK's own figure, without the pending size that current_size prefers.
WindowSize AppImpl::size(WindowRecord& w) {
  WindowSize s;
  gtk_window_get_size(w.native->window, &s.width, &s.height);
  return s;
}

WindowPosition AppImpl::position(WindowRecord& w) {
  WindowPosition p;
  gtk_window_get_position(w.native->window, &p.x, &p.y);
  return p;
}

void AppImpl::set_size(WindowRecord& w, int width, int height) {
  NativeWindow& n = *w.native;
  // A non-resizable GTK 3 window keeps its default size, so set both.
  gtk_window_set_default_size(n.window, width, height);
  gtk_window_resize(n.window, width, height);
  // Before the window is realized the default size set above is what counts, so there is nothing
  // to wait for. Afterwards the request stays pending until on_configure sees it met or too old.
  if (gtk_widget_get_realized(GTK_WIDGET(n.window))) {
    n.pending_size = std::make_pair(width, height);
    n.pending_since = g_get_monotonic_time();
  }
}

void AppImpl::set_min_size(WindowRecord& w, int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  gtk_window_set_geometry_hints(w.native->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// Works for both directions, but only turning resizing off needs the default size prepared, and
// that has to happen before GTK is told.
void AppImpl::set_resizable(WindowRecord& w, bool value) {
  GtkWindow* window = w.native->window;
  if (!value) {
    // GTK 3 snaps a window back to its default size when it stops being
    // resizable: make the current size the default first.
    auto [width, height] = current_size(w);
    // An unrealized window keeps the default size it was given at creation.
    if (gtk_widget_get_realized(GTK_WIDGET(window)) && width > 0 && height > 0)
      gtk_window_set_default_size(window, width, height);
  }
  gtk_window_set_resizable(window, value);
  w.resizable = value;
}

// Centres within the work area, which leaves out panels. With an area of 1920 by 1040 at (0, 40)
// and a window of 800 by 600, the window moves to (560, 260). A window larger than the area gets
// offset 0 and starts at the area's top left corner.
void AppImpl::center(WindowRecord& w) {
  GtkWindow* window = w.native->window;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Without a GdkWindow the window is on no monitor yet, so the primary one is taken. A display
  // may name no primary monitor, hence the fallback to the first.
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  auto [width, height] = current_size(w);
  gtk_window_move(window, area.x + std::max(0, (area.width - width) / 2), area.y + std::max(0, (area.height - height) / 2));
}

WindowState AppImpl::state(WindowRecord& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.native->window));
  // An unrealized window has no GdkWindow and reports all three states as false.
  const GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
  return WindowState{(flags & GDK_WINDOW_STATE_MAXIMIZED) != 0, (flags & GDK_WINDOW_STATE_ICONIFIED) != 0,
                     (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0};
}

// Decides by the state GDK reports now, so a maximize that the window manager has not yet carried
// out still counts as not maximized.
void AppImpl::toggle_maximize(WindowRecord& w) {
  if (state(w).maximized) gtk_window_unmaximize(w.native->window);
  else gtk_window_maximize(w.native->window);
}

std::string AppImpl::title(WindowRecord& w) {
  const char* title = gtk_window_get_title(w.native->window);
  return title ? title : "";
}

bool AppImpl::is_decorated(WindowRecord& w) { return gtk_window_get_decorated(w.native->window); }
bool AppImpl::is_visible(WindowRecord& w) { return gtk_widget_get_visible(GTK_WIDGET(w.native->window)); }
bool AppImpl::is_focused(WindowRecord& w) { return gtk_window_is_active(w.native->window); }
int AppImpl::scale_factor(WindowRecord& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.native->window)); }

// --- the window's signals ------------------------------------------------------

void AppImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer id) {
  // A commit means that the old page is gone; from then on the router holds events until the new
  // page is ready.
  if (event == WEBKIT_LOAD_COMMITTED) {
    g_app->events_.page_committed(id_of(id));
  } else if (event == WEBKIT_LOAD_FINISHED) {
    const char* uri = webkit_web_view_get_uri(view);
    // Waiting events are released only to the app's own pages, not to another address that
    // finished loading.
    if (uri && is_app_address(uri)) g_app->events_.page_ready(id_of(id));
  }
}

// Goes through close_window, so the view is not destroyed inside its own signal.
void AppImpl::on_view_close(WebKitWebView*, gpointer id) {
  if (WindowRecord* w = g_app->windows_.find(id_of(id))) g_app->close_window(*w);
}

// The single place here where a record is removed, however the window came to its end. The last
// one to go ends the main loop.
void AppImpl::on_window_destroy(GtkWidget*, gpointer id) {
  g_app->windows_.remove(id_of(id));
  if (g_app->windows_.empty()) gtk_main_quit();
}

// Settles a size that set_size left pending. Returns FALSE throughout so that GTK's own handling
// of the event still runs.
gboolean AppImpl::on_configure(GtkWidget*, GdkEventConfigure*, gpointer id) {
  WindowRecord* w = g_app->windows_.find(id_of(id));
  if (!w || !w->native->pending_size) return FALSE;
  // GTK updates its own size after this handler; compare on the next turn.
  post_to_main([id = w->id] {
    WindowRecord* w = g_app->windows_.find(id);
    if (!w || !w->native->pending_size) return;
    NativeWindow& n = *w->native;
    int width = 0, height = 0;
    gtk_window_get_size(n.window, &width, &height);
    // The window manager may grant another size than the one asked for, so a request older than
    // one second is dropped even without a match; current_size then trusts GTK again.
    if (std::make_pair(width, height) == *n.pending_size || g_get_monotonic_time() - n.pending_since > G_USEC_PER_SEC)
      n.pending_size.reset();
  });
  return FALSE;
}

// --- navigation ----------------------------------------------------------------

void AppImpl::open_external(const char* uri) {
  // With automation allowed and the variable set, nothing is launched, even if the log cannot be
  // opened.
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
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // Other decisions, such as those on responses, are left to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !new_window) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (decide_navigation(uri ? uri : "", new_window, webkit_navigation_action_is_user_gesture(action))) {
    case Navigation::allow: webkit_policy_decision_use(decision); return TRUE;
    case Navigation::external: self->open_external(uri); break;
    case Navigation::ignore: break;
  }
  // Reached for external addresses too: the view must stay on its page while the browser opens the
  // link.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* AppImpl::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
  // window.open never makes a bridged window of its own; an http(s) address
  // the user asked for goes to the system browser.
  auto* self = static_cast<AppImpl*>(self_ptr);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (decide_navigation(uri ? uri : "", true, webkit_navigation_action_is_user_gesture(action)) == Navigation::external)
    self->open_external(uri);
  // Null tells WebKit that no new view was made, so window.open fails in the page.
  return nullptr;
}

}  // namespace wvf::gtk
