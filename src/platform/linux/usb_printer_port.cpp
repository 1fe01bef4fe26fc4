#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "host/platform/linux.hpp"

namespace host::platform::linux_impl {
namespace fs = std::filesystem;
namespace {

std::string errno_text(int error) { return std::system_category().message(error); }

// First line of a sysfs attribute, without trailing white space; empty when unreadable.
std::string read_attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

// DEVNAME from the node's uevent ("usb/lp0"), else usb/<name>.
std::string device_name(const fs::path& class_entry, const std::string& name) {
  std::ifstream in(class_entry / "uevent");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("DEVNAME=", 0) == 0) {
      std::string value = line.substr(8);
      // Stay under the /dev root whatever the attribute says.
      if (!value.empty() && value[0] != '/' && value.find("..") == std::string::npos) return value;
    }
  }
  return "usb/" + name;
}

// lp0 < lp1 < ... < lp10: the kernel's own numbering is the enumeration order.
bool numbered_before(const std::string& a, const std::string& b) {
  auto number = [](const std::string& s) {
    unsigned long n = 0;
    for (char c : s.substr(2)) {
      if (c < '0' || c > '9') return ~0UL;
      n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n;
  };
  unsigned long na = number(a), nb = number(b);
  return na != nb ? na < nb : a < b;
}

class LpConnection final : public PrinterConnection {
 public:
  explicit LpConnection(int fd) : fd_(fd) {}
  ~LpConnection() override { ::close(fd_); }  // also drops the lock; a failure to close is ignored
  std::size_t write(std::span<const std::uint8_t> bytes) override {
    for (;;) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw SystemError(errno_text(errno));
    }
  }

 private:
  int fd_;
};

}  // namespace

SysfsUsbPrinterPort::SysfsUsbPrinterPort(fs::path sysfs_root, fs::path dev_root)
    : sysfs_root_(std::move(sysfs_root)), dev_root_(std::move(dev_root)) {}

std::vector<UsbPrintInterface> SysfsUsbPrinterPort::enumerate() {
  const fs::path class_dir = sysfs_root_ / "class" / "usbmisc";
  std::error_code ec;
  if (!fs::exists(class_dir, ec)) {
    if (ec) throw SystemError(ec.message());
    return {};  // no usbmisc device was ever bound: nothing is connected
  }
  std::vector<std::string> names;
  fs::directory_iterator it(class_dir, ec);
  if (ec) throw SystemError(ec.message());
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (name.size() > 2 && name.rfind("lp", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), numbered_before);

  const fs::path sysfs_top = fs::weakly_canonical(sysfs_root_, ec);
  std::vector<UsbPrintInterface> found;
  for (const auto& name : names) {
    // The class entry links into the device tree; the USB device is the first
    // folder above it that has idVendor and idProduct. An entry without one
    // (unplugged while listing, or not USB) is skipped.
    fs::path node = fs::canonical(class_dir / name, ec);
    if (ec) continue;
    fs::path device;
    for (fs::path p = node.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
      if (p == sysfs_top) break;
      if (fs::exists(p / "idVendor", ec) && fs::exists(p / "idProduct", ec)) {
        device = p;
        break;
      }
    }
    if (device.empty()) continue;
    std::string vendor = read_attribute(device / "idVendor");
    std::string product = read_attribute(device / "idProduct");
    if (vendor.empty() || product.empty()) continue;
    std::string serial = read_attribute(device / "serial");
    // Without a serial number the device's place on the bus stands in for it,
    // as Windows does with its generated instance part.
    if (serial.empty()) serial = device.filename().string();
    found.push_back({"USB\\VID_" + vendor + "&PID_" + product + "\\" + serial,
                     (dev_root_ / device_name(node, name)).string()});
  }
  return found;
}

std::unique_ptr<PrinterConnection> SysfsUsbPrinterPort::open(const std::string& device_path) {
  // The usblp driver itself admits one open at a time; the lock gives the same
  // exclusivity to every other node (and to test fixtures).
  int fd = ::open(device_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw SystemError(errno_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    throw SystemError(errno_text(error == EWOULDBLOCK ? EBUSY : error));
  }
  return std::make_unique<LpConnection>(fd);
}

}  // namespace host::platform::linux_impl
