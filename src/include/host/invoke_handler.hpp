#pragma once
// The host's command dispatcher. Names are compared byte for byte; a name
// that is not a host command is left to the framework (unknown command).
#include <functional>
#include <span>
#include <string_view>

#include "host/commands.hpp"
#include "wvf/app.hpp"
#include "wvf/args.hpp"
#include "wvf/responder.hpp"

namespace host {

inline constexpr const char* kAppVersion = "2.0.0";

// One host command. The body reads its arguments through `args` (a failed
// read answers the framework's argument error before anything else runs)
// and answers a value or the command's Chinese message.
using CommandBody = std::function<wvf::Outcome(const wvf::Args& args, wvf::AppHandle& app)>;
struct CommandRow {
  std::string_view name;
  RunsOn runs_on;
  CommandBody body;
};

inline wvf::Outcome ok(nlohmann::json value) { return wvf::Outcome{true, std::move(value), {}}; }
inline wvf::Outcome failed(std::string message) { return wvf::Outcome{false, nullptr, std::move(message)}; }

// The host's command table (host_commands()) as the dispatcher's rows.
std::span<const CommandRow> bridge_commands();

// Dispatches over a given table; main-thread commands answer before it
// returns, worker commands run on wvf::WorkerPool::shared().
bool dispatch_command(std::span<const CommandRow> table, const wvf::Invocation& call, const wvf::Responder& responder,
                      wvf::AppHandle& app);

// The handler installed in the framework: dispatch_command over bridge_commands().
bool invoke_handler(const wvf::Invocation& call, const wvf::Responder& responder, wvf::AppHandle& app);

}  // namespace host
