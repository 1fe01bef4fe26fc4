#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "host/platform/windows.hpp"

namespace host::platform::windows_impl {

std::filesystem::path ShellKnownFolder::app_data_folder() {
  PWSTR folder = nullptr;
  // No flags and no access token: the current user's own folder, as it is.
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  if (FAILED(hr)) {
    CoTaskMemFree(folder);  // the call may hand back a buffer even when it fails
    throw SystemError(hresult_text(hr));
  }
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path / kAppIdentifier;
}

}  // namespace host::platform::windows_impl
