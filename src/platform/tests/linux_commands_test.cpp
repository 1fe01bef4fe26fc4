// The commands on the real Linux services: files under a temporary data home,
// libsodium protection, the sysfs printer port on a fixture tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "fixture.hpp"
#include "host/commands.hpp"
#include "host/platform/linux.hpp"

namespace host {
namespace {

using nlohmann::json;
using platform::testing::UsbFixture;
using Bytes = std::vector<std::uint8_t>;

// One copy of the receipt "A", 19 bytes: 12 bytes before the text, the text itself (0x41), then
// 0x1B 0x32 and four line feeds.
const Bytes kJobA{0x1B, 0x40, 0x1B, 0x4D, 0x00, 0x1D, 0x4C, 0x00, 0x00, 0x1B,
                  0x33, 0x1E, 0x41, 0x1B, 0x32, 0x0A, 0x0A, 0x0A, 0x0A};

// Turns the outcome into text, so a run that wrongly succeeds shows up as a readable mismatch.
// Exceptions other than CommandFailure pass through and fail the test.
std::string failure_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const CommandFailure& e) {
    return e.what();
  }
  return "(no failure)";
}

class LinuxCommands : public ::testing::Test {
 protected:
  // XDG_DATA_HOME points into the temporary folder, so the login file the commands write lands
  // there and not in the user's own data.
  LinuxCommands() : fx(temp.path()) {
    ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
    platform.known_folder = std::make_shared<platform::linux_impl::XdgKnownFolder>();
    platform.data_protection =
        std::make_shared<platform::linux_impl::SodiumDataProtection>(temp.path() / "config" / "key");
    platform.usb_printer = std::make_shared<platform::linux_impl::SysfsUsbPrinterPort>(fx.sys(), fx.dev());
  }
  ~LinuxCommands() override { ::unsetenv("XDG_DATA_HOME"); }
  std::filesystem::path login_file() const {
    return temp.path() / "data/com.mirovel.enterprise.desktop.v2/remembered-login.dat";
  }
  json print(const json& args) { return print_yida_yd583_receipt(args, platform); }

  // Declared before fx, which is built from its path; being destroyed last, it removes the tree
  // after the services are gone.
  platform::testing::TempFolder temp;
  UsbFixture fx;
  platform::Platform platform;
};

TEST_F(LinuxCommands, RememberedLoginRoundTrip) {
  // With no file saved yet, a load answers null and is not a failure; the same holds again after
  // the clear below.
  EXPECT_EQ(load_remembered_login_credentials({}, platform), nullptr);
  // Quotes, a backslash, a line break and non-ASCII text must all come back exactly as given.
  const json record{{"username", "王五 \"x\"\\"}, {"password", "多行\r\n密码"}};
  EXPECT_EQ(save_remembered_login_credentials(record, platform), nullptr);
  EXPECT_EQ(load_remembered_login_credentials({}, platform), record);
  // The password is not in the file in the clear.
  const Bytes blob = platform::testing::read_file(login_file());
  // Part of the password's own UTF-8 bytes, so a file holding the record as plain text would
  // contain it.
  const std::string needle = "密码";
  EXPECT_EQ(std::search(blob.begin(), blob.end(), needle.begin(), needle.end()), blob.end());

  // A truncated or zero-byte file does not open.
  platform::testing::write_text(login_file(), std::string(blob.begin(), blob.end() - 1));
  // One missing byte spoils the whole record; no partial text is answered. The message names
  // Windows here too, as the command's wording does not depend on the service behind it.
  EXPECT_EQ(failure_of([&] { load_remembered_login_credentials({}, platform); }), "Windows 凭据解密失败");
  platform::testing::write_text(login_file(), "");
  // An empty file counts as damaged, unlike a missing one, which loads as null.
  EXPECT_EQ(failure_of([&] { load_remembered_login_credentials({}, platform); }), "Windows 凭据解密失败");

  EXPECT_EQ(clear_remembered_login_credentials({}, platform), nullptr);
  EXPECT_EQ(load_remembered_login_credentials({}, platform), nullptr);
}

