// WebDriver sessions (only with --allow-automation): the session's first
// browsing context is the main window, later ones new windows.
#include "app_impl.hpp"

namespace wvf::gtk {

// Needs web_context_, so start() calls it after making the context and before the main loop can
// start a session.
void AppImpl::allow_automation() {
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  g_signal_connect(web_context_, "automation-started", G_CALLBACK(&AppImpl::on_automation_started), this);
}

void AppImpl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->options_.automation_name.c_str());
  webkit_application_info_set_version(info, 2, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  // The session keeps its own reference to the info.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&AppImpl::on_automation_create_view), self);
}

WebKitWebView* AppImpl::on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
  auto* self = static_cast<AppImpl*>(self_ptr);
  // The flag is set before the lookup, so main is tried for one request only; if there is no such
  // window, this request falls through to a new one.
  if (!self->main_handed_to_automation_) {
    self->main_handed_to_automation_ = true;
    if (WindowRecord* main = self->windows_.find(std::string_view("main"))) return main->native->view;
  }
  // Counts from 1, and a number is used up even if the window then fails.
  const WindowOptions o = automation_window(++self->automation_windows_, self->ctx_.app_config.product_name);
  std::string error;
  if (!self->create_window(o, error)) return nullptr;
  // Looks the new window up by the label it was made with, as create_window gives back only
  // success or failure.
  return self->windows_.find(std::string_view(o.label))->native->view;
}

}  // namespace wvf::gtk
