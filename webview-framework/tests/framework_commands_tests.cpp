// The framework's command table and the bridge's dispatch, over a stand-in
// window system that records what the toolkit was asked to do.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support.hpp"
#include "wvf/framework_commands.hpp"

using nlohmann::json;

namespace {

using wvftest::kNonce;
using wvftest::pump_until;

// Takes the place of the toolkit: requests that change a window are noted as text in done, most
// queries get fixed answers, and only creating and closing touch the registry. Because that
// registry is the one the commands look labels up in, a window made or closed here is seen by the
// next call.
class StandInWindows : public wvf::WindowSystem {
 public:
  // Keeps a reference, so the registry has to outlive this object.
  explicit StandInWindows(wvf::WindowRegistry& windows) : windows_(windows) {}

  std::vector<std::string> done;  // what was asked, in order
  // Creations are kept here and not in done, with their whole options, so a test can check the
  // defaults filled in for what the page left out.
  std::vector<wvf::WindowOptions> created;
  // While set, create_window fails with this text, and neither created nor the registry changes.
  std::optional<std::string> create_fails;
  // One flag for all windows: toggle_maximize flips it whichever window is passed, and state()
  // reports it for whichever window is asked.
  bool maximized = false;

  bool create_window(const wvf::WindowOptions& o, std::string& error) override {
    if (create_fails) {
      error = *create_fails;
      return false;
    }
    created.push_back(o);
    // Registering the label makes the window exist for later calls; CreatingWindows relies on it
    // when it asks for dialog-b-1-1 a second time and expects to be told that it exists.
    windows_.add(o.label);
    return true;
  }
  void close_window(wvf::WindowRecord& w) override {
    // Noted first, while the record is certainly still registered and its label can be read.
    did("close " + w.label);
    windows_.close(w);
  }
  // Set sizes are not remembered, so inner_size answers 1368 by 824 whatever set_size asked for.
  // Tests of set_size therefore look at done.
  wvf::WindowSize size(wvf::WindowRecord&) override { return {1368, 824}; }
  wvf::WindowPosition position(wvf::WindowRecord&) override { return {40, 20}; }
  // The numbers arrive here as integers, so the note shows the result of rounding: a page's 799.5
  // by 600.4 is noted as 800x600.
  void set_size(wvf::WindowRecord& w, int width, int height) override {
    did("size " + w.label + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void set_min_size(wvf::WindowRecord& w, int width, int height) override {
    did("min " + w.label + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void set_resizable(wvf::WindowRecord& w, bool value) override {
    did("resizable " + w.label + " " + (value ? "on" : "off"));
    // The record must change too, since nothing else in this class reports the flag: is_resizable
    // and the refusal to maximise a fixed window are tested against it.
    w.resizable = value;
  }
  void center(wvf::WindowRecord& w) override { did("center " + w.label); }
  // Does not look at resizable. A toggle for a fixed window is expected to be stopped before it
  // gets here, and a stray "maximize" note would show that it was not.
  void toggle_maximize(wvf::WindowRecord& w) override {
    did("maximize " + w.label);
    maximized = !maximized;
  }
  std::string title(wvf::WindowRecord& w) override { return "title of " + w.label; }
  bool is_decorated(wvf::WindowRecord&) override { return true; }
  bool is_visible(wvf::WindowRecord&) override { return true; }
  bool is_focused(wvf::WindowRecord&) override { return false; }
  wvf::WindowState state(wvf::WindowRecord&) override { return {maximized, false, false}; }
  int scale_factor(wvf::WindowRecord&) override { return 2; }

 private:
  void did(std::string what) { done.push_back(std::move(what)); }
  wvf::WindowRegistry& windows_;
};

// The least the bridge needs as an app handle. Only the context and the identifier taken from it
// are real; events emitted through it are dropped and there is no native window. The host handler
// below never looks at it.
class NoApp : public wvf::AppHandle {
 public:
  explicit NoApp(const wvf::Context& c) : c_(c) {}
  const wvf::Context& context() const override { return c_; }
  bool automation_allowed() const override { return false; }
  const std::string& identifier() const override { return c_.app_config.identifier; }
  std::filesystem::path app_data_dir() const override { return "/nonexistent"; }
  void* native_window(const std::string&) const override { return nullptr; }
  void emit(const std::string&, const json&) override {}

 private:
  const wvf::Context& c_;
};

// Sets up the grants so that each kind of refusal can be reached. The window other-1 gets none,
// plugin:window|set_fullscreen is left out and so is refused even for main, and plugin:menu|new is
// granted although it is unsupported, so a call to it passes the permission check and meets the
// later refusal.
wvf::Context test_context() {
  wvf::Context c;
  c.package_info.name = "mirovel-desktop-v2";
  c.package_info.version = "2.0.0";
  c.app_config.identifier = "com.mirovel.enterprise.desktop.v2";
  // Each command gets one grant for two label patterns: dialog-a-1-1 falls under "dialog-*",
  // other-1 under neither.
  for (const char* command :
       {"plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:app|framework_version",
        "plugin:app|supports_multiple_windows", "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
        "plugin:event|unlisten", "plugin:webview|create_webview_window", "plugin:window|get_all_windows",
        "plugin:window|close", "plugin:window|destroy", "plugin:window|center", "plugin:window|set_size",
        "plugin:window|set_min_size", "plugin:window|set_resizable", "plugin:window|inner_size",
        "plugin:window|outer_position", "plugin:window|is_resizable", "plugin:window|title",
        "plugin:window|is_maximized", "plugin:window|is_always_on_top", "plugin:window|is_closable",
        "plugin:window|scale_factor", "plugin:window|internal_toggle_maximize", "plugin:menu|new"})
    c.permission_set.grants.push_back(wvf::Grant{command, {"main", "dialog-*"}});
  return c;
}

// Runs whatever the default main context has ready and returns without blocking, because FALSE
// forbids waiting. Use it when there is no condition to hand to pump_until, for instance when a
// test must see that nothing more happened.
void pump_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The framework as the GTK layer wires it, with a stand-in window system and
// a host handler that knows one command.
struct Framework {
  // The order of the members matters: C++ builds them from the top down and destroys them in
  // reverse, and the later ones hold references to the earlier ones. Moving context or windows
  // below their users would hand out references to objects not yet built.
  wvf::Context context = test_context();
  wvf::WindowRegistry windows;
  std::vector<std::pair<std::string, json>> delivered;  // label, event
  // The callback keeps this, so a Framework must stay where it was built. Parsing here also makes
  // a delivery that is not valid JSON throw.
  wvf::EventRouter events{windows, [this](wvf::WindowRecord& w, const std::string& text) {
                            delivered.emplace_back(w.label, json::parse(text));
                          }};
  StandInWindows system{windows};
  wvf::FrameworkCommands commands{context, windows, events, system};
  NoApp app{context};
  // Returning false means the command is unknown and leaves the answer to the bridge; returning
  // true means the responder has been used.
  std::function<bool(const wvf::Invocation&, const wvf::Responder&)> host = [](const wvf::Invocation& call,
                                                                               const wvf::Responder& r) {
    // Thrown before the responder is touched, so the page gets an answer only if the bridge turns
    // the exception into one.
    if (call.command == "throws") throw std::runtime_error("disk gone");
    if (call.command != "echo") return false;
    r.resolve(call.args);
    return true;
  };
  // Calls through the host member each time instead of copying it, so a test may replace host
  // after construction.
  wvf::CommandBridge bridge{context, [this](const wvf::Invocation& c, const wvf::Responder& r, wvf::AppHandle&) {
                              return host(c, r);
                            },
                            app, commands};

  // Adds one window for each standing: main, which may name other windows, a dialog that matches
  // the grants, and one without any grant.
  Framework() {
    for (const char* label : {"main", "dialog-a-1-1", "other-1"}) {
      auto& w = windows.add(label);
      // Lets events through to the page. Without it they would wait in the router's queue, the
      // state that AFullQueueNamesTheWindowsThatMissedTheEvent brings back with page_committed.
      events.page_ready(w.id);
    }
  }

  // Sends one message from the window's page and waits for the answer.
  wvf::Outcome send(const std::string& label, const std::string& text, bool on_app_page = true,
                    std::string_view nonce = kNonce) {
    // The first nonce is the one the page sent, the last the one expected. Passing a different
    // nonce to send is how a test plays a foreign page.
    wvf::BridgeMessage m = wvf::parse_bridge_message(nonce, text, kNonce);
    std::optional<wvf::Outcome> got;
    {
      // The inner scope ends this function's own hold on the responder before the wait, so an
      // answer can then come only from what the bridge kept. The callback writes to got, which is
      // why got is declared outside.
      wvf::Responder r(m.command, [&](wvf::Outcome o) { got = std::move(o); });
      bridge.call(windows.find(std::string_view(label)), on_app_page, m, r);
    }
    pump_until([&] { return got.has_value(); });
    // If the wait ends without an answer, the test sees a failed outcome saying so instead of
    // reading an empty optional.
    return got.value_or(wvf::Outcome{false, nullptr, "no answer"});
  }
  // The arguments are dumped to text and parsed again, so each call goes through the real message
  // reader. A null args is sent as "args":null, not left out.
  wvf::Outcome call(const std::string& label, const std::string& cmd, const json& args = json::object()) {
    return send(label, json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump());
  }
  // For calls that must be refused. An unexpected success is recorded as a failure, but the test
  // carries on with whatever error text there is.
  std::string error(const std::string& label, const std::string& cmd, const json& args = json::object()) {
    auto o = call(label, cmd, args);
    EXPECT_FALSE(o.ok) << cmd << " " << args.dump();
    return o.error;
  }
};

TEST(FrameworkCommands, AppInformation) {
  Framework f;
  struct Case {
    const char* command;
    json answer;
  } cases[] = {
      {"plugin:app|version", "2.0.0"},
      {"plugin:app|name", "mirovel-desktop-v2"},
      {"plugin:app|identifier", "com.mirovel.enterprise.desktop.v2"},
      {"plugin:app|framework_version", wvf::kFrameworkVersion},
      {"plugin:app|supports_multiple_windows", true},
  };
  for (const auto& c : cases) {
    for (const char* label : {"main", "dialog-a-1-1"}) {
      // Null arguments on purpose: these commands take none and must not insist on an object.
      auto o = f.call(label, c.command, nullptr);
      EXPECT_TRUE(o.ok) << c.command << " " << o.error;
      EXPECT_EQ(o.value, c.answer) << c.command;
    }
  }
}

// Only main may name another window. For a dialog the label is ignored and not refused, so even
// "nope" centres the dialog itself. For main a null label counts as absent, while an unknown label
// or one that is not text is an error.
TEST(FrameworkCommands, WindowCommandsActOnTheCallerUnlessMainNamesAnother) {
  Framework f;
  struct Case {
    const char* caller;
    json args;
    const char* done;  // what the window system was asked, or the error
  } cases[] = {
      {"main", json::object(), "center main"},
      {"main", {{"label", "dialog-a-1-1"}}, "center dialog-a-1-1"},
      {"main", {{"label", "main"}}, "center main"},
      {"main", {{"label", nullptr}}, "center main"},
      {"dialog-a-1-1", {{"label", "main"}}, "center dialog-a-1-1"},
      {"dialog-a-1-1", {{"label", "nope"}}, "center dialog-a-1-1"},
      {"main", {{"label", "nope"}}, "窗口 nope 不存在"},
      {"main", {{"label", 7}}, "命令 plugin:window|center 的参数 label 无效：应为文本"},
  };
  for (const auto& c : cases) {
    f.system.done.clear();
    auto o = f.call(c.caller, "plugin:window|center", c.args);
    // Folds both results into one string: the last request for a call that succeeded, the error
    // for one that did not. A success that did nothing gives "", which matches no row.
    const std::string got = o.ok ? (f.system.done.empty() ? "" : f.system.done.back()) : o.error;
    EXPECT_EQ(got, c.done) << c.caller << " " << c.args.dump();
    if (!o.ok) EXPECT_TRUE(f.system.done.empty()) << "a refused call does nothing";
  }
}

// Both limits are inside the range: 1 and 100000 pass, 0 and 100001 do not. Fractions go to the
// nearest whole pixel, so 799.5 becomes 800 and 600.4 becomes 600. A number sent as text is
// refused, not converted.
TEST(FrameworkCommands, SizesAreLogicalPixelsFrom1To100000) {
  Framework f;
  struct Case {
    json args;
    const char* result;  // what the window system was asked, or the error
  } cases[] = {
      {{{"width", 1368}, {"height", 824}}, "size main 1368x824"},
      {{{"width", 1}, {"height", 100000}}, "size main 1x100000"},
      {{{"width", 799.5}, {"height", 600.4}}, "size main 800x600"},
      {{{"width", 0}, {"height", 600}}, "命令 plugin:window|set_size 的参数 width 无效：应为 1 到 100000 之间的数"},
      {{{"width", 800}, {"height", 100001}}, "命令 plugin:window|set_size 的参数 height 无效：应为 1 到 100000 之间的数"},
      {{{"width", -5}, {"height", 600}}, "命令 plugin:window|set_size 的参数 width 无效：应为 1 到 100000 之间的数"},
      {{{"width", "800"}, {"height", 600}}, "命令 plugin:window|set_size 的参数 width 无效：应为数字"},
      {{{"height", 600}}, "命令 plugin:window|set_size 的参数 width 无效：缺少该参数"},
      {{{"width", 800}}, "命令 plugin:window|set_size 的参数 height 无效：缺少该参数"},
      // The target is read first.
      {{{"label", "nope"}, {"width", 0}}, "窗口 nope 不存在"},
  };
  for (const auto& c : cases) {
    f.system.done.clear();
    auto o = f.call("main", "plugin:window|set_size", c.args);
    // at(0) throws if a successful call asked for nothing, so the row fails instead of reading
    // past the end.
    EXPECT_EQ(o.ok ? f.system.done.at(0) : o.error, c.result) << c.args.dump();
  }
  EXPECT_EQ(f.call("main", "plugin:window|set_min_size", {{"width", 1180}, {"height", 720}}).ok, true);
  EXPECT_EQ(f.system.done.back(), "min main 1180x720");
  EXPECT_EQ(f.call("main", "plugin:window|inner_size").value, (json{{"width", 1368}, {"height", 824}}));
  EXPECT_EQ(f.call("main", "plugin:window|outer_position").value, (json{{"x", 40}, {"y", 20}}));
}

TEST(FrameworkCommands, ResizableAndState) {
  Framework f;
  // A record fresh from the registry counts as resizable.
  EXPECT_EQ(f.call("main", "plugin:window|is_resizable").value, true);
  EXPECT_EQ(f.error("main", "plugin:window|set_resizable", {{"value", "no"}}),
            "命令 plugin:window|set_resizable 的参数 value 无效：应为布尔值");
  EXPECT_TRUE(f.call("main", "plugin:window|set_resizable", {{"value", false}}).ok);
  EXPECT_EQ(f.call("main", "plugin:window|is_resizable").value, false);
  // A window that may not be resized is not maximised either.
  EXPECT_TRUE(f.call("main", "plugin:window|internal_toggle_maximize").ok);
  EXPECT_EQ(f.call("main", "plugin:window|is_maximized").value, false);
  EXPECT_TRUE(f.call("main", "plugin:window|set_resizable", {{"value", true}}).ok);
  EXPECT_TRUE(f.call("main", "plugin:window|internal_toggle_maximize").ok);
  EXPECT_EQ(f.call("main", "plugin:window|is_maximized").value, true);
  // The whole list is compared to show what is missing from it: the refused "no" and the toggle on
  // the fixed window left no note, so neither reached the window system.
  EXPECT_EQ(f.system.done, (std::vector<std::string>{"resizable main off", "resizable main on", "maximize main"}));

  EXPECT_EQ(f.call("main", "plugin:window|title", {{"label", "dialog-a-1-1"}}).value, "title of dialog-a-1-1");
  EXPECT_EQ(f.call("main", "plugin:window|scale_factor").value, 2);
  EXPECT_EQ(f.call("main", "plugin:window|is_always_on_top").value, false);
  EXPECT_EQ(f.call("main", "plugin:window|is_closable").value, true);
  EXPECT_EQ(f.error("main", "plugin:window|is_closable", {{"label", "nope"}}), "窗口 nope 不存在");
}

TEST(FrameworkCommands, ClosingAndListingWindows) {
  Framework f;
  EXPECT_EQ(f.call("main", "plugin:window|get_all_windows").value, (json{"main", "dialog-a-1-1", "other-1"}));
  EXPECT_EQ(f.call("dialog-a-1-1", "plugin:window|close").value, nullptr);
  EXPECT_EQ(f.system.done, std::vector<std::string>{"close dialog-a-1-1"});
  // nlohmann reads these braces as an array of two strings. It would build an object only if each
  // element were itself a pair starting with a string.
  EXPECT_EQ(f.call("main", "plugin:window|get_all_windows").value, (json{"main", "other-1"}));
  // A closing window's calls find no window.
  EXPECT_EQ(f.error("dialog-a-1-1", "plugin:app|version"), "窗口 dialog-a-1-1 不存在");
  // This label was never registered, so the bridge gets no window to take a name from and the
  // message has an empty gap. The closed dialog above is still named in its error.
  EXPECT_EQ(f.error("gone", "app_version"), "窗口  不存在");
}

// Both main and the dialog listen for the same event, which is what tells the two commands apart:
// emit_to must reach one window, emit both of them, the sender included. That gives one delivery
// after the first call and three after the second.
TEST(FrameworkCommands, EventsFromPages) {
  Framework f;
  auto* dialog = f.windows.find(std::string_view("dialog-a-1-1"));
  f.events.listen(dialog->id, "larkspan:x:request", 1);
  f.events.listen(f.windows.find(std::string_view("main"))->id, "larkspan:x:request", 1);

  // The payload travels as the page wrote it; the source is the sender's label.
  auto o = f.send("main", R"({"id":2,"cmd":"plugin:event|emit_to","args":{"target":"dialog-a-1-1","event":"larkspan:x:request","payload":{ "n" : 1.50 }}})");
  EXPECT_TRUE(o.ok) << o.error;
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0].first, "dialog-a-1-1");
  EXPECT_EQ(f.delivered[0].second, (json{{"event", "larkspan:x:request"}, {"payload", {{"n", 1.5}}}, {"source", "main"}}));
  EXPECT_TRUE(f.call("dialog-a-1-1", "plugin:event|emit", {{"event", "larkspan:x:request"}}).ok);
  ASSERT_EQ(f.delivered.size(), 3u);
  EXPECT_EQ(f.delivered[1].second["source"], "dialog-a-1-1");
  // An event sent without a payload arrives with an explicit null.
  EXPECT_EQ(f.delivered[2].second["payload"], nullptr);
  EXPECT_TRUE(f.call("main", "plugin:event|emit_to", {{"target", "nope"}, {"event", "e"}}).ok) << "an unknown target gets nothing";

  struct Case {
    const char* command;
    json args;
    const char* error;
  } refused[] = {
      {"plugin:event|emit", {{"event", ""}}, "命令 plugin:event|emit 的参数 event 无效：不能为空"},
      {"plugin:event|emit", {{"event", "host://window-created"}}, "命令 plugin:event|emit 的参数 event 无效：不能以 host:// 开头"},
      {"plugin:event|emit_to", {{"target", "main"}, {"event", "host://x"}}, "命令 plugin:event|emit_to 的参数 event 无效：不能以 host:// 开头"},
      {"plugin:event|emit_to", {{"event", "e"}}, "命令 plugin:event|emit_to 的参数 target 无效：缺少该参数"},
      {"plugin:event|emit", {{"event", 3}}, "命令 plugin:event|emit 的参数 event 无效：应为文本"},
      {"plugin:event|listen", {{"event", "e"}, {"handler", 1.5}}, "命令 plugin:event|listen 的参数 handler 无效：应为整数"},
      {"plugin:event|unlisten", {{"event", "e"}}, "命令 plugin:event|unlisten 的参数 eventId 无效：缺少该参数"},
  };
  for (const auto& c : refused) EXPECT_EQ(f.error("main", c.command, c.args), c.error) << c.args.dump();
  // Still three, so neither the unknown target nor a refused call delivered anything.
  EXPECT_EQ(f.delivered.size(), 3u);

  EXPECT_EQ(f.call("other-1", "echo", {{"a", 1}}).value, (json{{"a", 1}})) << "host commands are not granted per label";
  // The handler number comes back as the event id, and that same 9 is what unlisten takes as
  // eventId.
  EXPECT_EQ(f.call("main", "plugin:event|listen", {{"event", "e"}, {"handler", 9}}).value, 9);
  EXPECT_TRUE(f.call("main", "plugin:event|unlisten", {{"event", "e"}, {"eventId", 9}}).ok);
}

TEST(FrameworkCommands, AFullQueueNamesTheWindowsThatMissedTheEvent) {
  Framework f;
  // Puts the page back to not ready, so what is sent to the dialog from here on is queued.
  f.events.page_committed(f.windows.find(std::string_view("dialog-a-1-1"))->id);
  // Fills the queue exactly to its limit, and each of these calls must still succeed; the next one
  // is the first to be refused. The events are tiny, so the count runs out and not the size.
  // Nobody listens for "e", yet the events take up room.
  for (std::size_t i = 0; i < wvf::EventRouter::kMaxQueued; ++i)
    ASSERT_TRUE(f.call("main", "plugin:event|emit_to", {{"target", "dialog-a-1-1"}, {"event", "e"}}).ok);
  const std::string full = "窗口 dialog-a-1-1 的页面尚未就绪，等候送达的事件已满（最多 512 个、32 MiB），事件未送达";
  // emit addresses every window, but the error names only the dialog, since the other two are
  // ready.
  EXPECT_EQ(f.error("main", "plugin:event|emit", {{"event", "e"}}), full);
  EXPECT_EQ(f.error("main", "plugin:event|emit_to", {{"target", "dialog-a-1-1"}, {"event", "e"}}), full);
}

TEST(FrameworkCommands, CreatingWindows) {
  Framework f;
  f.events.listen(f.windows.find(std::string_view("main"))->id, wvf::kWindowCreatedEvent, 1);
  f.events.listen(f.windows.find(std::string_view("main"))->id, wvf::kWindowErrorEvent, 2);
  // Starts each creation with an empty delivery list, so index 0 is this creation's own notice.
  auto create = [&](const json& options) {
    f.delivered.clear();
    auto o = f.call("main", "plugin:webview|create_webview_window", {{"options", options}});
    // The window is made only after the answer, so the main loop has to run once more before
    // created and delivered can be read.
    pump_pending();
    return o;
  };

  // Answered at once; made after the answer; the notice goes to the caller.
  auto o = create({{"label", "dialog-b-1-1"}});
  EXPECT_EQ(o.value, nullptr);
  ASSERT_EQ(f.system.created.size(), 1u);
  // Refers into created, which may move its elements when the next window is added, so d is read
  // only before that.
  const wvf::WindowOptions& d = f.system.created[0];
  EXPECT_EQ(d.url, "app://localhost/index.html");
  EXPECT_EQ(std::make_pair(d.width, d.height), std::make_pair(800, 600));
  EXPECT_FALSE(d.min_width);
  EXPECT_FALSE(d.center);
  EXPECT_TRUE(d.resizable && d.decorations && d.focus && d.visible);
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0].second, (json{{"event", "host://window-created"}, {"payload", {{"label", "dialog-b-1-1"}}}, {"source", "host"}}));

