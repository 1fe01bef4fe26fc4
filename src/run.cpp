/*
 * Brings the program up in two stages: a separate thread with an enlarged stack builds the
 * context, then the calling thread wraps it in an Application and hands it to the startup's
 * run_application. The stages meet in one job record, filled by the thread and read after the
 * join. Whenever run returns, it does so through fail, with one line on stderr and the start-up
 * failure code.
 */
#include "host/run.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "host/invoke_handler.hpp"

namespace host {
namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return kStartupFailureExitCode;
}

struct ContextJob {
  const Startup* startup;
  wvf::AssetTable assets;
  std::optional<wvf::Context> result;
  std::string error;
};

// An exception leaving a thread's start routine would end the process, so it becomes text here;
// result then stays empty, which run tests after joining.
void* run_context_builder(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->result = job->startup->build_context(std::move(job->assets));
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine c;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--allow-automation") == 0) c.allow_automation = true;
  return c;
}

int run(const Startup& startup, const CommandLine& command_line) {
  // Lives on this stack frame while the thread writes to it, so the join must come before any read
  // or return.
  ContextJob job{&startup, startup.embedded_assets(), std::nullopt, {}};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = startup.create_thread(&thread, &attr, &run_context_builder, &job);
  pthread_attr_destroy(&attr);
  // The pthread calls return the error number instead of setting errno, so rc itself goes to
  // strerror.
  if (rc != 0) return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_setname_np(thread, kContextThreadName);
  pthread_join(thread, nullptr);
  if (!job.result) return fail("building the generated context failed during creation: " + job.error);

  Application app;
  app.context = std::move(*job.result);
  app.handler = &invoke_handler;
  app.components.emplace_back("dialog", nlohmann::json::object());
  // An update component only for an "updater" object in the settings; this
  // build has none.
  if (auto it = app.context.app_config.component_settings.find("updater");
      it != app.context.app_config.component_settings.end() && it->second.is_object())
    app.components.emplace_back("updater", it->second);
  app.options.allow_automation = command_line.allow_automation;
  app.options.automation_name = app.context.app_config.main_binary_name;

  std::string error = startup.run_application(std::move(app));
  return fail("running the application failed: " + (error.empty() ? std::string("the event loop ended") : error));
}

}  // namespace host
