// The host commands, free of any toolkit. Each takes the call's JSON
// arguments (an object; absent keys read as missing) and the platform, and
// answers the JSON result or throws:
//   ArgumentError   a missing or wrongly typed argument, before the body runs;
//                   what() is "命令 <command> 的参数 <argument> 无效：<reason>";
//   CommandFailure  the command's own Chinese message.
// The caller rejects the bridge call with what() in both cases.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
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

enum class HostCommand { app_version, load_login, save_login, clear_login, print_receipt, save_export_file };

// The command of that exact name (byte for byte), or nothing for any other name.
std::optional<HostCommand> find_host_command(std::string_view name);

// Runs the command; save_export_file blocks (see above). Throws as above.
nlohmann::json run_host_command(HostCommand command, const nlohmann::json& args, platform::Platform& platform);

// save_export_file runs on a worker thread; the others on the UI thread.
bool runs_on_worker(HostCommand command);

// What the bridge sends back: the answer, or the text to reject the call with.
struct CommandReply {
  bool ok = false;
  nlohmann::json value;  // when ok
  std::string error;     // when not ok
};

// run_host_command without exceptions: any failure becomes its text.
CommandReply call_host_command(HostCommand command, const nlohmann::json& args, platform::Platform& platform) noexcept;

}  // namespace host
