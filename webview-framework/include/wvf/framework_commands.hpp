#pragma once
// The framework's own commands (plugin:<module>|<command>) as one table, each
// row a name, the reading of its arguments and what it does; and the bridge
// that takes a page's call to them or to the application's handler. Both act
// on windows only through WindowSystem, which the toolkit layer provides, so
// they are GTK-free and tested with a stand-in window system.
#include <string>
#include <string_view>
#include <vector>

#include "wvf/app.hpp"
#include "wvf/events.hpp"
#include "wvf/message.hpp"
#include "wvf/responder.hpp"
#include "wvf/windows.hpp"

namespace wvf {

struct WindowSize {
  int width = 0, height = 0;
};
struct WindowPosition {
  int x = 0, y = 0;
};
struct WindowState {
  bool maximized = false, minimized = false, fullscreen = false;
};

// The toolkit's operations on the windows of the registry.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Makes the window and adds it to the registry, or says why it cannot.
  virtual bool create_window(const WindowOptions& options, std::string& error) = 0;
  // Marks the window closing and removes it once the current call is over.
  virtual void close_window(WindowRecord& w) = 0;
  virtual WindowSize size(WindowRecord& w) = 0;  // logical pixels
  virtual WindowPosition position(WindowRecord& w) = 0;
  virtual void set_size(WindowRecord& w, int width, int height) = 0;
  virtual void set_min_size(WindowRecord& w, int width, int height) = 0;
  virtual void set_resizable(WindowRecord& w, bool value) = 0;  // also keeps w.resizable
  virtual void center(WindowRecord& w) = 0;
  virtual void toggle_maximize(WindowRecord& w) = 0;
  virtual std::string title(WindowRecord& w) = 0;
  virtual bool is_decorated(WindowRecord& w) = 0;
  virtual bool is_visible(WindowRecord& w) = 0;
  virtual bool is_focused(WindowRecord& w) = 0;
  virtual WindowState state(WindowRecord& w) = 0;
  virtual int scale_factor(WindowRecord& w) = 0;
};

// The notices of window creation, sent to the window that asked.
inline constexpr const char* kWindowCreatedEvent = "host://window-created";
inline constexpr const char* kWindowErrorEvent = "host://window-error";

class FrameworkCommands {
 public:
  FrameworkCommands(const Context& context, WindowRegistry& windows, EventRouter& events, WindowSystem& system)
      : context_(context), windows_(windows), events_(events), system_(system) {}

  // Runs the framework command of the message for `caller`, whose grant has
  // been checked; answers through the responder. A granted command the
  // table does not hold answers "not supported". Throws ArgumentError for
  // a bad argument, before the command acts.
  void run(WindowRecord& caller, const BridgeMessage& message, const Responder& responder);

  // The names the table holds, in table order.
  static std::vector<std::string_view> names();

 private:
  const Context& context_;
  WindowRegistry& windows_;
  EventRouter& events_;
  WindowSystem& system_;
};

// Where a page's message goes: the window's checks, the grant of framework
// commands, then the framework's table or the application's handler.
class CommandBridge {
 public:
  CommandBridge(const Context& context, InvokeHandler handler, AppHandle& app, FrameworkCommands& framework)
      : context_(context), handler_(std::move(handler)), app_(app), framework_(framework) {}

  // One message of a window's page. `caller` is null when the window has
  // gone; `on_app_page` says whether its view shows the app's own page.
  void call(WindowRecord* caller, bool on_app_page, BridgeMessage& message, const Responder& responder);

 private:
  void dispatch(WindowRecord& caller, BridgeMessage& message, const Responder& responder);

  const Context& context_;
  InvokeHandler handler_;
  AppHandle& app_;
  FrameworkCommands& framework_;
};

}  // namespace wvf
