// The printer port over SetupAPI and CreateFileW/WriteFile. No USB printer is
// attached here, so the device is stood in for by a plain file, opened through
// the same calls with the same flags.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/commands.hpp"
#include "host/platform/windows.hpp"
#include "host/receipt.hpp"
#include "temp_folder.hpp"

namespace hp = host::platform;
namespace wi = host::platform::windows_impl;
using nlohmann::json;

using wintest::read_file;

namespace {

std::string failure_of(const json& args, hp::Platform& platform) {
  try {
    host::print_yida_yd583_receipt(args, platform);
  } catch (const host::CommandFailure& e) {
    return e.what();
  }
  return "(no failure)";
}

// Lists the given interfaces; opens through the real Windows port.
class ListedPort final : public hp::UsbPrinterPort {
 public:
  explicit ListedPort(std::vector<hp::UsbPrintInterface> listed) : listed_(std::move(listed)) {}
  std::vector<hp::UsbPrintInterface> enumerate() override { return listed_; }
  std::unique_ptr<hp::PrinterConnection> open(const std::string& device_path) override {
    return real_.open(device_path);
  }

 private:
  std::vector<hp::UsbPrintInterface> listed_;
  wi::SetupApiUsbPrinterPort real_;
};

std::string utf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return {reinterpret_cast<const char*>(s.data()), s.size()};
}

}  // namespace

TEST(WindowsUsbPrinter, NoPrinterPresentEndsInTheNotFoundMessage) {
  wi::SetupApiUsbPrinterPort port;
  EXPECT_TRUE(port.enumerate().empty());  // SetupAPI answers, with no interface present

  hp::Platform platform{nullptr, nullptr, std::make_shared<wi::SetupApiUsbPrinterPort>(), nullptr};
  EXPECT_EQ(failure_of({{"receipt", "A"}}, platform),
            "未检测到已连接的 YiDa YD583 硬件（VID_09C5&PID_583E）USB 打印接口，请确认已使用 usbprint.inf 安装驱动");
}

TEST(WindowsUsbPrinter, EveryCopyIsWrittenWholeThroughOneHandle) {
  wintest::TempFolder temp;
  const auto device = temp.path() / u8"打印机端口";
  std::ofstream(device, std::ios::binary).flush();  // OPEN_EXISTING: the device is there before the job
  hp::Platform platform{
      nullptr, nullptr,
      std::make_shared<ListedPort>(std::vector<hp::UsbPrintInterface>{
          {"USB\\VID_1234&PID_0001\\OTHER", utf8(temp.path() / "other-printer")},
          {"USB\\vid_09c5&pid_583e\\6&2F1B", utf8(device)}}),
      nullptr};

  // A receipt near the upper limit, so that the device sees more than one buffer's worth.
  std::string receipt;
  for (int i = 0; i < 8000; ++i) receipt += "汉";
  // Parsed, as the bridge hands it over.
  const json config = json::parse(R"({"copies":3,"cut_paper":true,"feed_lines":2})");
  EXPECT_TRUE(host::print_yida_yd583_receipt({{"receipt", receipt}, {"config", config}}, platform).is_null());

  const auto job = host::build_receipt_job(receipt, host::read_yida_print_config(config)).bytes;
  ASSERT_EQ(job.size(), 16000u + 14 + 2 + 3);
  const std::string one(job.begin(), job.end());
  EXPECT_EQ(read_file(device), one + one + one);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "other-printer"));
}

TEST(WindowsUsbPrinter, OpenIsExclusiveAndNeedsAnExistingDevice) {
  wintest::TempFolder temp;
  const auto device = temp.path() / "lpt-standin";
  std::ofstream(device, std::ios::binary).flush();
  wi::SetupApiUsbPrinterPort port;

  auto held = port.open(utf8(device));
  EXPECT_THROW(port.open(utf8(device)), hp::SystemError);  // share mode 0
  const std::uint8_t bytes[] = {0x1B, 0x40};
  EXPECT_EQ(held->write(bytes), 2u);
  held.reset();  // CloseHandle
  EXPECT_NO_THROW(port.open(utf8(device)));

  // OPEN_EXISTING never creates the device.
  try {
    port.open(utf8(temp.path() / "missing"));
    ADD_FAILURE() << "opened a missing device";
  } catch (const hp::SystemError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));

  hp::Platform platform{nullptr, nullptr,
                        std::make_shared<ListedPort>(std::vector<hp::UsbPrintInterface>{
                            {"USB\\VID_09C5&PID_583E\\1", utf8(temp.path() / "missing")}}),
                        nullptr};
  EXPECT_EQ(failure_of({{"receipt", "A"}}, platform).rfind("无法打开 YiDa YD583 USB 打印接口：", 0), 0u);
}
