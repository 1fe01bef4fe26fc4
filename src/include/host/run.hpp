#pragma once
// Start-up of the host: the context is built on its own thread, then the
// framework runs the application on the main thread for the rest of the
// process's life. Every start-up failure is one line on stderr and exit
// code 101. The steps are injectable so each failure path can be tested.
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

#include "wvf/app.hpp"
#include "wvf/config.hpp"

namespace host {

inline constexpr int kStartupFailureExitCode = 101;
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;  // 8 MiB
inline constexpr const char* kContextThreadName = "context-create";

struct CommandLine {
  bool allow_automation = false;  // --allow-automation, never on by default
};
CommandLine parse_command_line(int argc, char** argv);

// What the application is started with, handed to the framework.
struct Application {
  wvf::Context context;
  wvf::InvokeHandler handler;
  std::vector<std::pair<std::string, nlohmann::json>> components;
  wvf::RunOptions options;
};

struct Startup {
  std::function<wvf::AssetTable()> embedded_assets;
  std::function<wvf::Context(wvf::AssetTable)> build_context;
  int (*create_thread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = &pthread_create;
  // Runs the application; returns the framework's error text when it
  // cannot start (on success the process ends inside it).
  std::function<std::string(Application)> run_application;
};

// The real steps: the compiled-in context and the framework.
Startup default_startup();

// Returns only on failure, with kStartupFailureExitCode, after writing one
// line to stderr.
int run(const Startup& startup, const CommandLine& command_line);

// The process entry point: parses the command line and calls run.
int program_entry(int argc, char** argv);

}  // namespace host
