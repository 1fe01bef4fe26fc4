#include "host/export_file.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "host/text.hpp"

namespace host {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The components after the Windows prefix; ".." is kept (it names no file).
std::vector<std::string_view> windows_components(std::string_view path) {
  std::size_t start = 0;
  std::size_t skip = 0;
  if (path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':') {
    start = 2;  // drive
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    skip = 2;  // \\server\share
  }
  std::vector<std::string_view> parts;
  std::size_t i = start;
  while (i <= path.size()) {
    std::size_t j = i;
    while (j < path.size() && !is_separator(path[j])) ++j;
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      if (skip > 0) --skip;
      else parts.push_back(part);
    }
    i = j + 1;
  }
  return parts;
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

std::variant<ExportFileOffer, std::string> normalize_export_file_name(std::string_view file_name) {
  if (!text::decode_utf8(file_name)) return std::string("导出文件名无效");
  auto parts = windows_components(file_name);
  if (parts.empty() || parts.back() == "..") return std::string("导出文件名无效");

  std::string name = sanitize_file_name(parts.back());
  std::string_view trimmed = text::trim_unicode_white_space(name);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  if (trimmed.empty()) return std::string("导出文件名不能为空");

  const std::size_t dot = trimmed.rfind('.');
  if (dot == std::string_view::npos) return std::string("导出文件缺少格式后缀");
  std::string extension(trimmed.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  ExportFileOffer offer;
  if (extension == "csv") offer.filter_label = "CSV 文件";
  else if (extension == "xlsx") offer.filter_label = "Excel 工作簿";
  else if (extension == "pdf") offer.filter_label = "PDF 文件";
  else if (extension == "html") offer.filter_label = "网页文件";
  else if (extension == "json") offer.filter_label = "JSON 文件";
  else return std::string("仅支持导出 CSV、Excel 或 PDF 文件");

  const std::string_view stem = trimmed.substr(0, dot);
  if (stem.empty()) return std::string("导出文件名无效");
  offer.file_name = std::string(stem) + "." + extension;
  offer.extension = std::move(extension);
  return offer;
}

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }
bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':'; }

// A saved page is opened later in a browser, where whatever it holds runs: it
// may hold no element that runs or frames other content, no event-handler
// attribute and no javascript: address. Its maker escapes the text, so only
// markup is read. `lower` is the page in lower case.
bool page_runs_script(std::string_view lower) {
  static constexpr std::string_view kTags[] = {"script", "iframe", "frame", "frameset", "object", "embed", "applet"};
  // as before: no "<script" anywhere, whatever follows it
  if (lower.find("<script") != std::string_view::npos) return true;
  for (std::size_t at = lower.find('<'); at != std::string_view::npos; at = lower.find('<', at + 1)) {
    std::size_t i = at + 1;
    while (i < lower.size() && is_name_char(lower[i])) ++i;
    const std::string_view name = lower.substr(at + 1, i - at - 1);
    if (name.empty()) continue;
    for (std::string_view tag : kTags)
      if (name == tag) return true;
    // the attributes up to the tag's end; a name starts after a blank or a quoted value
    bool boundary = false;
    while (i < lower.size() && lower[i] != '>') {
      const char c = lower[i];
      if (c == '"' || c == '\'') {
        const std::size_t close = lower.find(c, i + 1);
        if (close == std::string_view::npos) return true;  // an open quote: the rest is markup a browser may read
        i = close + 1;
        boundary = true;
        continue;
      }
      if (is_space(c)) {
        boundary = true;
        ++i;
        continue;
      }
      if (boundary && c == 'o' && i + 1 < lower.size() && lower[i + 1] == 'n') {
        std::size_t j = i + 2;
        while (j < lower.size() && is_name_char(lower[j])) ++j;
        while (j < lower.size() && is_space(lower[j]) && lower[j] != '/') ++j;
        if (j > i + 2 && j < lower.size() && lower[j] == '=') return true;
      }
      boundary = false;
      ++i;
    }
    // an address in the tag; a browser skips blanks and control characters inside one
    std::string squeezed;
    for (char c : lower.substr(at, i - at))
      if (static_cast<unsigned char>(c) > ' ') squeezed += c;
    if (squeezed.find("javascript:") != std::string::npos || squeezed.find("vbscript:") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> export_content_problem(std::string_view extension, std::span<const std::uint8_t> content) {
  if (extension != "html" && extension != "json") return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  if (!text::decode_utf8(text)) return std::string("导出文件内容不是有效的文本");
  if (extension == "json") {
    if (!nlohmann::json::accept(text)) return std::string("导出文件内容不是有效的 JSON");
    return std::nullopt;
  }
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  rest = text::trim_unicode_white_space(rest);
  const std::string lower = ascii_lower(rest);
  if (!lower.starts_with("<!doctype html") && !lower.starts_with("<html")) return std::string("导出文件内容不是网页");
  if (page_runs_script(lower)) return std::string("导出的网页不能包含脚本");
  return std::nullopt;
}

std::filesystem::path correct_export_extension(const std::filesystem::path& chosen, std::string_view extension) {
  // Extension as a path library sees it: the text after the last dot of the
  // file name, except that a name whose only dot leads (".csv") has none.
  // UTF-8 both ways: on Windows a path built from a plain std::string reads
  // it in the ANSI code page, which would garble a Chinese file name.
  const std::u8string name8 = chosen.filename().u8string();
  const std::string name(name8.begin(), name8.end());
  const std::size_t dot = name.rfind('.');
  std::string corrected;
  if (dot == std::string::npos || dot == 0) {
    corrected = name + "." + std::string(extension);
  } else if (ascii_iequal(std::string_view(name).substr(dot + 1), extension)) {
    return chosen;
  } else {
    corrected = name.substr(0, dot + 1) + std::string(extension);
  }
  // replace_filename keeps the separators as chosen ("/" stays "/" on Windows).
  std::filesystem::path result = chosen;
  result.replace_filename(std::u8string(corrected.begin(), corrected.end()));
  return result;
}

}  // namespace host
