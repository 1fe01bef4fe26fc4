/*
 * Runs the calls a page makes to the host and answers each through its responder. The bridge first
 * refuses calls from windows that are gone, from foreign pages and with unreadable text. It then
 * sends "plugin:" commands, once granted to the window's label, to a table of rows, and everything
 * else to the application's handler. A row reads its arguments from a Call, acts on the registry,
 * event router or window system, and answers. Bad arguments are thrown as ArgumentError and become
 * rejections in dispatch. Window creation is the exception in timing: it answers first and reports
 * its outcome later as an event.
 */
#include "wvf/framework_commands.hpp"

#include <optional>

#include "wvf/args.hpp"
#include "wvf/errors.hpp"
#include "wvf/main_loop.hpp"

namespace wvf {
namespace {

using nlohmann::json;

// One call, as a row of the table sees it.
struct Call {
  // These references hold only while the command runs. Work posted for later must copy what it
  // needs from the caller, message or responder.
  const Context& context;
  WindowRegistry& windows;
  EventRouter& events;
  WindowSystem& system;
  WindowRecord& caller;
  const BridgeMessage& message;
  const Responder& responder;
  Args args;

  // --- argument readers ---

  // Window commands act on the caller unless main names another window.
  WindowRecord& target() const {
    // For a window other than main, a "label" argument is not even read: the command acts on the
    // caller itself.
    if (caller.label != "main") return caller;
    auto label = args.optional_string("label");
    if (!label || *label == caller.label) return caller;
    WindowRecord* w = windows.find(std::string_view(*label));
    if (!w) throw ArgumentError{no_such_window_error(*label)};
    return *w;
  }
  static int dimension(const Args& a, std::string_view key) {
    double v = a.number(key);
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(v >= 1 && v <= 100000)) a.fail(key, "应为 1 到 100000 之间的数");
    // Adding 0.5 before truncation rounds to the nearest pixel: 800.4 becomes 800 and 800.5
    // becomes 801.
    return static_cast<int>(v + 0.5);
  }
  static int optional_dimension(const Args& a, std::string_view key, int fallback) {
    auto v = a.optional_number(key);
    // The fallback is returned without the range check, so callers must pass one that is in range.
    if (!v) return fallback;
    if (!(*v >= 1 && *v <= 100000)) a.fail(key, "应为 1 到 100000 之间的数");
    return static_cast<int>(*v + 0.5);
  }
  // The name of an event a page sends.
  std::string page_event() const {
    std::string event = args.string("event");
    if (event.empty()) args.fail("event", "不能为空");
    // The framework's own notices come from the host alone.
    if (event.starts_with(kReservedEventPrefix)) args.fail("event", std::string("不能以 ") + kReservedEventPrefix + " 开头");
    return event;
  }
  // The payload goes on as the page wrote it, read and checked but not written again.
  std::string_view payload() const { return message.argument_text("payload"); }

  // --- answers ---

