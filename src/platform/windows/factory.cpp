#include <cstdlib>
#include <memory>

#include "host/platform/factory.hpp"
#include "host/platform/scripted_save_dialog.hpp"
#include "host/platform/windows.hpp"

namespace host::platform {

Platform make_platform(bool automation_allowed) {
  using namespace windows_impl;
  Platform platform;
  platform.known_folder = std::make_shared<ShellKnownFolder>();
  platform.data_protection = std::make_shared<DpapiDataProtection>();
  platform.usb_printer = std::make_shared<SetupApiUsbPrinterPort>();
  // The printer port has no fixture hook here: SetupAPI lists what Windows has.
  const char* script = automation_allowed ? std::getenv("MIROVEL_TEST_SAVE_DIALOG") : nullptr;
  if (script && *script)
    platform.save_dialog = std::make_shared<ScriptedSaveDialog>(std::filesystem::u8path(script));
  else
    platform.save_dialog = std::make_shared<ComSaveDialog>();
  return platform;
}

}  // namespace host::platform
