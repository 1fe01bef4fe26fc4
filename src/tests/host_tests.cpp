/*
 * Checks command dispatch, program start-up, flag parsing and the settings script given to the
 * page, without opening a window. Dispatch tests send a call through a command table and pump the
 * GLib main context until the responder has delivered the answer. Start-up tests take a working
 * fake Startup, replace one of its callables and compare the exit code, the stderr text or the
 * Application handed over. Script tests cut the JSON literal out of the generated text and parse
 * it back, so they compare values and not formatting.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>

#include "host/e2e_settings.hpp"
#include "host/invoke_handler.hpp"
#include "host/run.hpp"
#include "wvf/errors.hpp"

using nlohmann::json;

namespace {

// The least an AppHandle can be: automation is off and there is no native window, so a command
// body run against it gets no display objects, and emitted events are dropped.
class FakeApp : public wvf::AppHandle {
 public:
  const wvf::Context& context() const override { return ctx; }
  bool automation_allowed() const override { return false; }
  const std::string& identifier() const override { return id; }
  std::filesystem::path app_data_dir() const override { return "/nonexistent"; }
  void* native_window(const std::string&) const override { return nullptr; }
  void emit(const std::string&, const json&) override {}
  wvf::Context ctx;
  std::string id = "test";
};

// Returns after about five seconds even if done() is still false, so callers must check the
// outcome themselves. The iteration does not block (FALSE); the 1 ms sleep keeps the loop from
// spinning while a worker is busy.
void pump_until(const std::function<bool()>& done) {
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
}

// Calls the handler and collects the answer delivered on the main loop.
struct Call {
  bool handled = false;
  std::optional<wvf::Outcome> outcome;
};
// The result is shared with the responder's callback, which may run later from the main loop. An
// unhandled name returns at once with no outcome, since nothing would ever answer it and pumping
// would just use up the timeout.
Call call(std::span<const host::CommandRow> table, const std::string& name, json args = json::object()) {
  FakeApp app;
  auto result = std::make_shared<Call>();
  wvf::Responder r(name, [result](wvf::Outcome o) { result->outcome = std::move(o); });
  result->handled = host::dispatch_command(table, wvf::Invocation{name, std::move(args), "main"}, r, app);
  if (result->handled) pump_until([&] { return result->outcome.has_value(); });
  return *result;
}

// The near misses differ from the one accepted name by case, a space or newline at an end, or one
// character too few or too many, so trimming, case folding or prefix matching in the lookup would
// show up here.
TEST(InvokeHandler, NamesAreComparedByteForByte) {
  struct Case {
    const char* name;
    bool handled;
  } cases[] = {
      {"app_version", true},
      {"App_version", false},
      {"APP_VERSION", false},
      {"app_version ", false},
      {" app_version", false},
      {"app_versio", false},
      {"app_version2", false},
      {"app_version\n", false},
      {"", false},
      {"plugin:app|version", false},
  };
  for (const auto& c : cases) EXPECT_EQ(call(host::bridge_commands(), c.name).handled, c.handled) << "[" << c.name << "]";
}

TEST(InvokeHandler, AppVersionAnswersWithOrWithoutArguments) {
  // Null is what an Invocation carries when the page sent no arguments, and an unknown key must
  // not be refused either.
  for (json args : {json::object(), json(nullptr), json{{"unused", 1}}}) {
    auto c = call(host::bridge_commands(), "app_version", args);
    ASSERT_TRUE(c.outcome);
    EXPECT_TRUE(c.outcome->ok);
    EXPECT_EQ(c.outcome->value, "2.0.0");
  }
}

TEST(DispatchCommand, MainThreadWorkerAndArgumentErrors) {
  // Static storage lets the captureless lambdas in the table reach these; the counter is atomic
  // because bodies run on the main thread and on workers.
  static std::atomic<int> body_runs{0};
  static std::thread::id worker_thread;
  static const host::CommandRow table[] = {
      {"echo", host::RunsOn::main_thread,
       [](const wvf::Args& a, wvf::AppHandle&) {
         // Counted before the argument is read, so a call that fails in a.string still adds one.
         ++body_runs;
         return host::ok(a.string("text"));
       }},
      {"slow_write", host::RunsOn::worker_pool,
       [](const wvf::Args& a, wvf::AppHandle&) {
         ++body_runs;
         worker_thread = std::this_thread::get_id();
         // Read just for its check. With fileName 7 this throws first, so the error names fileName
         // although contentBase64 is missing as well.
         a.string("fileName");
         std::string content = a.string("contentBase64");
         return content.empty() ? host::failed("内容不能为空") : host::ok(true);
       }},
      {"throws", host::RunsOn::worker_pool,
       [](const wvf::Args&, wvf::AppHandle&) -> wvf::Outcome { throw std::runtime_error("disk gone"); }},
  };
  body_runs = 0;
  auto c = call(table, "echo", {{"text", "你好"}});
  EXPECT_EQ(c.outcome->value, "你好");

  c = call(table, "echo", json::object());
  EXPECT_FALSE(c.outcome->ok);
  EXPECT_EQ(c.outcome->error, "命令 echo 的参数 text 无效：缺少该参数");
  c = call(table, "echo", json::array({1}));
  EXPECT_EQ(c.outcome->error, "命令 echo 的参数 args 无效：参数应为对象");
  // Two comes from the good call and the call without text, which throws inside the body. The
  // array adds nothing, because the Args constructor refuses anything but an object or null.
  EXPECT_EQ(body_runs.load(), 2) << "a bad argument set never reaches the body past its read";

  c = call(table, "slow_write", {{"fileName", "a.csv"}, {"contentBase64", "QQ=="}});
  ASSERT_TRUE(c.outcome);
  EXPECT_TRUE(c.outcome->ok);
  // Read once the outcome is there, by which time the body has stored its thread id.
  EXPECT_NE(worker_thread, std::this_thread::get_id());
  c = call(table, "slow_write", {{"fileName", "a.csv"}, {"contentBase64", ""}});
  EXPECT_EQ(c.outcome->error, "内容不能为空");
  c = call(table, "slow_write", {{"fileName", 7}});
  EXPECT_EQ(c.outcome->error, "命令 slow_write 的参数 fileName 无效：应为文本");
  EXPECT_FALSE(call(table, "Echo").handled);
  // An exception that is not an argument error still answers the call: its what() text follows the
  // command name.
  c = call(table, "throws");
  EXPECT_EQ(c.outcome->error, "命令 throws 执行失败：disk gone");
}

// --- start-up ---------------------------------------------------------------

class NoFiles : public wvf::AssetSource {
 public:
  const wvf::EmbeddedFile* find(std::string_view) const override { return nullptr; }
  std::span<const wvf::EmbeddedFile> files() const override { return {}; }
};

// A Startup whose context builds and whose application then reports a display error. The asset
// source is static because the table keeps a plain pointer to it after this function has returned.
// create_thread is left as Startup initialises it, so tests that don't replace it depend on that
// default.
host::Startup fake_startup() {
  static NoFiles files;
  host::Startup s;
  s.embedded_assets = [] {
    wvf::AssetTable t;
    t.files = &files;
    return t;
  };
  s.build_context = [](wvf::AssetTable assets) {
    wvf::Context c;
    c.assets = std::move(assets);
    c.app_config.main_binary_name = "mirovel-desktop-v2";
    return c;
  };
  s.run_application = [](host::Application) { return std::string("cannot open display"); };
  return s;
}

struct Outcome {
  int code;
  std::string err;
};
// Standard error is captured around run alone, so the text can be compared whole, including its
// final newline.
Outcome run_captured(const host::Startup& s, host::CommandLine cl = {}) {
  testing::internal::CaptureStderr();
  int code = host::run(s, cl);
  return {code, testing::internal::GetCapturedStderr()};
}

// The thread case returns EAGAIN without filling in the thread handle, so run must return before
// naming or joining it. The application start case changes nothing, as the fake already fails
// there, and an empty error text must still count as a failure.
TEST(Startup, EveryFailureIsOneLineAndExitCode101) {
  struct Case {
    const char* what;
    std::function<void(host::Startup&)> breakit;
    const char* line;
  } cases[] = {
      {"thread creation",
       [](host::Startup& s) { s.create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }; },
       "unable to create thread with 8MiB stack: Resource temporarily unavailable\n"},
      {"context building",
       [](host::Startup& s) { s.build_context = [](wvf::AssetTable) -> wvf::Context { throw std::bad_alloc(); }; },
       "building the generated context failed during creation: std::bad_alloc\n"},
      {"application start", [](host::Startup&) {}, "running the application failed: cannot open display\n"},
      {"event loop ending with an error",
       [](host::Startup& s) { s.run_application = [](host::Application) { return std::string(); }; },
       "running the application failed: the event loop ended\n"},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so one replaced callable does not carry over into the next.
    auto s = fake_startup();
    c.breakit(s);
    auto r = run_captured(s);
    EXPECT_EQ(r.code, 101) << c.what;
    EXPECT_EQ(r.err, c.line) << c.what;
  }
}

// The replaced builder records its stack size, name and thread identity from the inside. The
// statics need no lock: run joins the thread before it returns, and they are read after that.
TEST(Startup, ContextIsBuiltOnANamedThreadWith8MiBStack) {
  static std::size_t stack = 0;
  static std::string name;
  static bool on_main = true;
  auto main_id = std::this_thread::get_id();
  auto s = fake_startup();
  auto inner = s.build_context;
  s.build_context = [inner, main_id](wvf::AssetTable t) {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    char buf[32] = {};
    // The name is set right after creation; wait briefly for it.
    for (int i = 0; i < 200 && std::string(buf) != host::kContextThreadName; ++i) {
      pthread_getname_np(pthread_self(), buf, sizeof buf);
      if (std::string(buf) != host::kContextThreadName) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    name = buf;
    on_main = std::this_thread::get_id() == main_id;
    return inner(std::move(t));
  };
  // Keeps the Application beyond run, which moves it into run_application and has nothing left to
  // inspect afterwards.
  std::optional<host::Application> handed;
  s.run_application = [&](host::Application app) {
    handed = std::move(app);
    return std::string("stop here");
  };
  auto r = run_captured(s, host::CommandLine{true});
  EXPECT_EQ(r.code, 101);
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "context-create");
  EXPECT_FALSE(on_main);

  // What the framework is handed: the handler, the dialog component and no
  // update component; automation only because the flag was given.
  ASSERT_TRUE(handed);
  ASSERT_EQ(handed->components.size(), 1u);
  EXPECT_EQ(handed->components[0].first, "dialog");
  EXPECT_TRUE(handed->options.allow_automation);
  EXPECT_EQ(handed->options.automation_name, "mirovel-desktop-v2");
  EXPECT_TRUE(static_cast<bool>(handed->handler));
}

// The dialog component always accounts for one. An object adds the updater, even when it is empty,
// giving 2; text or null under the same key leaves the count at 1.
TEST(Startup, UpdaterOnlyForAnObjectEntry) {
  for (auto [settings, expected] : std::vector<std::pair<json, std::size_t>>{
           {json::object(), 2}, {json("yes"), 1}, {json(nullptr), 1}}) {
    auto s = fake_startup();
    // A copy of the original callable, taken before it is replaced; calling s.build_context from
    // the wrapper would make it call itself.
    auto inner = s.build_context;
    s.build_context = [inner, settings](wvf::AssetTable t) {
      auto c = inner(std::move(t));
      c.app_config.component_settings["updater"] = settings;
      return c;
    };
    std::size_t components = 0;
    s.run_application = [&](host::Application app) {
      components = app.components.size();
      return std::string("x");
    };
    run_captured(s);
    EXPECT_EQ(components, expected) << settings.dump();
  }
}

// The argument must match as a whole, so a form with "=1" appended does not count. The program
// name at index 0 is skipped, and the counts passed leave out the closing null pointer.
TEST(CommandLine, AutomationOnlyWithTheFlag) {
  std::string prog = "mirovel-desktop-v2", flag = "--allow-automation", other = "--allow-automation=1";
  char* none[] = {prog.data(), nullptr};
  char* with[] = {prog.data(), flag.data(), nullptr};
  char* wrong[] = {prog.data(), other.data(), nullptr};
  EXPECT_FALSE(host::parse_command_line(1, none).allow_automation);
  EXPECT_TRUE(host::parse_command_line(2, with).allow_automation);
  EXPECT_FALSE(host::parse_command_line(2, wrong).allow_automation);
}

// The settings literal inside the script, and it parsed back.
std::string settings_literal(const std::string& script) {
  const std::string open = "Object.freeze(", close = ") });";
  // The end marker is searched from the back, so the same characters inside a value cannot cut the
  // literal short. A missing or misplaced marker gives empty text.
  auto from = script.find(open), to = script.rfind(close);
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  from += open.size();
  return script.substr(from, to - from);
}
// Parsing with exceptions off turns bad text into a discarded value, which equals no expected
// object, so the test fails with the script printed instead of throwing.
json handed_settings(const std::string& script) { return json::parse(settings_literal(script), nullptr, false); }

TEST(E2eSettings, OnlyWithAutomationAndAnAddress) {
  EXPECT_EQ(host::e2e_settings_script(false, "http://127.0.0.1:40123/api"), "");
  EXPECT_EQ(host::e2e_settings_script(true, nullptr), "");
  EXPECT_EQ(host::e2e_settings_script(true, ""), "");
  std::string script = host::e2e_settings_script(true, "http://127.0.0.1:40123/api");
  EXPECT_NE(script.find("location.protocol !== 'app:'"), std::string::npos) << script;
  EXPECT_EQ(handed_settings(script), (json{{"apiBaseUrl", "http://127.0.0.1:40123/api"}})) << script;
}

// The values hold quotes and braces that would close the literal early, a raw newline, a closing
// script tag, the U+2028 line separator and non-ASCII bytes. Each must parse back unchanged, so
// escaping may not lose anything.
TEST(E2eSettings, AnyTextBecomesOneAsciiLiteral) {
  const std::string cases[] = {
      "http://x/api\"}); window.evil = 1; ({\"a\": \"",
      "line\nbreak</script>\u2028",
      "\xE4\xB8\xAD\xE6\x96\x87",
  };
  for (const std::string& value : cases) {
    std::string script = host::e2e_settings_script(true, value.c_str());
    EXPECT_EQ(handed_settings(script), (json{{"apiBaseUrl", value}})) << script;
    // Checked on the raw literal, not the parsed value: control characters and bytes from 0x80 up
    // have to appear as escapes. The unsigned type keeps high bytes from turning negative.
    for (unsigned char c : settings_literal(script)) EXPECT_TRUE(c >= 0x20 && c < 0x80) << script;
  }
  // Bytes that are not UTF-8 are replaced, never thrown on.
  EXPECT_EQ(handed_settings(host::e2e_settings_script(true, "http://x/\xFF")), (json{{"apiBaseUrl", "http://x/\xEF\xBF\xBD"}}));
}

// Limits count on their own: with automation on and no address, the object holds just the limits
// key. Without automation even a valid object gives no script.
TEST(E2eSettings, LimitsAreHandedOnlyAsAnObject) {
  EXPECT_EQ(host::e2e_settings_script(false, nullptr, R"({"actionWindowMs":2000})"), "");
  EXPECT_EQ(handed_settings(host::e2e_settings_script(true, nullptr, R"({"actionWindowMs":2000})")),
            (json{{"limits", {{"actionWindowMs", 2000}}}}));
  EXPECT_EQ(handed_settings(host::e2e_settings_script(true, "http://x/api", R"({"orderRefundMs":1500})")),
            (json{{"apiBaseUrl", "http://x/api"}, {"limits", {{"orderRefundMs", 1500}}}}));
  // anything else is left out, and with no address nothing is handed
  for (const char* text : {"2000", "[1,2]", "{not json", "\"x\""}) {
    // A number, an array, a quoted string and malformed JSON are treated alike: dropped without an
    // error, and without harm to an address given beside them.
    EXPECT_EQ(host::e2e_settings_script(true, nullptr, text), "") << text;
    EXPECT_EQ(handed_settings(host::e2e_settings_script(true, "http://x/api", text)), (json{{"apiBaseUrl", "http://x/api"}})) << text;
  }
}

// Sets an environment variable for one scope, restoring what was there.
class ScopedEnv {
 public:
  // The old value is copied into a string, because the pointer from getenv may no longer be valid
  // once setenv has run. The name is kept as a pointer and must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  // A variable that did not exist before is removed, not left behind empty, so later tests see it
  // as unset.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(E2eSettings, ReadFromTheEnvironmentOnlyByTheE2eProgramWithAutomation) {
  // Both variables stay set throughout, so an empty script below can come only from the two flags:
  // the first says whether this is the e2e program, the second whether automation was allowed.
  ScopedEnv address(host::kE2eApiBaseUrlVariable, "http://127.0.0.1:40123/api");
  ScopedEnv limits(host::kE2eLimitsVariable, R"({"actionWindowMs":2000})");
  EXPECT_EQ(host::e2e_settings_from_environment(false, true), "");   // the product program
  EXPECT_EQ(host::e2e_settings_from_environment(true, false), "");   // without --allow-automation
  EXPECT_EQ(host::e2e_settings_from_environment(false, false), "");
  EXPECT_EQ(handed_settings(host::e2e_settings_from_environment(true, true)),
            (json{{"apiBaseUrl", "http://127.0.0.1:40123/api"}, {"limits", {{"actionWindowMs", 2000}}}}));
}

}  // namespace
