/*
 * Runs the sysfs printer port on a made-up device tree: first what it lists and in which order,
 * then how it opens and writes a node. Regular files stand for devices where the written bytes are
 * read back later, and a FIFO where a reader takes them as they arrive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "fixture.hpp"
#include "host/platform/linux.hpp"

namespace host::platform {
namespace {

using linux_impl::SysfsUsbPrinterPort;
using testing::UsbFixture;

TEST(SysfsUsbPrinterPort, EnumeratesLpDevicesInKernelOrderWithInstanceIds) {
  testing::TempFolder temp;
  UsbFixture fx(temp.path());
  // Added out of order on purpose. The expected order is 0, 2, 10 by number; sorted as text, lp10
  // would come before lp2.
  fx.add(10, "1-4", "09c5", "583e", "LAST");
  fx.add(2, "1-3", "04b8", "0202", "EPSON1");
  fx.add(0, "1-2", "09c5", "583e", "");  // no serial: the bus port stands in
  // Other usbmisc devices are not printers.
  std::filesystem::create_directories(fx.sys() / "class/usbmisc/hiddev0");

  SysfsUsbPrinterPort port(fx.sys(), fx.dev());
  const auto found = port.enumerate();
  ASSERT_EQ(found.size(), 3u);
  // The ids keep the case sysfs gives them, and the last part is the bus port because the serial
  // is absent.
  EXPECT_EQ(found[0].instance_id, "USB\\VID_09c5&PID_583e\\1-2");
  EXPECT_EQ(found[0].device_path, (fx.dev() / "usb/lp0").string());
  EXPECT_EQ(found[1].instance_id, "USB\\VID_04b8&PID_0202\\EPSON1");
  EXPECT_EQ(found[2].instance_id, "USB\\VID_09c5&PID_583e\\LAST");
  EXPECT_EQ(found[2].device_path, (fx.dev() / "usb/lp10").string());
}

TEST(SysfsUsbPrinterPort, NothingConnected) {
  testing::TempFolder temp;
  // Must run before the fixture is built, since that creates these same folders: first the class
  // folder is missing altogether, then it exists but is empty.
  EXPECT_TRUE(SysfsUsbPrinterPort(temp.path() / "sys", temp.path() / "dev").enumerate().empty());
  UsbFixture fx(temp.path());
  EXPECT_TRUE(SysfsUsbPrinterPort(fx.sys(), fx.dev()).enumerate().empty());
}

TEST(SysfsUsbPrinterPort, SkipsEntriesWithoutAUsbDevice) {
  testing::TempFolder temp;
  UsbFixture fx(temp.path());
  fx.add(0, "1-2", "09c5", "583e", "SN");
  // A dangling link (unplugged while listing) and a plain folder.
  std::filesystem::create_directory_symlink("../../devices/gone/lp1", fx.sys() / "class/usbmisc/lp1");
  std::filesystem::create_directories(fx.sys() / "class/usbmisc/lp2");
  const auto found = SysfsUsbPrinterPort(fx.sys(), fx.dev()).enumerate();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].instance_id, "USB\\VID_09c5&PID_583e\\SN");
}

TEST(SysfsUsbPrinterPort, OpensExclusivelyForWriting) {
  testing::TempFolder temp;
  UsbFixture fx(temp.path());
  const auto node = fx.add(0, "1-2", "09c5", "583e", "SN");
  SysfsUsbPrinterPort port(fx.sys(), fx.dev());
  {
    auto first = port.open(node.string());
    EXPECT_THROW(port.open(node.string()), SystemError);  // held: a second open fails
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(first->write(bytes), 3u);
    // A second write continues after the first, giving the six bytes checked below.
    EXPECT_EQ(first->write(bytes), 3u);
  }
  auto again = port.open(node.string());  // released on close
  // Read after the node was opened again, so this also shows that opening does not truncate what
  // is there.
  EXPECT_EQ(testing::read_file(node), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3}));
  try {
    // No such node was added; open must report that with the system's own text and not create a
    // file.
    port.open((fx.dev() / "usb/lp9").string());
    FAIL();
  } catch (const SystemError& e) {
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
}

TEST(SysfsUsbPrinterPort, WritesToAFifoDevice) {
  testing::TempFolder temp;
  UsbFixture fx(temp.path());
  const auto node = fx.add(0, "1-2", "09c5", "583e", "SN", UsbFixture::Node::fifo);
  std::vector<std::uint8_t> received;
  std::thread reader([&] {
    int fd = ::open(node.c_str(), O_RDONLY);
    std::uint8_t buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.insert(received.end(), buffer, buffer + n);
    ::close(fd);
  });
  {
    // The port is a temporary gone after this statement, so the connection has to work without it.
    // The block closes the connection before the join; left open, the reader would never see the
    // end of the data and the join would hang.
    auto device = SysfsUsbPrinterPort(fx.sys(), fx.dev()).open(node.string());
    const std::uint8_t bytes[] = {0x1B, 0x40};
    EXPECT_EQ(device->write(bytes), 2u);
  }
  reader.join();
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x1B, 0x40}));
}

}  // namespace
}  // namespace host::platform
