// What a page may ask its view for (permission requests), and the fixed
// answers of the position service that tests ask for.
#include <cstdio>
#include <cstdlib>

#include "app_impl.hpp"
#include "wvf/main_loop.hpp"

namespace wvf::gtk {
namespace {

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::geolocation;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notification;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::user_media;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::device_info;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::clipboard;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::pointer_lock;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::media_key_system;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return PermissionKind::website_data_access;
  if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) return PermissionKind::media_plugins;
  return PermissionKind::other;
}

}  // namespace

gboolean AppImpl::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer id) {
  // Asked at the moment of the request: the view may have left the app's pages since it was made.
  const WindowRecord* w = g_app->windows_.find(id_of(id));
  const char* uri = webkit_web_view_get_uri(view);
  const PermissionKind kind = kind_of(request);
  bool allow = w && !w->closing && allow_permission(uri ? uri : "", w->label, kind);
  const auto& test = g_app->test_geolocation_;
  if (allow && kind == PermissionKind::geolocation && test && test->mode == TestGeolocation::Mode::deny) allow = false;
  if (allow) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void AppImpl::use_test_geolocation() {
  const char* value = std::getenv(kTestGeolocationVariable);
  if (!value) return;
  test_geolocation_ = parse_test_geolocation(value);
  if (!test_geolocation_) {
    // The value is not repeated: it may hold a position.
    std::fprintf(stderr, "%s is not deny, fail or <latitude>,<longitude>,<accuracy>; ignored\n",
                 kTestGeolocationVariable);
    return;
  }
  if (test_geolocation_->mode == TestGeolocation::Mode::deny) return;
  WebKitGeolocationManager* manager = webkit_web_context_get_geolocation_manager(web_context_);
  g_signal_connect(manager, "start", G_CALLBACK(&AppImpl::on_geolocation_start), this);
}

gboolean AppImpl::on_geolocation_start(WebKitGeolocationManager* manager, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  // Answered on the next turn, once WebKit has finished starting the service.
  g_object_ref(manager);
  post_to_main([self, manager] {
    const TestGeolocation& test = *self->test_geolocation_;
    if (test.mode == TestGeolocation::Mode::position) {
      WebKitGeolocationPosition* position = webkit_geolocation_position_new(test.latitude, test.longitude, test.accuracy);
      webkit_geolocation_manager_update_position(manager, position);
      webkit_geolocation_position_free(position);
    } else {
      webkit_geolocation_manager_failed(manager, "position unavailable");
    }
    g_object_unref(manager);
  });
  return TRUE;  // GeoClue is never asked
}

}  // namespace wvf::gtk