// A key whose mode drifted keeps the remembered login; one that cannot be
// trusted loses it, and the next save works again. Each says so once on
// standard error.
TEST_F(LinuxCommands, RememberedLoginOutlivesAKeyModeDrift) {
  const json record{{"username", "王五"}, {"password", "密码"}};
  const auto key = temp.path() / "config" / "key";
  // Saving comes before the chmod so that the key file exists by then.
  save_remembered_login_credentials(record, platform);
  ::chmod(key.c_str(), 0644);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(load_remembered_login_credentials({}, platform), record);
  // The second load finds the mode already back at 0600 and adds nothing, so the captured text
  // holds one notice for two loads.
  EXPECT_EQ(load_remembered_login_credentials({}, platform), record);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "data-protection key " + key.string() + ": mode 0644 restored to 0600\n");

  ::chmod(key.c_str(), 0666);
  ::testing::internal::CaptureStderr();
  // 0666 lets others write the key where 0644 only let them read it, so the key is replaced. The
  // stored login was protected with the old key and fails to open; the save that follows uses the
  // new one.
  EXPECT_EQ(failure_of([&] { load_remembered_login_credentials({}, platform); }), "Windows 凭据解密失败");
  EXPECT_EQ(save_remembered_login_credentials(record, platform), nullptr);
  EXPECT_EQ(load_remembered_login_credentials({}, platform), record);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "data-protection key " + key.string() +
                      " was not trusted (group or others may write it, mode 0666): a new key was made; what the old "
                      "key protected can no longer be opened\n");
}

TEST_F(LinuxCommands, PrintsToTheFirstMatchingPrinterThreeCopies) {
  // Listed first as lp0 but with other ids, so the choice must go by vendor and product and not by
  // position.
  const auto other = fx.add(0, "1-1", "04b8", "0202", "EPSON");
  const auto first = fx.add(1, "1-2", "09c5", "583e", "AAA");   // lower case in sysfs
  const auto second = fx.add(2, "1-3", "09C5", "583E", "BBB");
  EXPECT_EQ(print({{"receipt", "A"}, {"config", {{"copies", 3}}}}), nullptr);
  Bytes three;
  // Copies follow each other in the same device with nothing between them: 3 × 19 = 57 bytes.
  for (int i = 0; i < 3; ++i) three.insert(three.end(), kJobA.begin(), kJobA.end());
  EXPECT_EQ(platform::testing::read_file(first), three);
  EXPECT_TRUE(platform::testing::read_file(second).empty());
  EXPECT_TRUE(platform::testing::read_file(other).empty());
}

TEST_F(LinuxCommands, PrinterMissingOrBusy) {
  EXPECT_EQ(failure_of([&] { print({{"receipt", "A"}}); }),
            "未检测到已连接的 YiDa YD583 硬件（VID_09C5&PID_583E）USB 打印接口，请确认已使用 usbprint.inf 安装驱动");
  const auto node = fx.add(0, "1-2", "09c5", "583e", "SN");
  // Keeping this connection alive is what makes the command's own open fail as busy.
  auto held = platform.usb_printer->open(node.string());  // another program prints
  EXPECT_EQ(failure_of([&] { print({{"receipt", "A"}}); }),
            "无法打开 YiDa YD583 USB 打印接口：Device or resource busy");
  held.reset();
  // Only the device node goes; the sysfs entry stays, so the printer is still found and the
  // failure moves from detection to opening.
  std::filesystem::remove(node);
  EXPECT_EQ(failure_of([&] { print({{"receipt", "A"}}); }),
            "无法打开 YiDa YD583 USB 打印接口：No such file or directory");
}

TEST_F(LinuxCommands, PrintsThroughAFifo) {
  const auto node = fx.add(0, "1-2", "09c5", "583e", "SN", UsbFixture::Node::fifo);
  Bytes received;
  std::thread reader([&] {
    // Opening a FIFO for reading blocks until a writer opens it, hence the separate thread. The
    // loop ends when read answers 0, after the writing end is closed.
    int fd = ::open(node.c_str(), O_RDONLY);
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.insert(received.end(), buffer, buffer + n);
    ::close(fd);
  });
  std::string big;
  for (int i = 0; i < 8192; ++i) big += "汉";  // larger than a pipe's buffer
  EXPECT_EQ(print({{"receipt", big}, {"config", {{"copies", 2}, {"cut_paper", true}}}}), nullptr);
  reader.join();
  // For each copy: 12 bytes before the text and 2 after it, 8192 characters at 2 bytes each
  // (16384), 4 line feeds and 3 bytes for the cut. That is 16405, or 32810 for two copies.
  ASSERT_EQ(received.size(), 2u * (14 + 16384 + 4 + 3));
  // The text starts at offset 12, and 汉 is 0xBA 0xBA in GBK, so the UTF-8 input was converted.
  EXPECT_EQ(Bytes(received.begin() + 12, received.begin() + 14), (Bytes{0xBA, 0xBA}));
}

}  // namespace
}  // namespace host
