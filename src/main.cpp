/*
 * Connects the process entry point to the real start-up steps: main parses the command line and
 * calls run with the Startup built here.
 */
#include "context/app_context.hpp"
#include "host/e2e_settings.hpp"
#include "host/run.hpp"

namespace host {

#ifdef HOST_E2E_BUILD
constexpr bool kE2eProgram = true;
#else
constexpr bool kE2eProgram = false;
#endif

Startup default_startup() {
  Startup s;
  s.embedded_assets = &context::embedded_assets;
  s.build_context = &context::build_app_context;
  s.run_application = [](Application app) {
    // Must precede the options call below, which is handed app.options with the script in it. The
    // script stays empty unless both the build flag and automation allow it.
    app.options.automation_script = e2e_settings_from_environment(kE2eProgram, app.options.allow_automation);
    wvf::Builder builder;
    builder.invoke_handler(std::move(app.handler)).options(app.options);
    for (auto& [name, settings] : app.components) builder.component(name, settings);
    return builder.run(std::move(app.context));
  };
  return s;
}

int program_entry(int argc, char** argv) { return run(default_startup(), parse_command_line(argc, argv)); }

}  // namespace host

int main(int argc, char** argv) { return host::program_entry(argc, argv); }
