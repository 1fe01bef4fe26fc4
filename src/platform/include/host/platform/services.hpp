// Platform services the host commands use, one small interface per service.
// Free of any toolkit or operating-system header: the command logic and the
// tests see only these; each operating system implements them in its own
// folder (linux/, windows/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::platform {

// A failed platform call. what() is the system's own error text, which the
// commands append after their message's full-width colon.
class SystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user application data folder.
class KnownFolder {
 public:
  virtual ~KnownFolder() = default;
  // The user's local application-data folder joined with the application
  // identifier. Throws SystemError when it cannot be resolved. The folder need
  // not exist yet.
  virtual std::filesystem::path app_data_folder() = 0;
};

// Protection of small secrets for the current user: a blob made by protect()
// opens with unprotect() only for the same user (and, on Linux, key).
class DataProtection {
 public:
  virtual ~DataProtection() = default;
  // The protected blob, or nothing when protection fails.
  virtual std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> plain) = 0;
  // The plain bytes, or nothing when the blob is tampered with, truncated,
  // foreign or empty.
  virtual std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> blob) = 0;
};

// One present USB printing interface.
struct UsbPrintInterface {
  // The device's instance identifier, `USB\VID_xxxx&PID_yyyy\<serial>`.
  std::string instance_id;
  // What open() takes to reach the device.
  std::string device_path;
};

// An open printer device; closed when destroyed.
class PrinterConnection {
 public:
  virtual ~PrinterConnection() = default;
  // One write of (a prefix of) bytes; answers how many bytes the device took,
  // possibly fewer than given or 0. Throws SystemError when the write fails.
  virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
};

class UsbPrinterPort {
 public:
  virtual ~UsbPrinterPort() = default;
  // The present USB printing interfaces in enumeration order. Throws
  // SystemError when they cannot be listed.
  virtual std::vector<UsbPrintInterface> enumerate() = 0;
  // Opens a device for writing with exclusive access: a second open while
  // one is held fails. Throws SystemError.
  virtual std::unique_ptr<PrinterConnection> open(const std::string& device_path) = 0;
};

// What the save dialog is shown with.
struct SaveDialogRequest {
  std::string title;           // "保存导出文件"
  std::string suggested_name;  // offered file name
  std::string filter_label;    // label of the only file-type filter
  std::string filter_extension;  // lower-case extension of that filter, without the dot
};

struct SaveDialogAnswer {
  enum class Kind { chosen, cancelled, not_a_path };
  Kind kind = Kind::cancelled;
  std::filesystem::path path;  // set when kind == chosen
};

// A modal save-file dialog without an owner window.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog and blocks until the user answers. Called from worker
  // threads, possibly several at once: each call shows its own dialog. Must
  // not be called on the UI thread. Throws SystemError when the dialog cannot
  // be shown.
  virtual SaveDialogAnswer ask(const SaveDialogRequest& request) = 0;
};

// The services one host process uses. Shared by every command call;
// implementations are safe to use from several threads.
struct Platform {
  std::shared_ptr<KnownFolder> known_folder;
  std::shared_ptr<DataProtection> data_protection;
  std::shared_ptr<UsbPrinterPort> usb_printer;
  std::shared_ptr<SaveDialog> save_dialog;
};

}  // namespace host::platform
