#pragma once
// The application: windows from the configuration, the event loop, web views
// on the app scheme, the command bridge with its permission check, and named
// events between windows. The header is GTK-free; the GTK types stay inside.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wvf/config.hpp"
#include "wvf/responder.hpp"
#include "wvf/windows.hpp"

namespace wvf {

inline constexpr const char* kFrameworkVersion = "1.0.0";

// What the application's handler is told about one command call.
struct Invocation {
  std::string command;
  nlohmann::json args;  // an object (or null when the page sent none)
  std::string window_label;
};

// The running application, as command code sees it. Main thread only,
// except automation_allowed(), identifier() and app_data_dir(), which are
// fixed before the loop starts.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual const Context& context() const = 0;
  // True only when the program was started with --allow-automation: test
  // settings (scripted dialogs, device roots) are honoured only then.
  virtual bool automation_allowed() const = 0;
  virtual const std::string& identifier() const = 0;
  // <user data dir>/<identifier>; holds the web view's data.
  virtual std::filesystem::path app_data_dir() const = 0;
  // The GtkWindow* of the window with that label (parent of native dialogs).
  virtual void* native_window(const std::string& label) const = 0;
  // Sends an event from the host to every window (source label "host").
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
};

// Answers true when it handles the name (the answer then goes through the
// responder, now or later, from any thread); false leaves the call to the
// framework's unknown-command error.
using InvokeHandler = std::function<bool(const Invocation&, const Responder&, AppHandle&)>;

struct RunOptions {
  bool allow_automation = false;
  // Application name reported to WebDriver (its browserName capability).
  std::string automation_name;
  // Test settings for the page: run at document start in the top frame of
  // every window, before the page's own scripts; only with allow_automation.
  std::string automation_script;
};

class Builder {
 public:
  Builder& invoke_handler(InvokeHandler handler);
  // Registers a component by name with its settings ("dialog", ...).
  Builder& component(std::string name, nlohmann::json settings = nlohmann::json::object());
  Builder& options(RunOptions options);

  // Starts the application and runs the event loop. Returns an error text
  // only when the application cannot start; otherwise the process ends
  // (exit code 0) when the last window has closed.
  std::string run(Context context);

 private:
  InvokeHandler handler_;
  std::vector<std::pair<std::string, nlohmann::json>> components_;
  RunOptions options_;
};

}  // namespace wvf
