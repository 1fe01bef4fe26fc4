#include <windows.h>
#include <initguid.h>
#include <setupapi.h>

#include <cstddef>

#include "host/platform/windows.hpp"

namespace host::platform::windows_impl {
namespace {

// The device-interface class of the USB printing-support driver (usbprint.inf).
// {28D78FAD-5A12-11D1-AE5B-0000F803A8C2}
constexpr GUID kUsbPrintInterface{0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

// Destroys the device-information set on every way out, exceptions included;
// a failure to destroy is ignored.
class DeviceInfoSet {
 public:
  explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
  ~DeviceInfoSet() { SetupDiDestroyDeviceInfoList(set_); }
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

// One interface of the set: its device path and instance identifier, or
// nothing when either cannot be read (the interface is then skipped).
std::optional<UsbPrintInterface> read_interface(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& device_interface) {
  DWORD required = 0;
  // Asks only for the size; the call fails with ERROR_INSUFFICIENT_BUFFER by design.
  SetupDiGetDeviceInterfaceDetailW(set, &device_interface, nullptr, 0, &required, nullptr);
  if (required == 0) return std::nullopt;

  // Rounded up to whole 8-byte words, which also aligns the structure.
  const std::size_t words = (static_cast<std::size_t>(required) + 7) / 8;
  std::vector<std::uint64_t> buffer(words, 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
  // The size of the fixed part of the structure on 64-bit Windows.
  detail->cbSize = 8;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  const DWORD buffer_bytes = static_cast<DWORD>(words * 8);
  if (!SetupDiGetDeviceInterfaceDetailW(set, &device_interface, detail, buffer_bytes, nullptr, &device))
    return std::nullopt;

  DWORD id_length = 0;
  SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &id_length);
  if (id_length == 0) return std::nullopt;
  std::vector<wchar_t> id(id_length, L'\0');
  if (!SetupDiGetDeviceInstanceIdW(set, &device, id.data(), id_length, nullptr)) return std::nullopt;

  const std::size_t path_offset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  const std::size_t path_capacity = (buffer_bytes - path_offset) / sizeof(wchar_t);
  return UsbPrintInterface{utf16_to_utf8(id.data(), id.size()), utf16_to_utf8(detail->DevicePath, path_capacity)};
}

class DeviceConnection final : public PrinterConnection {
 public:
  explicit DeviceConnection(HANDLE handle) : handle_(handle) {}
  ~DeviceConnection() override { CloseHandle(handle_); }  // a failure to close is ignored

  std::size_t write(std::span<const std::uint8_t> bytes) override {
    // WriteFile takes a 32-bit length; a longer rest is written in turns.
    const DWORD chunk = bytes.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) throw SystemError(win32_error_text(GetLastError()));
    return written;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::vector<UsbPrintInterface> SetupApiUsbPrinterPort::enumerate() {
  HDEVINFO raw = SetupDiGetClassDevsW(&kUsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (raw == INVALID_HANDLE_VALUE) throw SystemError(win32_error_text(GetLastError()));
  DeviceInfoSet set(raw);

  std::vector<UsbPrintInterface> found;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA device_interface{};
    device_interface.cbSize = sizeof device_interface;
    // Any failure, "no more items" or another, ends the list.
    if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbPrintInterface, index, &device_interface)) break;
    if (auto entry = read_interface(set.get(), device_interface)) found.push_back(std::move(*entry));
  }
  return found;
}

std::unique_ptr<PrinterConnection> SetupApiUsbPrinterPort::open(const std::string& device_path) {
  const std::wstring path = utf8_to_utf16(device_path);
  // Share mode 0: while one job is written no other program can reach the device.
  HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw SystemError(win32_error_text(GetLastError()));
  try {
    return std::make_unique<DeviceConnection>(handle);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
}

}  // namespace host::platform::windows_impl