  create({{"label", "dialog-c-1-1"}, {"url", "/#/desktop-dialog/c?payload=e30%3D"}, {"title", "确认"}, {"width", 520},
          {"height", 330.4}, {"minWidth", 420}, {"center", true}, {"resizable", false}, {"focus", false}});
  ASSERT_EQ(f.system.created.size(), 2u);
  const wvf::WindowOptions& c = f.system.created[1];
  EXPECT_EQ(c.url, "app://localhost/#/desktop-dialog/c?payload=e30%3D");
  EXPECT_EQ(c.title, "确认");
  EXPECT_EQ(std::make_pair(c.width, c.height), std::make_pair(520, 330));
  // Giving minWidth alone sets both minimums: 420 as asked, and 1 for the height that was left
  // out.
  EXPECT_EQ(std::make_pair(c.min_width, c.min_height), std::make_pair(std::optional<int>(420), std::optional<int>(1)));
  EXPECT_TRUE(c.center);
  EXPECT_FALSE(c.resizable);
  EXPECT_FALSE(c.focus);

  struct Case {
    json options;
    const char* notice;  // the error notice's text
  } refused[] = {
      {{{"label", "dialog-d-1-1"}, {"url", "https://example.com/"}}, "地址 https://example.com/ 不是应用自身的页面"},
      {{{"label", "dialog d"}}, "窗口标签 dialog d 无效"},
      {{{"label", "dialog-b-1-1"}}, "窗口 dialog-b-1-1 已存在"},
  };
  // The call succeeds in each row, and the refusal is found only in the notice.
  for (const auto& r : refused) {
    EXPECT_TRUE(create(r.options).ok);
    ASSERT_EQ(f.delivered.size(), 1u) << r.options.dump();
    EXPECT_EQ(f.delivered[0].second["event"], "host://window-error");
    EXPECT_EQ(f.delivered[0].second["payload"], (json{{"label", r.options["label"]}, {"error", r.notice}}));
  }
  // Stays set for the rest of the test, so no later call here could create a window.
  f.system.create_fails = "无法创建窗口";
  create({{"label", "dialog-e-1-1"}});
  EXPECT_EQ(f.delivered.at(0).second["payload"]["error"], "无法创建窗口");
  // Only the two good requests were recorded; the three refused ones and the failed one left
  // nothing.
  EXPECT_EQ(f.system.created.size(), 2u);