  void answer(json value) const { responder.resolve(std::move(value)); }
  void answer_sent(const std::vector<WindowId>& refused) const {
    if (refused.empty()) return responder.resolve(nullptr);
    std::vector<std::string> labels;
    for (WindowId id : refused)
      if (WindowRecord* w = windows.find(id)) labels.push_back(w->label);
    // A rejection does not mean nobody got the event: emit goes on past a full window, so the
    // others may have received it. The labels name only those that refused.
    responder.reject(queue_full_error(labels, EventRouter::kMaxQueued, EventRouter::kMaxQueuedBytes));
  }
};

// The options of a window a page asks for, read from `options`.
WindowOptions read_window_options(const Args& args, std::string& url) {
  auto options = args.optional_object("options");
  // The object is dereferenced right after this, so the code relies on fail throwing rather than
  // returning.
  if (!options) args.fail("options", kReasonMissing);
  Args o(args.command(), *options);
  WindowOptions w;
  w.label = o.string("label");
  // The address leaves through the parameter as the page wrote it. The options' own url stays
  // empty until create_webview_window fills in the absolute form.
  url = o.optional_string("url").value_or("index.html");
  w.title = o.optional_string("title").value_or("");
  w.width = Call::optional_dimension(o, "width", 800);
  w.height = Call::optional_dimension(o, "height", 600);
  // Giving one minimum sets the other to 1: {"minWidth": 400} yields 400 by 1. With neither given,
  // both stay unset.
  if (o.find("minWidth") || o.find("minHeight")) {
    w.min_width = Call::optional_dimension(o, "minWidth", 1);
    w.min_height = Call::optional_dimension(o, "minHeight", 1);
  }
  w.center = o.optional_boolean("center").value_or(false);
  w.resizable = o.optional_boolean("resizable").value_or(true);
  w.decorations = o.optional_boolean("decorations").value_or(true);
  w.focus = o.optional_boolean("focus").value_or(true);
  w.visible = o.optional_boolean("visible").value_or(true);
  return w;
}

void create_webview_window(Call& c) {
  std::string url;
  WindowOptions options = read_window_options(c.args, url);
  // An address outside the app does not reject the call; the empty result is carried into the
  // posted work and reported there as an error event.
  std::optional<std::string> address = app_address(url);
  // Argument errors have been thrown by now and reject the call. Whatever fails from here on
  // reaches the page only as an event.
  c.answer(nullptr);
  // Made after the caller has its answer; the outcome is an event to it.
  post_to_main([&windows = c.windows, &events = c.events, &system = c.system, options, address, url,
                caller = c.caller.label]() mutable {
    // The call is over when this runs and its window may be gone, so the caller is held as a
    // copied label and looked up again. The registry, router and window system are captured by
    // reference and must still exist then.
    std::string error;
    bool created = false;
    if (!address) {
      error = "地址 " + url + " 不是应用自身的页面";
    } else if (auto refused = windows.refusal(options.label)) {
      error = *refused;
    } else {
      options.url = *address;
      // On failure create_window fills error, which goes into the notice below.
      created = system.create_window(options, error);
    }
    // If the caller has been removed meanwhile, the window is still created but no notice is sent.
    if (WindowRecord* w = windows.find(std::string_view(caller))) {
      json notice = created ? json{{"label", options.label}} : json{{"label", options.label}, {"error", error}};
      events.emit_to(w->id, created ? kWindowCreatedEvent : kWindowErrorEvent,
                     notice.dump(-1, ' ', false, json::error_handler_t::replace), "host");
    }
  });
}

json size_json(WindowSize s) { return json{{"width", s.width}, {"height", s.height}}; }
json position_json(WindowPosition p) { return json{{"x", p.x}, {"y", p.y}}; }

using Run = void (*)(Call&);
// Rows hold plain function pointers, which works because the lambdas capture nothing; all they
// need comes through Call.
struct Row {
  std::string_view name;
  Run run;
};

// The search takes the first row with an equal name, so names must be unique. Each row has to
// answer or throw, since run does nothing more after it returns.
const Row kRows[] = {
    // --- app ---
    {"plugin:app|version", [](Call& c) { c.answer(c.context.package_info.version); }},
    {"plugin:app|name", [](Call& c) { c.answer(c.context.package_info.name); }},
    {"plugin:app|identifier", [](Call& c) { c.answer(c.context.app_config.identifier); }},
    {"plugin:app|framework_version", [](Call& c) { c.answer(kFrameworkVersion); }},
    {"plugin:app|supports_multiple_windows", [](Call& c) { c.answer(true); }},

    // --- events ---
    {"plugin:event|listen",
     [](Call& c) {
       std::string event = c.args.string("event");
       std::int64_t handler = c.args.integer("handler");
       c.events.listen(c.caller.id, event, handler);
       // The page's own handler number serves as the event id, and the page gives it back as
       // "eventId" to unlisten.
       c.answer(handler);
     }},
    {"plugin:event|unlisten",
     [](Call& c) {
       std::string event = c.args.string("event");
       // The id is read before unlisten is entered, so a bad one removes nothing. Removing a
       // listener that is not registered is still answered with null.
       c.events.unlisten(c.caller.id, event, c.args.integer("eventId"));
       c.answer(nullptr);
     }},
    {"plugin:event|emit",
     [](Call& c) {
       std::string event = c.page_event();
       // The event goes to every open window, the sender included, with the sender's label as its
       // source.
       c.answer_sent(c.events.emit(event, c.payload(), c.caller.label));
     }},
    {"plugin:event|emit_to",
     [](Call& c) {
       std::string target = c.args.string("target");
       std::string event = c.page_event();
       WindowRecord* w = c.windows.find(std::string_view(target));
       // An unknown target yields an empty refusal list and is therefore answered as sent. Any
       // granted window can address any other here, as target() and its rule for main are not
       // involved.
       c.answer_sent(w ? c.events.emit_to(w->id, event, c.payload(), c.caller.label) : std::vector<WindowId>{});
     }},

    // --- windows ---
    {"plugin:webview|create_webview_window", &create_webview_window},
    {"plugin:window|get_all_windows", [](Call& c) { c.answer(c.windows.open_labels()); }},
    {"plugin:webview|get_all_webviews", [](Call& c) { c.answer(c.windows.open_labels()); }},
    {"plugin:window|close",
     [](Call& c) {
       // The record must outlive this call, since the caller may be closing itself; close_window
       // therefore marks it and removes it afterwards.
       c.system.close_window(c.target());
       c.answer(nullptr);
     }},
    {"plugin:window|destroy",
     [](Call& c) {
       c.system.close_window(c.target());
       c.answer(nullptr);
     }},
    {"plugin:window|center",
     [](Call& c) {
       c.system.center(c.target());
       c.answer(nullptr);
     }},
    {"plugin:window|set_size",
     [](Call& c) {
       WindowRecord& t = c.target();
       // Both numbers are read before the window is touched, so a valid width with a bad height
       // changes nothing.
       int width = Call::dimension(c.args, "width"), height = Call::dimension(c.args, "height");
       c.system.set_size(t, width, height);
       c.answer(nullptr);
     }},
    {"plugin:window|set_min_size",
     [](Call& c) {
       WindowRecord& t = c.target();
       int width = Call::dimension(c.args, "width"), height = Call::dimension(c.args, "height");
       c.system.set_min_size(t, width, height);
       c.answer(nullptr);
     }},
    {"plugin:window|set_resizable",
     [](Call& c) {
       WindowRecord& t = c.target();
       // is_resizable and internal_toggle_maximize read the flag in the record, not the toolkit,
       // so set_resizable must keep that flag current.
       c.system.set_resizable(t, c.args.boolean("value"));
       c.answer(nullptr);
     }},
    {"plugin:window|inner_size", [](Call& c) { c.answer(size_json(c.system.size(c.target()))); }},
    {"plugin:window|outer_size", [](Call& c) { c.answer(size_json(c.system.size(c.target()))); }},
    {"plugin:webview|webview_size", [](Call& c) { c.answer(size_json(c.system.size(c.target()))); }},
    {"plugin:window|inner_position", [](Call& c) { c.answer(position_json(c.system.position(c.target()))); }},
    {"plugin:window|outer_position", [](Call& c) { c.answer(position_json(c.system.position(c.target()))); }},
    {"plugin:webview|webview_position", [](Call& c) { c.answer(position_json(c.system.position(c.target()))); }},
    {"plugin:window|is_resizable", [](Call& c) { c.answer(c.target().resizable); }},
    {"plugin:window|title", [](Call& c) { c.answer(c.system.title(c.target())); }},
    {"plugin:window|is_decorated", [](Call& c) { c.answer(c.system.is_decorated(c.target())); }},
    {"plugin:window|is_visible", [](Call& c) { c.answer(c.system.is_visible(c.target())); }},
    {"plugin:window|is_focused", [](Call& c) { c.answer(c.system.is_focused(c.target())); }},
    {"plugin:window|is_maximized", [](Call& c) { c.answer(c.system.state(c.target()).maximized); }},
    {"plugin:window|is_minimized", [](Call& c) { c.answer(c.system.state(c.target()).minimized); }},
    {"plugin:window|is_fullscreen", [](Call& c) { c.answer(c.system.state(c.target()).fullscreen); }},
    // Never on top here; the rest a window always is.
    {"plugin:window|is_always_on_top", [](Call& c) {
       (void)c.target();
       // The discarded target() call still matters: when main names an unknown label, it gets the
       // no-such-window error rather than an answer.
       c.answer(false);
     }},
    {"plugin:window|is_maximizable", [](Call& c) {
       (void)c.target();
       c.answer(true);
     }},
    {"plugin:window|is_minimizable", [](Call& c) {
       (void)c.target();
       c.answer(true);
     }},
    {"plugin:window|is_closable", [](Call& c) {
       (void)c.target();
       c.answer(true);
     }},
    {"plugin:window|is_enabled", [](Call& c) {
       (void)c.target();
       c.answer(true);
     }},
    {"plugin:window|scale_factor", [](Call& c) { c.answer(c.system.scale_factor(c.target())); }},
    {"plugin:window|internal_toggle_maximize",
     [](Call& c) {
       WindowRecord& t = c.target();
       // A window of fixed size is left as it is, and the page gets the same null answer.
       if (t.resizable) c.system.toggle_maximize(t);
       c.answer(nullptr);
     }},
};

}  // namespace

