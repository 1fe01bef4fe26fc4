#include "host/invoke_handler.hpp"

#include <vector>

#include "host/commands.hpp"
#include "host/platform/factory.hpp"
#include "wvf/worker_pool.hpp"

namespace host {
namespace {

// One set of platform services per process; the test hooks in it are read
// only when the program was started with --allow-automation.
platform::Platform& platform_for(const wvf::AppHandle& app) {
  static platform::Platform services = platform::make_platform(app.automation_allowed());
  return services;
}

// Runs one command of the host's table on this process's platform.
wvf::Outcome run_host_command(const HostCommand& command, const wvf::Args& args, wvf::AppHandle& app) {
  // Copied per call: a worker task must not share the services' handles with
  // the main thread's commands.
  platform::Platform services = platform_for(app);
  const nlohmann::json& raw = args.raw();
  CommandReply reply = call_host_command(command, raw.is_object() ? raw : nlohmann::json::object(), services);
  return reply.ok ? ok(std::move(reply.value)) : failed(std::move(reply.error));
}

// The dispatcher's rows, made once from the host's command table.
const std::vector<CommandRow>& rows() {
  static const std::vector<CommandRow> made = [] {
    std::vector<CommandRow> out;
    for (const HostCommand& command : host_commands())
      out.push_back({command.name, command.runs_on, [&command](const wvf::Args& args, wvf::AppHandle& app) {
                       return run_host_command(command, args, app);
                     }});
    return out;
  }();
  return made;
}

void answer(const wvf::Responder& responder, const wvf::Outcome& outcome) {
  if (outcome.ok) responder.resolve(outcome.value);
  else responder.reject(outcome.error);
}

wvf::Outcome run_body(const CommandRow& command, const std::string& name, const nlohmann::json& args, wvf::AppHandle& app) {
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

std::span<const CommandRow> bridge_commands() { return rows(); }

bool dispatch_command(std::span<const CommandRow> table, const wvf::Invocation& call, const wvf::Responder& responder,
                      wvf::AppHandle& app) {
  for (const CommandRow& command : table) {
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
  return dispatch_command(bridge_commands(), call, responder, app);
}

}  // namespace host
