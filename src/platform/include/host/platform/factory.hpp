// The platform of the running host, implemented once per operating system.
#pragma once

#include "host/platform/services.hpp"

namespace host::platform {

// Real services of this computer. With automation_allowed (the host passes
// true only when started with --allow-automation) test hooks are read from the
// environment:
//   MIROVEL_USB_SYSFS_ROOT, MIROVEL_USB_DEV_ROOT  where the printer port looks
//       instead of /sys and /dev (a fixture tree);
//   MIROVEL_TEST_SAVE_DIALOG  a file of scripted save-dialog answers (see
//       scripted_save_dialog.hpp) replacing the real dialog.
// Without automation these variables are ignored.
Platform make_platform(bool automation_allowed);

}  // namespace host::platform