void FrameworkCommands::run(WindowRecord& caller, const BridgeMessage& message, const Responder& responder) {
  const std::string& command = message.command;
  // The values follow the order of Call's fields. Its command and message references belong to the
  // caller of run, so the Call must not outlive this function.
  Call call{context_, windows_, events_, system_, caller, message, responder, Args(command, message.args)};
  // Names are compared whole and the first match ends the search. An ArgumentError thrown by a row
  // passes through here to dispatch.
  for (const Row& row : kRows)
    if (row.name == command) return row.run(call);
  // Granted, but nothing the front end uses (menus, tray, images, paths, ...).
  responder.reject(not_supported_error(command));
}

std::vector<std::string_view> FrameworkCommands::names() {
  std::vector<std::string_view> out;
  // The views point at string literals in the table, so they stay valid after the return.
  for (const Row& row : kRows) out.push_back(row.name);
  return out;
}

// --- the bridge ----------------------------------------------------------------

void CommandBridge::call(WindowRecord* caller, bool on_app_page, BridgeMessage& message, const Responder& responder) {
  const std::string& command = message.command;
  // The order of checks matters: this one comes first because dispatch dereferences the caller,
  // and the foreign check precedes the malformed one so that a foreign page gets the same refusal
  // whether or not its text could be read.
  if (!caller || caller->closing) {
    responder.reject(no_such_window_error(caller ? caller->label : ""));
  } else if (message.kind == BridgeMessage::Kind::foreign || !on_app_page) {
    // Only the app's own page of this view may call the host.
    responder.reject(foreign_page_error(command));
  } else if (message.kind == BridgeMessage::Kind::malformed) {
    responder.reject(message.error);
  } else if (command.starts_with("plugin:") && !message.invalid_text_argument.empty()) {
    // Host commands apply their own rules to such text; the framework's refuse it.
    responder.reject(argument_error(command, message.invalid_text_argument, kReasonNotUnicode));
  } else {
    dispatch(*caller, message, responder);
  }
}

void CommandBridge::dispatch(WindowRecord& caller, BridgeMessage& message, const Responder& responder) {
  const std::string& command = message.command;
  // Turns exceptions into rejections so that the page gets an answer. If the command had already
  // answered before throwing, the earlier answer stands, because only the first one counts.
  try {
    if (command.starts_with("plugin:")) {
      // Framework commands: granted to the calling window's label, or nothing happens.
      if (!context_.permission_set.allows(command, caller.label)) return responder.reject(not_allowed_error(command, caller.label));
      return framework_.run(caller, message, responder);
    }
    // Stays false when no handler was given, so every application command is then rejected as
    // unknown.
    bool handled = false;
    // The arguments are moved out, so message.args must not be read after this. The command name
    // is not moved, as the error texts below still use it.
    if (handler_) handled = handler_(Invocation{command, std::move(message.args), caller.label}, responder, app_);
    if (!handled) responder.reject(unknown_command_error(command));
  } catch (const ArgumentError& e) {
    // The message is already complete text for the page, unlike what() below, which is wrapped
    // with the command's name.
    responder.reject(e.message);
  } catch (const std::exception& e) {
    responder.reject("命令 " + command + " 执行失败：" + e.what());
  }
}

}  // namespace wvf
