// A temporary folder laid out like sysfs and /dev for the printer port.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.hpp"

namespace host::platform::testing {

using host::testing::TempFolder;
using host::testing::read_file;

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// sys/devices/pci0000:00/0000:00:14.0/usb1/<bus port>/<bus port>:1.0/usbmisc/lpN
// with class/usbmisc/lpN linking to it, and dev/usb/lpN as a regular file or FIFO.
class UsbFixture {
 public:
  explicit UsbFixture(const std::filesystem::path& root) : sys_(root / "sys"), dev_(root / "dev") {
    std::filesystem::create_directories(sys_ / "class" / "usbmisc");
    std::filesystem::create_directories(dev_ / "usb");
  }
  const std::filesystem::path& sys() const { return sys_; }
  const std::filesystem::path& dev() const { return dev_; }

  enum class Node { regular_file, fifo, none };

  // Adds printer lp<number> on bus port `port` ("1-2"); an empty serial leaves
  // the serial attribute out. Answers the device node's path.
  std::filesystem::path add(int number, const std::string& port, const std::string& vendor, const std::string& product,
                            const std::string& serial, Node node = Node::regular_file) {
    const std::string name = "lp" + std::to_string(number);
    const auto device = sys_ / "devices/pci0000:00/0000:00:14.0/usb1" / port;
    write_text(device / "idVendor", vendor + "\n");
    write_text(device / "idProduct", product + "\n");
    if (!serial.empty()) write_text(device / "serial", serial + "\n");
    const auto iface = device / (port + ":1.0");
    write_text(iface / "bInterfaceClass", "07\n");
    const auto entry = iface / "usbmisc" / name;
    write_text(entry / "dev", "180:" + std::to_string(number) + "\n");
    write_text(entry / "uevent", "MAJOR=180\nMINOR=" + std::to_string(number) + "\nDEVNAME=usb/" + name + "\n");
    std::filesystem::create_directory_symlink(std::filesystem::relative(entry, sys_ / "class" / "usbmisc"),
                                              sys_ / "class" / "usbmisc" / name);
    const auto path = dev_ / "usb" / name;
    if (node == Node::regular_file) write_text(path, "");
    if (node == Node::fifo) ::mkfifo(path.c_str(), 0600);
    return path;
  }

 private:
  std::filesystem::path sys_, dev_;
};

}  // namespace host::platform::testing
