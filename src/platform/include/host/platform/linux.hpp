// The Linux services, for the factory and for tests. Only src/platform/linux/
// includes Linux or GTK headers; this header includes none.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "host/platform/services.hpp"

namespace host::platform::linux_impl {

inline constexpr const char* kAppIdentifier = "com.mirovel.enterprise.desktop.v2";

// $XDG_DATA_HOME (when absolute), else ~/.local/share, joined with the identifier.
class XdgKnownFolder final : public KnownFolder {
 public:
  std::filesystem::path app_data_folder() override;
};

// The per-user data home ($XDG_DATA_HOME or ~/.local/share). Throws SystemError.
std::filesystem::path user_data_home();
// The per-user configuration home ($XDG_CONFIG_HOME or ~/.config). Throws SystemError.
std::filesystem::path user_config_home();

// Authenticated encryption (XChaCha20-Poly1305, libsodium) under a random
// 32-byte per-user key kept in key_file (mode 0600, created atomically on the
// first protect). The blob is bound to the user id as additional data.
// A key file of the user whose mode drifted gets 0600 back; one that cannot
// be trusted (a link, another owner, writable by others, the wrong size) is
// replaced by a new key, so blobs made under it no longer open. Either is
// told once through `notice` (standard error by default), never the key.
class SodiumDataProtection final : public DataProtection {
 public:
  using Notice = std::function<void(const std::string& line)>;
  explicit SodiumDataProtection(std::filesystem::path key_file, Notice notice = {});
  std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> plain) override;
  std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> blob) override;

  // <config home>/com.mirovel.enterprise.desktop.v2/data-protection.key: kept
  // apart from the data folder, so a copied data folder does not carry its key.
  static std::filesystem::path default_key_file();

 private:
  std::filesystem::path key_file_;
  Notice notice_;
};

// USB printing interfaces through sysfs: <sysfs>/class/usbmisc/lp* and the USB
// device above each; device nodes <dev>/usb/lpN, opened write-only and held
// exclusively (flock) while open.
class SysfsUsbPrinterPort final : public UsbPrinterPort {
 public:
  SysfsUsbPrinterPort(std::filesystem::path sysfs_root = "/sys", std::filesystem::path dev_root = "/dev");
  std::vector<UsbPrintInterface> enumerate() override;
  std::unique_ptr<PrinterConnection> open(const std::string& device_path) override;

 private:
  std::filesystem::path sysfs_root_;
  std::filesystem::path dev_root_;
};

// GtkFileChooserNative, shown on the GTK main loop (posted from the calling
// worker, which waits); no owner window, so every window stays usable and
// several dialogs can be open at once. Requires a running GTK main loop.
class GtkSaveDialog final : public SaveDialog {
 public:
  SaveDialogAnswer ask(const SaveDialogRequest& request) override;
};

}  // namespace host::platform::linux_impl
