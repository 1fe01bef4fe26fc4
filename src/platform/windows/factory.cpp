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
  // No fixture hook for the printer port: SetupAPI lists what Windows has.
  platform.usb_printer = std::make_shared<SetupApiUsbPrinterPort>();
  // The wide environment: the narrow one is in the ANSI code page, which
  // cannot name every folder.
  const wchar_t* script = automation_allowed ? _wgetenv(L"MIROVEL_TEST_SAVE_DIALOG") : nullptr;
  if (script && *script)
    platform.save_dialog = std::make_shared<ScriptedSaveDialog>(std::filesystem::path(script));
  else
    platform.save_dialog = std::make_shared<ComSaveDialog>();
  return platform;
}

}  // namespace host::platform
