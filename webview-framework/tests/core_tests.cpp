/*
 * Tests the parts of the framework that need no window: label patterns, asset lookup, command
 * arguments, responders, the worker pool and the event router. Tests that cross threads run the
 * GLib main loop on the test's own thread through pump_until, as posted work is carried out only
 * while that loop turns. The router tests replace the views with a callback that records the text
 * each window would have been given. Windows are referred to by the ids the registry hands out,
 * which start at 1 in a new registry.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "support.hpp"
#include "wvf/args.hpp"
#include "wvf/assets.hpp"
#include "wvf/config.hpp"
#include "wvf/events.hpp"
#include "wvf/main_loop.hpp"
#include "wvf/responder.hpp"
#include "wvf/worker_pool.hpp"

using nlohmann::json;

namespace {

// A map-backed source; resolution only looks at the paths.
class MapSource : public wvf::AssetSource {
 public:
  // The files have no content, so this source serves lookups but not decompression.
  explicit MapSource(std::initializer_list<const char*> paths) {
    for (const char* p : paths) files_.push_back(wvf::EmbeddedFile{p, {}, 0});
  }
  // Compares the whole path, case included. The pointer leads into files_, which does not change
  // after construction, so it is good for as long as the source lives.
  const wvf::EmbeddedFile* find(std::string_view path) const override {
    for (const auto& f : files_)
      if (f.path == path) return &f;
    return nullptr;
  }
  std::span<const wvf::EmbeddedFile> files() const override { return files_; }

 private:
  std::vector<wvf::EmbeddedFile> files_;
};

// A pattern must cover the whole label and respects case. A star may stand for nothing, so
// dialog-* takes "dialog-", while a question mark needs exactly one character.
TEST(LabelGlob, Matches) {
  struct Case {
    const char* glob;
    const char* label;
    bool match;
  } cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"dialog-*", "dialog-order-create-1700000000000-42", true},
      {"dialog-*", "dialog-", true},
      {"dialog-*", "dialog", false},
      {"dialog-*", "xdialog-a", false},
      {"dialog-*", "automation-1", false},
      {"*-x-*", "a-x-b-x-c", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wvf::label_matches(c.glob, c.label), c.match) << c.glob << " / " << c.label;
}

// An escape needs two hex digits. One bad escape fails the whole text instead of passing through
// as it is.
TEST(Assets, PercentDecode) {
  EXPECT_EQ(wvf::percent_decode("a%20b%E4%B8%AD"), std::string("a b\xE4\xB8\xAD"));
  EXPECT_EQ(wvf::percent_decode("plain"), "plain");
  EXPECT_FALSE(wvf::percent_decode("bad%2"));
  EXPECT_FALSE(wvf::percent_decode("bad%zz"));
  EXPECT_FALSE(wvf::percent_decode("%"));
}

// The table holds both docs.html and docs/index.html, so that /docs proves which is tried first,
// while x exists only as a folder index. Paths that match nothing fall back to index.html, which
// lets the page do its own routing.
TEST(Assets, ResolutionOrder) {
  MapSource src{"index.html", "app.js", "guide.html", "docs/index.html", "docs.html", "a b.css", "x/index.html"};
  struct Case {
    const char* request;
    const char* expected;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/app.js", "app.js"},
      {"/app.js/", "app.js"},          // one trailing slash dropped
      {"/guide", "guide.html"},        // <path>.html
      {"/x", "x/index.html"},          // <path>/index.html
      {"/x/", "x/index.html"},
      {"/docs", "docs.html"},          // .html before /index.html
      {"/a%20b.css", "a b.css"},       // escapes decoded
      {"/missing-chunk.js", "index.html"},
      {"/assets/deep/unknown", "index.html"},
  };
  for (const auto& c : cases) {
    const auto* f = wvf::resolve_asset(src, c.request);
    ASSERT_NE(f, nullptr) << c.request;
    EXPECT_EQ(f->path, c.expected) << c.request;
  }
  // Null comes back only when the fallback index.html is absent as well.
  MapSource empty{};
  EXPECT_EQ(wvf::resolve_asset(empty, "/x"), nullptr);
  EXPECT_EQ(wvf::resolve_asset(src, "/bad%zz")->path, "index.html") << "a malformed escape is not in the table either";
}

// The type follows from the extension; a name without one is served as plain bytes.
TEST(Assets, MimeTypes) {
  EXPECT_EQ(wvf::mime_type_for("index.html"), "text/html");
  EXPECT_EQ(wvf::mime_type_for("assets/index-CrIZt2GW.js"), "text/javascript");
  EXPECT_EQ(wvf::mime_type_for("assets/a.css"), "text/css");
  EXPECT_EQ(wvf::mime_type_for("favicon.svg"), "image/svg+xml");
  EXPECT_EQ(wvf::mime_type_for("logo.png"), "image/png");
  EXPECT_EQ(wvf::mime_type_for("blob"), "application/octet-stream");
}

TEST(Args, ReadsAndNamesFailures) {
  // The numbers sit at the edges of integer reading: 4.0 is whole and accepted, 2.5 is not. The
  // lowest 64-bit value is written as a subtraction because its digits alone do not fit a signed
  // literal. The value of u64 is above the signed range, as is 1e20, and 9007199254740994.0 is
  // 2^53 + 2, where doubles no longer hold every integer.
  json args = {{"fileName", "a.csv"}, {"n", 3}, {"f", 2.5}, {"b", true}, {"o", {{"k", 1}}}, {"nul", nullptr},
               {"whole", 4.0}, {"neg", -9223372036854775807LL - 1}, {"u64", 18446744073709551615ULL},
               {"big", 1e20}, {"past", 9007199254740994.0}};
  wvf::Args a("save_export_file", args);
  EXPECT_EQ(a.string("fileName"), "a.csv");
  EXPECT_EQ(a.integer("n"), 3);
  EXPECT_EQ(a.integer("whole"), 4);
  EXPECT_EQ(a.integer("neg"), -9223372036854775807LL - 1);
  EXPECT_DOUBLE_EQ(a.number("f"), 2.5);
  EXPECT_TRUE(a.boolean("b"));
  EXPECT_TRUE(a.optional_object("o").has_value());
  // An explicit null and a missing key both read as no value for an optional argument. A required
  // one tells them apart: null is a wrong type, a missing key is reported as missing.
  EXPECT_FALSE(a.optional_object("nul").has_value());
  EXPECT_FALSE(a.optional_string("absent").has_value());

  struct Case {
    std::function<void()> read;
    const char* message;
  } cases[] = {
      {[&] { a.string("contentBase64"); }, "命令 save_export_file 的参数 contentBase64 无效：缺少该参数"},
      {[&] { a.string("n"); }, "命令 save_export_file 的参数 n 无效：应为文本"},
      {[&] { a.integer("f"); }, "命令 save_export_file 的参数 f 无效：应为整数"},
      // Never wrapped, cut or rounded into another integer.
      {[&] { a.integer("u64"); }, "命令 save_export_file 的参数 u64 无效：应为整数"},
      {[&] { a.integer("big"); }, "命令 save_export_file 的参数 big 无效：应为整数"},
      {[&] { a.integer("past"); }, "命令 save_export_file 的参数 past 无效：应为整数"},
      {[&] { a.boolean("fileName"); }, "命令 save_export_file 的参数 fileName 无效：应为布尔值"},
      {[&] { a.optional_object("n"); }, "命令 save_export_file 的参数 n 无效：应为对象"},
      {[&] { a.string("nul"); }, "命令 save_export_file 的参数 nul 无效：应为文本"},
  };
  for (const auto& c : cases) {
    // Caught by hand because the exact message is compared, not just the exception's type.
    try {
      c.read();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const wvf::ArgumentError& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
  // An array is refused on construction. A null document counts as a command without arguments and
  // fails only once a required one is read.
  json not_object = json::array();
  EXPECT_THROW(wvf::Args("x", not_object), wvf::ArgumentError);
  json null_args;
  wvf::Args none("app_version", null_args);
  EXPECT_THROW(none.string("username"), wvf::ArgumentError);
}

using wvftest::pump_until;

// Both answers are given on another thread, and the join makes sure they precede the first turn of
// the loop. The responder also goes out of scope answered, so this shows as well that its end adds
// no rejection.
TEST(Responder, FirstAnswerWinsOnTheMainLoop) {
  std::vector<wvf::Outcome> got;
  std::thread::id delivered_on;
  {
    wvf::Responder r("cmd", [&](wvf::Outcome o) {
      delivered_on = std::this_thread::get_id();
      got.push_back(std::move(o));
    });
    // The thread works on a copy, yet the original reports the answer below: copies share one
    // state.
    std::thread([r] {
      r.resolve(json("first"));
      r.reject("second");
    }).join();
    EXPECT_TRUE(r.answered());
  }
  pump_until([&] { return !got.empty(); });
  // An empty wait of 100 ms, since a wrong second delivery could only show itself by arriving
  // later.
  gint64 until = g_get_monotonic_time() + 100 * 1000;  // let a stray second answer show up
  pump_until([&] { return g_get_monotonic_time() > until; });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ok);
  EXPECT_EQ(got[0].value, "first");
  EXPECT_EQ(delivered_on, std::this_thread::get_id());
}

// A command that forgets to answer must not leave its caller waiting: when the responder is
// destroyed unanswered, the callback gets an error that names the command.
TEST(Responder, DroppedUnansweredRejects) {
  std::vector<wvf::Outcome> got;
  { wvf::Responder r("print_yida_yd583_receipt", [&](wvf::Outcome o) { got.push_back(std::move(o)); }); }
  pump_until([&] { return !got.empty(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].ok);
  EXPECT_EQ(got[0].error, "命令 print_yida_yd583_receipt 没有返回结果");
}

TEST(WorkerPool, RunsTasksOffTheMainThreadAndAnswersThroughIt) {
  wvf::WorkerPool pool(3);
  std::atomic<int> off_main{0};
  std::vector<int> results;
  auto main_id = std::this_thread::get_id();
  for (int i = 0; i < 10; ++i)
    pool.submit([&, i] {
      // Several workers may count at the same time, so this is atomic. The results vector needs no
      // lock because only the main loop's thread touches it.
      if (std::this_thread::get_id() != main_id) ++off_main;
      wvf::post_to_main([&, i] { results.push_back(i); });
    });
  // The tasks refer to this test's local variables, so it has to wait for all ten posts before it
  // returns.
  pump_until([&] { return results.size() == 10; });
  EXPECT_EQ(off_main.load(), 10);
  EXPECT_EQ(results.size(), 10u);
}

// The worker blocks until the main loop has run the function, so this thread must keep turning the
// loop instead of waiting for the pool. A value other than 0 marks the end, and ran_on_main is
// written before it.
TEST(WorkerPool, InvokeOnMainReturnsTheValue) {
  wvf::WorkerPool pool(1);
  std::atomic<int> value{0};
  std::atomic<bool> ran_on_main{false};
  auto main_id = std::this_thread::get_id();
  pool.submit([&] {
    value = wvf::invoke_on_main([&] {
      ran_on_main = std::this_thread::get_id() == main_id;
      return 42;
    });
  });
  pump_until([&] { return value.load() != 0; });
  EXPECT_EQ(value.load(), 42);
  EXPECT_TRUE(ran_on_main.load());
}

// Payload texts as a page would send them.
std::string T(const json& payload) { return payload.dump(); }

// What each window's view was told to run, decoded back to events.
struct Delivered {
  std::vector<std::pair<std::uint64_t, json>> got;
  wvf::WindowRegistry windows;
  // Declared after windows, which it is built on, as members are initialised in order. The
  // callback holds this, so a Delivered must not be copied or moved.
  wvf::EventRouter router{windows, [this](wvf::WindowRecord& w, const std::string& text) { got.emplace_back(w.id, json::parse(text)); }};
  // Joins name and payload text, so event e with payload 0 gives e:0. Text payloads keep their
  // JSON quotes.
  std::vector<std::string> names_for(std::uint64_t id) const {
    std::vector<std::string> out;
    for (const auto& [w, e] : got)
      if (w == id) out.push_back(e["event"].get<std::string>() + ":" + e["payload"].dump());
    return out;
  }
};

TEST(EventRouter, StampsTheSourceAndReachesOnlyListeners) {
  Delivered d;
  d.windows.add("w1");
  d.windows.add("w2");
  d.windows.add("w3");
  // Without this the events below would be queued instead of being matched against listeners.
  for (auto id : {1, 2, 3}) d.router.page_ready(id);
  d.router.listen(1, "larkspan:x:result", 10);
  d.router.listen(2, "larkspan:x:request", 11);
  d.router.listen(3, "larkspan:x:request", 12);

  d.router.emit("larkspan:x:request", T({{"replyTo", "main"}}), "dialog-a-1-1");
  ASSERT_EQ(d.got.size(), 2u) << "window 1 does not listen to requests";
  EXPECT_EQ(d.got[0].second, (json{{"event", "larkspan:x:request"}, {"payload", {{"replyTo", "main"}}}, {"source", "dialog-a-1-1"}}));
  d.got.clear();
  // An event sent to one window still needs a listener there, and an unknown id is passed over
  // without an error.
  d.router.emit_to(1, "larkspan:x:result", T(7), "dialog-a-1-1");
  d.router.emit_to(2, "larkspan:x:result", T(8), "main");  // not listening there
  d.router.emit_to(99, "larkspan:x:result", T(9), "main");  // no such window
  EXPECT_EQ(d.names_for(1), std::vector<std::string>{"larkspan:x:result:7"});
  EXPECT_EQ(d.got.size(), 1u);

  d.router.unlisten(1, "larkspan:x:result", 10);
  d.router.emit("larkspan:x:result", T(1), "main");
  // Still the one event from before: after unlisten the broadcast finds nobody.
  EXPECT_EQ(d.got.size(), 1u);
  d.windows.remove(2);
  d.router.emit("larkspan:x:request", T(2), "main");
  EXPECT_EQ(d.names_for(2).size(), 0u);
  // The list was cleared after the first request, so this counts only the second one.
  EXPECT_EQ(d.names_for(3).size(), 1u);
}

// Follows one window through loading, reload and early listening. Waiting events are handed over
// whether or not the page listens, while live ones need a listener.
TEST(EventRouter, HoldsEventsUntilThePageIsReadyInOrder) {
  Delivered d;
  d.windows.add("w1");
  for (int i = 0; i < 3; ++i) d.router.emit_to(1, "e", T(i), "main");
  d.router.emit("other", T("x"), "host");
  EXPECT_TRUE(d.got.empty());
  // Three events sent to the window and one broadcast share a single queue, which keeps their
  // order.
  EXPECT_EQ(d.router.queued(1), 4u);
  d.router.page_ready(1);
  EXPECT_EQ(d.names_for(1), (std::vector<std::string>{"e:0", "e:1", "e:2", "other:\"x\""}));
  EXPECT_EQ(d.router.queued(1), 0u);

  // A reload: the old page's listeners go, and events wait for the new one.
  d.got.clear();
  d.router.listen(1, "e", 1);
  d.router.page_committed(1);
  d.router.emit_to(1, "e", T(3), "main");
  EXPECT_TRUE(d.got.empty());
  d.router.page_ready(1);
  EXPECT_EQ(d.names_for(1), std::vector<std::string>{"e:3"});
  d.got.clear();
  d.router.emit_to(1, "e", T(4), "main");
  EXPECT_TRUE(d.got.empty()) << "the new page has not listened";

  // A page that listens before it has finished loading gets what waited,
  // then live events.
  d.router.page_committed(1);
  d.router.emit_to(1, "e", T(5), "main");
  // Listening shows that the page's script is running, so it opens delivery just as page_ready
  // does and empties the queue first.
  d.router.listen(1, "e", 2);
  d.router.emit_to(1, "e", T(6), "main");
  EXPECT_EQ(d.names_for(1), (std::vector<std::string>{"e:5", "e:6"}));
  d.router.page_ready(1);
  EXPECT_EQ(d.names_for(1).size(), 2u) << "nothing twice";
}

// The returned ids are the windows that could not take the event; an empty list means that no
// window refused it.
TEST(EventRouter, AFullQueueRefusesNewEventsAndKeepsTheOld) {
  Delivered d;
  d.windows.add("w1");
  d.windows.add("w2");
  d.router.page_ready(2);
  d.router.listen(2, "e", 1);
  for (std::size_t i = 0; i < wvf::EventRouter::kMaxQueued; ++i) EXPECT_TRUE(d.router.emit_to(1, "e", T(i), "main").empty());
  // The newest event is turned away and the queue is left as it was, so the order of the earlier
  // ones has no gap.
  EXPECT_EQ(d.router.emit_to(1, "e", T("late"), "main"), std::vector<std::uint64_t>{1});
  // A broadcast still reaches the windows with room, and names the one without.
  EXPECT_EQ(d.router.emit("e", T("all"), "main"), std::vector<std::uint64_t>{1});
  EXPECT_EQ(d.names_for(2), std::vector<std::string>{"e:\"all\""});
  EXPECT_EQ(d.router.queued(1), wvf::EventRouter::kMaxQueued);
  d.got.clear();
  d.router.page_ready(1);
  ASSERT_EQ(d.got.size(), wvf::EventRouter::kMaxQueued);
  EXPECT_EQ(d.got.front().second["payload"], 0) << "what waited is kept, in order";
  EXPECT_EQ(d.got.back().second["payload"], wvf::EventRouter::kMaxQueued - 1);
  EXPECT_TRUE(d.router.emit_to(1, "e", T("again"), "main").empty()) << "delivered pages take events again";

  // Bytes count too: a few large payloads fill the queue long before 512.
  d.router.page_committed(1);
  const std::string mib(1 << 20, 'x');
  std::size_t taken = 0;
  while (d.router.emit_to(1, "e", T(mib), "main").empty()) ++taken;
  // The JSON quotes make each payload 1048578 bytes, a little over 1 MiB, so one fewer fits than
  // the plain division gives. With a limit of 8 MiB, for example, eight would be 16 bytes too many
  // and seven are taken.
  EXPECT_EQ(taken, wvf::EventRouter::kMaxQueuedBytes / mib.size() - 1);
  EXPECT_EQ(d.router.queued(1), taken);
}

// The payload goes into the message as the very text the page sent, while the event name is
// escaped as a JSON string.
TEST(EventRouter, PayloadTextPassesAsSentBetweenEscapedNames) {
  std::vector<std::string> texts;
  wvf::WindowRegistry windows;
  wvf::EventRouter router{windows, [&](wvf::WindowRecord&, const std::string& text) { texts.push_back(text); }};
  windows.add("main");
  router.page_ready(1);
  router.listen(1, "e\"\u2028", 1);
  // The odd spacing and the number 2.50 would not survive parsing and writing out again, so they
  // reveal a payload that was not passed on untouched.
  const std::string payload = R"({ "text" : "</script>\u2028\"'`${x}中文", "list":[1,2.50,true] })";
  router.emit("e\"\u2028", payload, "main");
  // An empty payload text would make the message invalid JSON, so it is sent as null.
  router.emit("e\"\u2028", "", "host");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "{\"event\":\"e\\\"\u2028\",\"payload\":" + payload + ",\"source\":\"main\"}");
  EXPECT_EQ(json::parse(texts[0])["payload"], json::parse(payload));
  EXPECT_EQ(json::parse(texts[1]), (json{{"event", "e\"\u2028"}, {"payload", nullptr}, {"source", "host"}}));
}

}  // namespace
