// The Windows services, for the factory and for tests. Only src/platform/windows/
// includes Windows headers; this header includes none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/platform/services.hpp"

namespace host::platform::windows_impl {

inline constexpr const char* kAppIdentifier = "com.mirovel.enterprise.desktop.v2";

// SHGetKnownFolderPath(FOLDERID_LocalAppData) joined with the identifier.
class ShellKnownFolder final : public KnownFolder {
 public:
  std::filesystem::path app_data_folder() override;
};

// CryptProtectData / CryptUnprotectData in the current user's scope, with no
// description, entropy or prompt and CRYPTPROTECT_UI_FORBIDDEN.
class DpapiDataProtection final : public DataProtection {
 public:
  std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> plain) override;
  std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> blob) override;
};

// The present USB printing interfaces (GUID_DEVINTERFACE_USBPRINT) through
// SetupAPI; a device is opened with CreateFileW for writing, unshared.
class SetupApiUsbPrinterPort final : public UsbPrinterPort {
 public:
  std::vector<UsbPrintInterface> enumerate() override;
  std::unique_ptr<PrinterConnection> open(const std::string& device_path) override;
};

// The common item dialog (IFileSaveDialog) with no owner window, shown on a
// short-lived thread of its own (a single-threaded COM apartment) while the
// calling worker waits for its answer.
class ComSaveDialog final : public SaveDialog {
 public:
  SaveDialogAnswer ask(const SaveDialogRequest& request) override;
};

// UTF-16 up to its terminating zero (or the end of the buffer) as UTF-8; an
// unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(const wchar_t* text, std::size_t max_length);
std::string utf16_to_utf8(std::wstring_view text);
// UTF-8 to UTF-16. Throws SystemError on invalid UTF-8.
std::wstring utf8_to_utf16(std::string_view text);

// The system's message for a Win32 error code or an HRESULT, as UTF-8 without
// the trailing line break; a code the system has no text for is given in hex.
std::string win32_error_text(std::uint32_t error);
std::string hresult_text(std::int32_t hr);

}  // namespace host::platform::windows_impl
