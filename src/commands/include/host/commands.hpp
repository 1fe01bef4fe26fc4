// The host commands, free of any toolkit. Each takes the call's JSON
// arguments (an object; absent keys read as missing) and the platform, and
// answers the JSON result or throws:
//   ArgumentError   a missing or wrongly typed argument, before the body runs;
//                   what() is "命令 <command> 的参数 <argument> 无效：<reason>";
//   CommandFailure  the command's own Chinese message.
// The caller rejects the bridge call with what() in both cases.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "host/command_error.hpp"
#include "host/platform/services.hpp"

namespace host {

// "2.0.0".
nlohmann::json app_version();

// Remembered login (main thread): the record or null / null / null.
nlohmann::json load_remembered_login_credentials(const nlohmann::json& args, platform::Platform& platform);
nlohmann::json save_remembered_login_credentials(const nlohmann::json& args, platform::Platform& platform);
nlohmann::json clear_remembered_login_credentials(const nlohmann::json& args, platform::Platform& platform);

// Receipt printing (main thread, blocks while the device takes the job): null.
nlohmann::json print_yida_yd583_receipt(const nlohmann::json& args, platform::Platform& platform);

// Export file: true when written, false when cancelled. Blocking: run it on a
// worker thread, never on the UI thread (the dialog is shown on the UI loop
// while this waits).
nlohmann::json save_export_file(const nlohmann::json& args, platform::Platform& platform);

// Where a command runs: on the UI thread, or on a worker (a command that
// waits, as save_export_file does for its dialog).
enum class RunsOn { main_thread, worker_pool };

struct HostCommand {
  std::string_view name;
  RunsOn runs_on;
  // Runs the command; throws as above.
  nlohmann::json (*run)(const nlohmann::json& args, platform::Platform& platform);
};

// The host commands, in table order: the one table the dispatcher reads.
std::span<const HostCommand> host_commands();

// The command of that exact name (byte for byte), or nullptr for any other name.
const HostCommand* find_host_command(std::string_view name);

// What the bridge sends back: the answer, or the text to reject the call with.
struct CommandReply {
  bool ok = false;
  nlohmann::json value;  // when ok
  std::string error;     // when not ok
};

// Runs the command without exceptions: any failure becomes its text.
CommandReply call_host_command(const HostCommand& command, const nlohmann::json& args, platform::Platform& platform) noexcept;

}  // namespace host
