#pragma once
// The application context compiled into the executable: configuration,
// package information, window icon, embedded front-end files and the
// permission set. Nothing here is read at run time.
#include "wvf/config.hpp"

namespace context {

// The embedded-file table generated from the front end's build output.
wvf::AssetTable embedded_assets();

// The configuration of this build (identity, version, the main window).
wvf::AppConfig app_config();
wvf::PackageInfo package_info();
wvf::Icon default_window_icon();  // 16 x 16 RGBA
wvf::PermissionSet permission_set();

// Assembles the context around the embedded files handed over by the host.
wvf::Context build_app_context(wvf::AssetTable assets);

}  // namespace context
