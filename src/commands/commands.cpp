#include "host/commands.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "host/base64.hpp"
#include "host/export_file.hpp"
#include "host/file_io.hpp"
#include "host/receipt.hpp"
#include "host/records.hpp"
#include "host/text.hpp"

namespace host {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kLoginFile = "remembered-login.dat";
constexpr std::uint64_t kProtectionLimit = 4294967296ULL;  // a data blob's 32-bit length
constexpr const char* kPrinterMatch = "VID_09C5&PID_583E";

const json* find_argument(const json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() ? nullptr : &*it;
}

enum class Unicode { checked, own_rules };

// The bridge keeps a lone UTF-16 surrogate (a cut emoji) as bytes that are
// not UTF-8; such text is refused here unless the command has rules of its
// own for it.
std::string text_argument(const char* command, const json& args, const char* name, Unicode unicode = Unicode::checked) {
  const json* v = find_argument(args, name);
  if (!v) throw ArgumentError(command, name, "缺少必填参数");
  if (!v->is_string()) throw ArgumentError(command, name, std::string("应为文本，实际为") + json_type_name(*v));
  std::string text = v->get<std::string>();
  if (unicode == Unicode::checked && !text::decode_utf8(text)) throw ArgumentError(command, name, "不是有效的 Unicode 文本");
  return text;
}

fs::path remembered_login_path(platform::Platform& platform) {
  try {
    return platform.known_folder->app_data_folder() / kLoginFile;
  } catch (const std::exception& e) {
    throw CommandFailure(std::string("无法获取凭据存储路径：") + e.what());
  }
}

// Whether the file's attributes can be read at all; any error counts as "no file".
bool attributes_readable(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

json app_version() { return "2.0.0"; }

json load_remembered_login_credentials(const json&, platform::Platform& platform) {
  const fs::path path = remembered_login_path(platform);
  if (!attributes_readable(path)) return nullptr;
  std::vector<std::uint8_t> blob;
  try {
    blob = file_io::read_all(path);
  } catch (const std::system_error& e) {
    throw CommandFailure("无法读取已保存的登录信息：" + e.code().message());
  }
  if (blob.size() >= kProtectionLimit) throw CommandFailure("凭据数据过长");
  auto plain = platform.data_protection->unprotect(blob);
  if (!plain) throw CommandFailure("Windows 凭据解密失败");
  try {
    auto record = read_remembered_login_credentials(
        std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
    return json{{"username", record.username}, {"password", record.password}};
  } catch (const RecordError& e) {
    throw CommandFailure(std::string("已保存的登录信息无效：") + e.what());
  }
}

json save_remembered_login_credentials(const json& args, platform::Platform& platform) {
  const char* command = "save_remembered_login_credentials";
  RememberedLoginCredentials record;
  record.username = text_argument(command, args, "username");
  record.password = text_argument(command, args, "password");

  const fs::path path = remembered_login_path(platform);
  std::string plain;
  try {
    plain = write_remembered_login_credentials(record);
  } catch (const RecordError& e) {
    throw CommandFailure(std::string("无法序列化登录信息：") + e.what());
  }
  if (plain.size() >= kProtectionLimit) throw CommandFailure("凭据数据过长");
  auto blob = platform.data_protection->protect(
      std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  if (!blob) throw CommandFailure("Windows 凭据加密失败");
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw CommandFailure("无法创建凭据存储目录：" + ec.message());
  }
  try {
    file_io::replace_atomically(path, *blob);
  } catch (const std::system_error& e) {
    throw CommandFailure("无法保存登录信息：" + e.code().message());
  }
  return nullptr;
}

json clear_remembered_login_credentials(const json&, platform::Platform& platform) {
  const fs::path path = remembered_login_path(platform);
  if (!attributes_readable(path)) return nullptr;
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw CommandFailure("无法清除已保存的登录信息：" + ec.message());
  return nullptr;
}

json print_yida_yd583_receipt(const json& args, platform::Platform& platform) {
  const char* command = "print_yida_yd583_receipt";
  const std::string receipt = text_argument(command, args, "receipt");
  YidaPrintConfig config;
  if (const json* v = find_argument(args, "config")) {
    try {
      config = read_yida_print_config(*v);
    } catch (const RecordError& e) {
      throw ArgumentError(command, "config", e.what());
    }
  }

  const ReceiptJob job = build_receipt_job(receipt, config);

  std::vector<platform::UsbPrintInterface> interfaces;
  try {
    interfaces = platform.usb_printer->enumerate();
  } catch (const std::exception& e) {
    throw CommandFailure(std::string("无法枚举 USB 小票打印机：") + e.what());
  }
  const platform::UsbPrintInterface* printer = nullptr;
  for (const auto& candidate : interfaces) {
    if (upper_ascii(candidate.instance_id).find(kPrinterMatch) != std::string::npos) {
      printer = &candidate;  // the first one enumerated wins
      break;
    }
  }
  if (!printer)
    throw CommandFailure(
        "未检测到已连接的 YiDa YD583 硬件（VID_09C5&PID_583E）USB 打印接口，请确认已使用 usbprint.inf 安装驱动");

  std::unique_ptr<platform::PrinterConnection> device;
  try {
    device = platform.usb_printer->open(printer->device_path);
  } catch (const std::exception& e) {
    throw CommandFailure(std::string("无法打开 YiDa YD583 USB 打印接口：") + e.what());
  }
  // Every copy is the same buffer, written through one open device; a short
  // write goes on with the rest.
  for (std::uint8_t copy = 0; copy < job.copies; ++copy) {
    std::span<const std::uint8_t> rest(job.bytes);
    while (!rest.empty()) {
      std::size_t written;
      try {
        written = device->write(rest);
      } catch (const std::exception& e) {
        throw CommandFailure(std::string("YiDa YD583 写入小票失败：") + e.what());
      }
      if (written == 0) throw CommandFailure("YiDa YD583 未写入任何小票数据");
      rest = rest.subspan(std::min(written, rest.size()));
    }
  }
  return nullptr;
}

json save_export_file(const json& args, platform::Platform& platform) {
  const char* command = "save_export_file";
  // The name's own check says "导出文件名无效" for text that is not Unicode;
  // the content's decoder refuses every byte outside its alphabet.
  const std::string file_name = text_argument(command, args, "fileName", Unicode::own_rules);
  const std::string content_base64 = text_argument(command, args, "contentBase64", Unicode::own_rules);

  auto decoded = decode_base64_strict(content_base64);
  if (auto* error = std::get_if<Base64Error>(&decoded)) throw CommandFailure("导出文件内容无效：" + error->text);
  const auto& content = std::get<std::vector<std::uint8_t>>(decoded);
  if (content.empty()) throw CommandFailure("导出文件为空");

  auto normalized = normalize_export_file_name(file_name);
  if (auto* message = std::get_if<std::string>(&normalized)) throw CommandFailure(*message);
  const auto& offer = std::get<ExportFileOffer>(normalized);
  if (auto problem = export_content_problem(offer.extension, content)) throw CommandFailure(*problem);

  // The dialogs take the name as a C string, which would end at a NUL: it
  // becomes "_" like the characters no file name may hold.
  std::string suggested = offer.file_name;
  std::replace(suggested.begin(), suggested.end(), '\0', '_');
  platform::SaveDialogAnswer answer;
  try {
    answer = platform.save_dialog->ask({"保存导出文件", suggested, offer.filter_label, offer.extension});
  } catch (const std::exception& e) {
    throw CommandFailure(std::string("无法打开保存对话框：") + e.what());
  }
  if (answer.kind == platform::SaveDialogAnswer::Kind::cancelled) return false;
  if (answer.kind == platform::SaveDialogAnswer::Kind::not_a_path || answer.path.empty())
    throw CommandFailure("选择的保存位置无效");

  const fs::path target = correct_export_extension(answer.path, offer.extension);
  try {
    file_io::write_all(target, content);
  } catch (const std::system_error& e) {
    throw CommandFailure("无法保存导出文件：" + e.code().message());
  }
  return true;
}

namespace {

json run_app_version(const json&, platform::Platform&) { return app_version(); }

// The host's commands: names, threads and bodies, read by the bridge's
// dispatcher and by the tests alike.
constexpr std::array<HostCommand, 6> kHostCommands = {{
    {"app_version", RunsOn::main_thread, &run_app_version},
    {"load_remembered_login_credentials", RunsOn::main_thread, &load_remembered_login_credentials},
    {"save_remembered_login_credentials", RunsOn::main_thread, &save_remembered_login_credentials},
    {"clear_remembered_login_credentials", RunsOn::main_thread, &clear_remembered_login_credentials},
    {"print_yida_yd583_receipt", RunsOn::main_thread, &print_yida_yd583_receipt},
    // It waits for its save dialog, which the main loop shows.
    {"save_export_file", RunsOn::worker_pool, &save_export_file},
}};

}  // namespace

std::span<const HostCommand> host_commands() { return kHostCommands; }

const HostCommand* find_host_command(std::string_view name) {
  for (const HostCommand& command : kHostCommands)
    if (command.name == name) return &command;  // exact, byte for byte
  return nullptr;
}

CommandReply call_host_command(const HostCommand& command, const json& args, platform::Platform& platform) noexcept {
  CommandReply reply;
  try {
    reply.value = command.run(args, platform);
    reply.ok = true;
  } catch (const std::exception& e) {
    reply.error = e.what();
  } catch (...) {
    reply.error = "命令执行失败";
  }
  return reply;
}

}  // namespace host
