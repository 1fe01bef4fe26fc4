#pragma once
// The framework's own error texts. The front end shows or matches them, so
// they are part of the script interface (SCRIPT-INTERFACE.md).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wvf {

inline std::string argument_error(std::string_view command, std::string_view argument, std::string_view reason) {
  std::string s = "命令 ";
  s.append(command).append(" 的参数 ").append(argument).append(" 无效：").append(reason);
  return s;
}

inline std::string not_allowed_error(std::string_view command, std::string_view label) {
  std::string s = "命令 ";
  s.append(command).append(" 不允许在窗口 ").append(label).append(" 中调用");
  return s;
}

inline std::string not_supported_error(std::string_view command) {
  std::string s = "命令 ";
  s.append(command).append(" 在此平台上不受支持");
  return s;
}

inline std::string unknown_command_error(std::string_view command) {
  std::string s = "未知命令：";
  s.append(command);
  return s;
}

inline std::string foreign_page_error(std::string_view command) {
  std::string s = "命令 ";
  s.append(command).append(" 只能由应用自身的页面调用");
  return s;
}

inline std::string no_answer_error(std::string_view command) {
  std::string s = "命令 ";
  s.append(command).append(" 没有返回结果");
  return s;
}

inline std::string no_such_window_error(std::string_view label) {
  std::string s = "窗口 ";
  s.append(label).append(" 不存在");
  return s;
}

// Event names of the framework's own notices (host://window-created, ...).
inline constexpr const char* kReservedEventPrefix = "host://";

// Windows that did not get an event because too much waits for their page.
inline std::string queue_full_error(const std::vector<std::string>& labels, std::size_t max_events,
                                    std::size_t max_bytes) {
  std::string s = "窗口 ";
  for (std::size_t i = 0; i < labels.size(); ++i) s.append(i ? "、" : "").append(labels[i]);
  s.append(" 的页面尚未就绪，等候送达的事件已满（最多 ")
      .append(std::to_string(max_events))
      .append(" 个、")
      .append(std::to_string(max_bytes >> 20))
      .append(" MiB），事件未送达");
  return s;
}

}  // namespace wvf