  const std::string options_error = "命令 plugin:webview|create_webview_window 的参数 ";
  EXPECT_EQ(f.error("main", "plugin:webview|create_webview_window"), options_error + "options 无效：缺少该参数");
  EXPECT_EQ(f.error("main", "plugin:webview|create_webview_window", {{"options", json::object()}}), options_error + "label 无效：缺少该参数");
  EXPECT_EQ(f.error("main", "plugin:webview|create_webview_window", {{"options", {{"label", "x"}, {"width", 0}}}}),
            options_error + "width 无效：应为 1 到 100000 之间的数");
  EXPECT_EQ(f.error("main", "plugin:webview|create_webview_window", {{"options", {{"label", "x"}, {"center", 1}}}}),
            options_error + "center 无效：应为布尔值");
}

// The right page and the right nonce are both needed, for host and framework commands alike.
// Grants then apply to plugin commands only: other-1 is refused plugin:app|version, while an
// unknown plain name such as "nothing" goes to the host handler, which declines it. Unreadable
// messages are answered too, with the command and argument named as far as they could be read.
TEST(CommandBridge, WhoMayCallWhat) {
  Framework f;
  struct Case {
    const char* label;
    std::string text;
    bool on_app_page;
    std::string_view nonce;
    const char* error;  // nullptr: answered
  } cases[] = {
      {"main", R"({"id":1,"cmd":"echo","args":{"a":1}})", true, kNonce, nullptr},
      {"main", R"({"id":1,"cmd":"echo","args":{"a":1}})", false, kNonce, "命令 echo 只能由应用自身的页面调用"},
      {"main", R"({"id":1,"cmd":"echo","args":{}})", true, "ffffffffffffffffffffffffffffffff", "命令 echo 只能由应用自身的页面调用"},
      {"main", R"({"id":1,"cmd":"plugin:app|version"})", true, "", "命令 plugin:app|version 只能由应用自身的页面调用"},
      {"main", R"({"id":1,"cmd":"nothing"})", true, kNonce, "未知命令：nothing"},
      {"main", R"({"id":1,"cmd":"throws"})", true, kNonce, "命令 throws 执行失败：disk gone"},
      {"main", R"({"id":1,"cmd":"plugin:app|version","args":[1]})", true, kNonce, "命令 plugin:app|version 的参数 args 无效：参数应为对象"},
      {"main", R"({"id":1,"cmd":"plugin:event|emit","args":{"event":"\ud800"}})", true, kNonce,
       "命令 plugin:event|emit 的参数 event 无效：不是有效的 Unicode 文本"},
      {"main", R"({"id":1,"cmd":"plugin:window|set_fullscreen","args":{}})", true, kNonce,
       "命令 plugin:window|set_fullscreen 不允许在窗口 main 中调用"},
      {"other-1", R"({"id":1,"cmd":"plugin:app|version"})", true, kNonce, "命令 plugin:app|version 不允许在窗口 other-1 中调用"},
      {"dialog-a-1-1", R"({"id":1,"cmd":"plugin:app|version"})", true, kNonce, nullptr},
      {"main", R"({"id":1,"cmd":"plugin:menu|new"})", true, kNonce, "命令 plugin:menu|new 在此平台上不受支持"},
      {"main", R"({"id":1,"cmd":"app_version","args":{"a":[1,2})", true, kNonce, "命令 app_version 的参数 a 无效：不是有效的 JSON"},
      {"main", R"(not json)", true, kNonce, "命令消息不是有效的 JSON"},
  };
  for (const auto& c : cases) {
    auto o = f.send(c.label, c.text, c.on_app_page, c.nonce);
    // For a refusal only the text is compared; for an answered row only success is checked, not
    // the value.
    if (c.error) EXPECT_EQ(o.error, c.error) << c.label << " " << c.text;
    else EXPECT_TRUE(o.ok) << c.label << " " << c.text << ": " << o.error;
  }
  // A host command may take text the framework refuses: it has its own rules.
  EXPECT_EQ(f.send("main", R"({"cmd":"echo","args":{"fileName":"a\ud800"}})").value["fileName"], "a\xED\xA0\x80");
}

TEST(FrameworkCommands, TheTableHoldsEveryCommandTheFrontEndUses) {
  const auto names = wvf::FrameworkCommands::names();
  // Written out by hand, so a command the front end starts to use has to be added here to be
  // covered.
  for (const char* used : {"plugin:webview|create_webview_window", "plugin:window|set_size", "plugin:window|set_min_size",
                           "plugin:window|set_resizable", "plugin:window|center", "plugin:window|close",
                           "plugin:window|destroy", "plugin:window|get_all_windows", "plugin:event|emit",
                           "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten"})
    EXPECT_NE(std::find(names.begin(), names.end(), used), names.end()) << used;
  // adjacent_find compares neighbours only, so the copy is sorted first to bring equal names
  // together.
  auto sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name twice";
}

}  // namespace
