// A save dialog that answers from a script file, for end-to-end tests.
#pragma once

#include <filesystem>
#include <mutex>

#include "host/platform/services.hpp"

namespace host::platform {

// Answers file: one answer per line, taken in order, one per dialog shown: a
// path to choose, or an empty line for cancel. A missing line (script used up)
// also cancels. Each dialog shown is recorded as one JSON line
// {"title":...,"suggested_name":...,"filter_label":...,"filter_pattern":"*.csv"}
// in "<answers file>.shown", so tests can check what was asked.
// The file is read afresh for every dialog, so a test may append answers.
class ScriptedSaveDialog final : public SaveDialog {
 public:
  explicit ScriptedSaveDialog(std::filesystem::path answers_file);
  SaveDialogAnswer ask(const SaveDialogRequest& request) override;

  static std::filesystem::path shown_file_for(const std::filesystem::path& answers_file);

 private:
  std::filesystem::path answers_file_;
  std::mutex mutex_;
  std::size_t next_ = 0;
};

}  // namespace host::platform
