#include "host/invoke_handler.hpp"

#include <array>

#include "wvf/worker_pool.hpp"

namespace host {
namespace {

wvf::Outcome app_version(const wvf::Args&, wvf::AppHandle&) { return ok(kAppVersion); }

// The remembered-login, receipt and export commands join this table.
const std::array<HostCommand, 1> kCommands = {{
    {"app_version", RunsOn::main_thread, &app_version},
}};

void answer(const wvf::Responder& responder, const wvf::Outcome& outcome) {
  if (outcome.ok) responder.resolve(outcome.value);
  else responder.reject(outcome.error);
}

wvf::Outcome run_body(const HostCommand& command, const std::string& name, const nlohmann::json& args, wvf::AppHandle& app) {
  try {
    wvf::Args reader(name, args);
    return command.body(reader, app);
  } catch (const wvf::ArgumentError& e) {
    return failed(e.message);
  } catch (const std::exception& e) {
    // On a worker an escaping exception would end the process.
    return failed("命令 " + name + " 执行失败：" + e.what());
  }
}

}  // namespace

std::span<const HostCommand> host_commands() { return kCommands; }

bool dispatch_command(std::span<const HostCommand> table, const wvf::Invocation& call, const wvf::Responder& responder,
                      wvf::AppHandle& app) {
  for (const HostCommand& command : table) {
    if (command.name != call.command) continue;  // exact, byte for byte
    if (command.runs_on == RunsOn::main_thread) {
      answer(responder, run_body(command, call.command, call.args, app));
    } else {
      wvf::WorkerPool::shared().submit([&command, name = call.command, args = call.args, responder, &app] {
        answer(responder, run_body(command, name, args, app));
      });
    }
    return true;
  }
  return false;
}

bool invoke_handler(const wvf::Invocation& call, const wvf::Responder& responder, wvf::AppHandle& app) {
  return dispatch_command(host_commands(), call, responder, app);
}

}  // namespace host
