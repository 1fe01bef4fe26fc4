/*
 * Runs the receipt print command against an in-memory printer port and compares the bytes that
 * arrive. The command lists the interfaces, picks one by its device id, opens its path and writes
 * until the job is through; the port can make each of these steps fail or accept only part of a
 * write. Counts of searches and openings show how far a call got. Bad arguments and receipts that
 * cannot be printed must be refused before the search for a printer.
 */
#include <gtest/gtest.h>

#include <deque>

#include "host/commands.hpp"
#include "test_support.hpp"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// A printer port whose devices are byte buffers; each write takes at most
// `chunk` bytes, and scripted results (0 or a failure) come first.
class FakePort final : public platform::UsbPrinterPort {
 public:
  struct Device {
    Bytes received;
    int opens = 0;
  };
  std::vector<platform::UsbPrintInterface> interfaces;
  // An entry appears when its path is opened, so an absent path was never opened. std::map keeps
  // references valid as it grows, which the connections rely on.
  std::map<std::string, Device> devices;
  bool enumerate_fails = false;
  bool open_fails = false;
  std::size_t chunk = SIZE_MAX;
  std::deque<long> scripted;  // -1: failure; otherwise the count accepted
  int enumerations = 0;

  std::vector<platform::UsbPrintInterface> enumerate() override {
    // Counted before the failure switch, so a failed search counts too.
    ++enumerations;
    if (enumerate_fails) throw platform::SystemError("Permission denied");
    return interfaces;
  }

  std::unique_ptr<platform::PrinterConnection> open(const std::string& path) override {
    if (open_fails) throw platform::SystemError("Device or resource busy");
    auto& device = devices[path];
    ++device.opens;
    return std::make_unique<Connection>(*this, device);
  }

 private:
  struct Connection final : platform::PrinterConnection {
    Connection(FakePort& p, Device& d) : port(p), device(d) {}
    std::size_t write(std::span<const std::uint8_t> bytes) override {
      if (!port.scripted.empty()) {
        long next = port.scripted.front();
        port.scripted.pop_front();
        if (next < 0) throw platform::SystemError("Input/output error");
        // A scripted count must not exceed the size of the write, since it is used as an offset
        // into the bytes without clamping.
        device.received.insert(device.received.end(), bytes.begin(), bytes.begin() + next);
        return static_cast<std::size_t>(next);
      }
      const std::size_t n = std::min(bytes.size(), port.chunk);
      device.received.insert(device.received.end(), bytes.begin(), bytes.begin() + n);
      return n;
    }
    FakePort& port;
    Device& device;
  };
};

class PrintCommand : public ::testing::Test {
 protected:
  PrintCommand() {
    port = std::make_shared<FakePort>();
    platform.usb_printer = port;
  }
  json print(const json& args) { return print_yida_yd583_receipt(args, platform); }
  std::string failure(const json& args) {
    try {
      print(args);
    } catch (const CommandFailure& e) {
      return e.what();
    }
    return "(no failure)";
  }

  std::shared_ptr<FakePort> port;
  platform::Platform platform;
  // The 19 bytes that the receipt A gives with default settings; 0x41 is the letter itself.
  const Bytes job_a{0x1B, 0x40, 0x1B, 0x4D, 0x00, 0x1D, 0x4C, 0x00, 0x00, 0x1B,
                    0x33, 0x1E, 0x41, 0x1B, 0x32, 0x0A, 0x0A, 0x0A, 0x0A};
};

const char* kNotFound =
    "未检测到已连接的 YiDa YD583 硬件（VID_09C5&PID_583E）USB 打印接口，请确认已使用 usbprint.inf 安装驱动";

TEST_F(PrintCommand, WritesTheJobToTheFirstMatchingPrinter) {
  // The first entry has other ids and is passed over. The second matches although its id is in
  // lower case, and as the earliest match it is used instead of the third.
  port->interfaces = {{"USB\\VID_04B8&PID_0202\\X1", "/dev/other"},
                      {"usb\\vid_09c5&pid_583e\\5&2f&0&1", "/dev/first"},
                      {"USB\\VID_09C5&PID_583E\\SN2", "/dev/second"}};
  EXPECT_EQ(print({{"receipt", "A"}}), nullptr);
  EXPECT_EQ(port->devices["/dev/first"].received, job_a);
  // contains is used because operator[] would create the very entry it looks for.
  EXPECT_FALSE(port->devices.contains("/dev/second"));
  EXPECT_FALSE(port->devices.contains("/dev/other"));
}

TEST_F(PrintCommand, CopiesAreWrittenThroughOneOpen) {
  port->interfaces = {{"USB\\VID_09C5&PID_583E\\SN", "/dev/p"}};
  port->chunk = 5;  // short writes go on with the rest
  EXPECT_EQ(print({{"receipt", "A"}, {"config", {{"copies", 3}}}}), nullptr);
  const auto& device = port->devices["/dev/p"];
  EXPECT_EQ(device.opens, 1);
  Bytes three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), job_a.begin(), job_a.end());
  // Three copies are 57 bytes, taken at most 5 at a time, and must arrive whole and in order.
  EXPECT_EQ(device.received, three);
}

