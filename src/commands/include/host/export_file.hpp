// Rules of the export-file writer that need no platform: the proposed name's
// normalisation and the extension correction of the chosen path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace host {

// What the save dialog offers for a proposed export name.
struct ExportFileOffer {
  std::string file_name;     // normalised stem + "." + extension, offered in the dialog
  std::string extension;     // "csv", "xlsx", "pdf", "html" or "json"
  std::string filter_label;  // "CSV 文件", "Excel 工作簿", "PDF 文件", "网页文件" or "JSON 文件"
};

// Replaces each of " * / : < > ? \ | by "_"; every other character stays.
std::string sanitize_file_name(std::string_view name);

// The proposed name's last path component (Windows rules: "/" and "\" both
// separate, empty and "." components are ignored, a leading drive such as
// "D:" or a UNC server and share is dropped), sanitised, trimmed of Unicode
// white space and then of dots, with its extension checked and lower-cased.
// On failure the answer is the command's message, e.g. "导出文件缺少格式后缀".
std::variant<ExportFileOffer, std::string> normalize_export_file_name(std::string_view file_name);

// Why the content may not be written under `extension`, or nothing. A page
// ("html") is UTF-8 text that starts as an HTML document and holds no script
// (the printable receipt is static; a saved page opened later runs what it
// holds); a record ("json") is one JSON text. The other kinds are written as
// given.
std::optional<std::string> export_content_problem(std::string_view extension, std::span<const std::uint8_t> content);

// Makes the chosen path's extension `extension`: kept as chosen when equal in
// any ASCII letter case, the last extension replaced when different, appended
// when missing.
std::filesystem::path correct_export_extension(const std::filesystem::path& chosen, std::string_view extension);

}  // namespace host
