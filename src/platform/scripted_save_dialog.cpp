/*
 * Each call reads the whole script, records the request and only then takes the answer at the
 * running index, so a failure in the first two steps uses up no answer.
 */
#include "host/platform/scripted_save_dialog.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace host::platform {

ScriptedSaveDialog::ScriptedSaveDialog(std::filesystem::path answers_file) : answers_file_(std::move(answers_file)) {}

std::filesystem::path ScriptedSaveDialog::shown_file_for(const std::filesystem::path& answers_file) {
  std::filesystem::path shown = answers_file;
  shown += ".shown";
  return shown;
}

SaveDialogAnswer ScriptedSaveDialog::ask(const SaveDialogRequest& request) {
  // Held through reading, recording and counting, so that with concurrent callers the nth record
  // still belongs to the nth answer.
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  {
    std::ifstream in(answers_file_, std::ios::binary);
    if (!in) throw SystemError("cannot read the scripted answers " + answers_file_.string());
    for (std::string line; std::getline(in, line);) {
      // With CRLF line ends an empty line would otherwise hold a lone '\r' and count as a path.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  const nlohmann::json shown = {{"title", request.title},
                                {"suggested_name", request.suggested_name},
                                {"filter_label", request.filter_label},
                                {"filter_pattern", "*." + request.filter_extension}};
  {
    std::ofstream out(shown_file_for(answers_file_), std::ios::binary | std::ios::app);
    // Invalid UTF-8 is replaced instead of making dump throw.
    out << shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) throw SystemError("cannot record the scripted dialog");
  }
  SaveDialogAnswer answer;
  // The index moves on even past the end: with two lines, a third call cancels, and a third line
  // added later is skipped.
  const std::size_t index = next_++;
  if (index < lines.size() && !lines[index].empty()) {
    answer.kind = SaveDialogAnswer::Kind::chosen;
    answer.path = std::filesystem::path(lines[index]);
  }
  return answer;
}

}  // namespace host::platform