TEST_F(PrintCommand, ConfigNullOrAbsentPrintsWithDefaults) {
  port->interfaces = {{"USB\\VID_09C5&PID_583E\\SN", "/dev/p"}};
  print({{"receipt", "A"}, {"config", nullptr}});
  // An empty array is accepted as a config with nothing set. Both prints add to the same device
  // buffer, so two jobs are expected.
  print({{"receipt", "A"}, {"config", json::array()}});
  Bytes two = job_a;
  two.insert(two.end(), job_a.begin(), job_a.end());
  EXPECT_EQ(port->devices["/dev/p"].received, two);
}

TEST_F(PrintCommand, Failures) {
  // No interfaces are listed yet, and a single search without a retry ends in the not-found text.
  EXPECT_EQ(failure({{"receipt", "A"}}), kNotFound);
  EXPECT_EQ(port->enumerations, 1);

  // One id differs in its last digit; the other has the right numbers but a backslash where the
  // ampersand belongs.
  port->interfaces = {{"USB\\VID_09C5&PID_583F\\SN", "/dev/p"}, {"USB\\VID_09C5\\PID_583E", "/dev/q"}};
  EXPECT_EQ(failure({{"receipt", "A"}}), kNotFound);

  port->interfaces = {{"USB\\VID_09C5&PID_583E\\SN", "/dev/p"}};
  port->enumerate_fails = true;
  EXPECT_EQ(failure({{"receipt", "A"}}), "无法枚举 USB 小票打印机：Permission denied");
  port->enumerate_fails = false;

  port->open_fails = true;
  EXPECT_EQ(failure({{"receipt", "A"}}), "无法打开 YiDa YD583 USB 打印接口：Device or resource busy");
  port->open_fails = false;

  // The first write takes 7 of the 19 bytes, and the next one fails with 12 still to go.
  port->scripted = {7, -1};
  EXPECT_EQ(failure({{"receipt", "A"}}), "YiDa YD583 写入小票失败：Input/output error");
  // A write that accepts nothing is an error of its own; simply going on with the rest could loop
  // forever.
  port->scripted = {7, 0};
  EXPECT_EQ(failure({{"receipt", "A"}}), "YiDa YD583 未写入任何小票数据");
}

TEST_F(PrintCommand, RefusalsBeforeAnyDeviceSearch) {
  port->interfaces = {{"USB\\VID_09C5&PID_583E\\SN", "/dev/p"}};
  EXPECT_EQ(failure({{"receipt", "😀"}}), "小票包含 YiDa YD583 不支持的字符");
  // The ideographic space U+3000 counts as blank, like the ASCII space and the line feed.
  EXPECT_EQ(failure({{"receipt", " \u3000\n"}}), "小票内容不能为空");
  EXPECT_EQ(port->enumerations, 0);
}

TEST_F(PrintCommand, ArgumentErrorsNameCommandAndArgument) {
  port->interfaces = {{"USB\\VID_09C5&PID_583E\\SN", "/dev/p"}};
  struct Case {
    json args;
    std::string prefix;
  };
  // In turn: no receipt, no arguments object, a null, a number, text that is not UTF-8, a config
  // given as text, a copy count out of range and a null setting.
  for (const auto& c : std::vector<Case>{
           {json::object(), "命令 print_yida_yd583_receipt 的参数 receipt 无效："},
           {nullptr, "命令 print_yida_yd583_receipt 的参数 receipt 无效："},
           {{{"receipt", nullptr}}, "命令 print_yida_yd583_receipt 的参数 receipt 无效："},
           {{{"receipt", 5}}, "命令 print_yida_yd583_receipt 的参数 receipt 无效："},
           {{{"receipt", "A\xED\xA0\xBD"}}, "命令 print_yida_yd583_receipt 的参数 receipt 无效："},
           {{{"receipt", "A"}, {"config", "compact"}}, "命令 print_yida_yd583_receipt 的参数 config 无效："},
           {{{"receipt", "A"}, {"config", {{"copies", 300}}}}, "命令 print_yida_yd583_receipt 的参数 config 无效："},
           {{{"receipt", "A"}, {"config", {{"cut_paper", nullptr}}}},
            "命令 print_yida_yd583_receipt 的参数 config 无效："}}) {
    try {
      // Only ArgumentError is caught below, so a different kind of exception fails the test.
      print(c.args);
      ADD_FAILURE() << "accepted " << c.args.dump();
    } catch (const ArgumentError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
      EXPECT_GT(std::string(e.what()).size(), c.prefix.size());
    }
  }
  EXPECT_EQ(port->enumerations, 0);
}

}  // namespace
}  // namespace host
