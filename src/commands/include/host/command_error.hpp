// Failures of host commands. Only a Chinese text crosses the bridge: what().
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// A command failed; what() is its message, e.g. "小票内容不能为空" or
// "无法保存登录信息：" followed by the system's text.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An argument was missing or of the wrong type, detected before the command
// body ran; what() is "命令 <command> 的参数 <argument> 无效：<reason>".
class ArgumentError : public CommandFailure {
 public:
  ArgumentError(std::string_view command, std::string_view argument, std::string_view reason);
};

}  // namespace host
