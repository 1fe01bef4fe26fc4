// Start-up of the GTK application and the handle command code sees.
#include "app_impl.hpp"

#include <cstdio>
#include <cstdlib>

#include "gl_probe.hpp"
#include "wvf/host_settings.hpp"
#include "wvf/main_loop.hpp"

namespace wvf::gtk {
namespace {

using nlohmann::json;

// WebKit's hardware acceleration policy for this machine and setting; with
// `tell`, the policy in effect and why go to standard error.
void apply_acceleration_policy(WebKitSettings* settings, bool tell) {
  // getenv gives null when the variable is unset; the parser gets an empty text in that case, as a
  // std::string must not be built from null.
  const char* value = std::getenv(kAccelerationVariable);
  auto setting = parse_acceleration_setting(value ? value : "");
  if (!setting) {
    std::fprintf(stderr, "%s=%s is not auto, never or always; auto is used\n", kAccelerationVariable, value);
    // From here on the setting holds a value, which the dereference below relies on.
    setting = AccelerationSetting::automatic;
  }
  // The probe is handed over as a function, not as a result, so nothing is probed on this line
  // unless the choice calls it.
  const AccelerationChoice choice = choose_acceleration(*setting, has_render_node("/dev/dri"), &probe_gl_renderer);
  webkit_settings_set_hardware_acceleration_policy(settings, choice.policy == AccelerationPolicy::never
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  if (!tell) return;
  // Read back from WebKit instead of taken from the choice, so the line shows what the settings
  // object really holds. That is why a third name, on demand, is covered although it is not set
  // above.
  const auto now = webkit_settings_get_hardware_acceleration_policy(settings);
  std::fprintf(stderr, "hardware acceleration: %s (%s)\n",
               now == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER    ? "never"
               : now == WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS ? "always"
                                                                   : "on demand",
               choice.reason.c_str());
}

}  // namespace

// Null until Builder::run sets it, which happens before start(), because callbacks that carry only
// a window id, such as on_message, reach the application through it.
AppImpl* g_app = nullptr;

// Members are built in the order the class declares them. The router takes windows_, the framework
// commands take ctx_, windows_ and events_, and the bridge takes framework_, so moving a
// declaration could hand out a reference to something not yet built.
AppImpl::AppImpl(Context ctx, InvokeHandler handler, RunOptions options)
    : ctx_(std::move(ctx)),
      handler_(std::move(handler)),
      options_(std::move(options)),
      events_(windows_, [this](WindowRecord& w, const std::string& event_text) { deliver_event(w, event_text); }),
      framework_(ctx_, windows_, events_, *this),
      bridge_(ctx_, handler_, *this, framework_) {
  // Reads ctx_, since the parameter ctx has been moved from by now.
  data_dir_ = std::filesystem::path(g_get_user_data_dir()) / ctx_.app_config.identifier;
}

// Null both for an unknown label and for a record without widgets.
void* AppImpl::native_window(const std::string& label) const {
  const WindowRecord* w = windows_.find(std::string_view(label));
  return w && w->native ? w->native->window : nullptr;
}

void AppImpl::emit(const std::string& event, const json& payload) {
  // Bytes that are not valid UTF-8 become the replacement character; with the default handler dump
  // would throw, and deliver_event drops text that is not UTF-8.
  events_.emit(event, payload.dump(-1, ' ', false, json::error_handler_t::replace), "host");
}

// Returns only on failure, with the text to show; on success the main loop runs and the process
// exits from here.
std::string AppImpl::start() {
  // The program's name is its desktop file's: the window class, and how the
  // system's position service (GeoClue) knows it, whatever the executable is called.
  g_set_prgname(ctx_.app_config.main_binary_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return "无法连接图形显示（cannot open display）";
  // front() below needs at least one window.
  if (ctx_.app_config.windows.empty()) return "配置中没有窗口";
  if (!ctx_.assets.files) return "没有内嵌的前端文件";

  // Cookies and storage hold the session: the folder is the user's alone.
  if (auto error = ensure_private_folder(data_dir_)) std::fprintf(stderr, "web view data folder: %s\n", error->c_str());
  auto base = data_dir_.string();
  auto cache = (std::filesystem::path(g_get_user_cache_dir()) / ctx_.app_config.identifier).string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                                                    "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so ours can go.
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
  // There is one settings object, so the first configured window decides about the developer
  // tools.
  const WindowConfig& first = ctx_.app_config.windows.front();
  webkit_settings_set_enable_developer_extras(settings_, first.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
  if (options_.allow_automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings_, TRUE);
  apply_acceleration_policy(settings_, options_.allow_automation);

  if (options_.allow_automation) {
    allow_automation();
    use_test_geolocation();
  }

  // The first window that cannot be made ends start-up with its error, even if earlier ones exist.
  for (const WindowConfig& wc : ctx_.app_config.windows) {
    std::string error;
    auto options = configured_window(wc, error);
    if (!options || !create_window(*options, error)) return error;
  }

  gtk_main();
  // The AppImpl is on the heap, so exit does not run its destructor.
  std::exit(0);
}

}  // namespace wvf::gtk

namespace wvf {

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
  if (gtk::g_app) return "应用已在运行";
  // Must come before the context is moved from on the next line.
  if (options_.automation_name.empty()) options_.automation_name = context.app_config.main_binary_name;
  gtk::g_app = new gtk::AppImpl(std::move(context), handler_, options_);  // lives until the process ends
  return gtk::g_app->start();
}

}  // namespace wvf
