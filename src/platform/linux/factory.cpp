/*
 * Builds the Linux service set for the caller. The defaults are the real USB device tree and the
 * GTK dialog; environment variables can replace them only when the caller allows automation.
 */
#include <cstdlib>
#include <memory>

#include "host/platform/factory.hpp"
#include "host/platform/linux.hpp"
#include "host/platform/scripted_save_dialog.hpp"

namespace host::platform {
namespace {

// A variable set to the empty string counts as unset, so it leaves the default in place.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

Platform make_platform(bool automation_allowed) {
  using namespace linux_impl;
  Platform platform;
  platform.known_folder = std::make_shared<XdgKnownFolder>();
  std::filesystem::path key_file;
  try {
    key_file = SodiumDataProtection::default_key_file();
  } catch (const SystemError&) {
    // No home folder: protection then fails at use, with its own message.
  }
  platform.data_protection = std::make_shared<SodiumDataProtection>(key_file);

  std::filesystem::path sysfs = "/sys", dev = "/dev";
  const char* script = nullptr;
  if (automation_allowed) {
    // These roots are read before the printer port is built because it receives them in its
    // constructor. Either may be redirected without the other.
    if (const char* v = variable("MIROVEL_USB_SYSFS_ROOT")) sysfs = v;
    if (const char* v = variable("MIROVEL_USB_DEV_ROOT")) dev = v;
    script = variable("MIROVEL_TEST_SAVE_DIALOG");
  }
  platform.usb_printer = std::make_shared<SysfsUsbPrinterPort>(sysfs, dev);
  if (script)
    platform.save_dialog = std::make_shared<ScriptedSaveDialog>(script);
  else
    platform.save_dialog = std::make_shared<GtkSaveDialog>();
  return platform;
}

}  // namespace host::platform
