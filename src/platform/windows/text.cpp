/*
 * Converts between UTF-16 and UTF-8 and turns Windows error codes into UTF-8 messages. Both error
 * functions ask the system for its text first and fall back to the code in hexadecimal, so they do
 * not return an empty string. A failed conversion from UTF-8 throws a SystemError whose message
 * comes from the same functions.
 */
#include <windows.h>

#include <cstdio>

#include "host/platform/windows.hpp"
#include "host/text.hpp"

namespace host::platform::windows_impl {
namespace {

std::string format_message(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer, hence the cast; LocalFree
  // must release it. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
  // given.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text = utf16_to_utf8(buffer, length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string hex_code(const char* prefix, std::uint32_t code) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s0x%08lX", prefix, static_cast<unsigned long>(code));
  return buffer;
}

}  // namespace

std::string utf16_to_utf8(const wchar_t* text, std::size_t max_length) {
  std::string out;
  if (!text) return out;
  std::size_t length = 0;
  while (length < max_length && text[length] != L'\0') ++length;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t unit = static_cast<char16_t>(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        text::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;  // unpaired surrogate
    text::append_utf8(out, unit);
  }
  return out;
}

std::string utf16_to_utf8(std::wstring_view text) { return utf16_to_utf8(text.data(), text.size()); }

std::wstring utf8_to_utf16(std::string_view text) {
  // MultiByteToWideChar rejects a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  if (text.size() > 0x7FFFFFFF) throw SystemError(win32_error_text(ERROR_INVALID_PARAMETER));
  const int size = static_cast<int>(text.size());
  // The first call only measures; the flag makes malformed UTF-8 fail instead of being replaced.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) throw SystemError(win32_error_text(GetLastError()));
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length) != length)
    throw SystemError(win32_error_text(GetLastError()));
  return out;
}

std::string win32_error_text(std::uint32_t error) {
  std::string text = format_message(error);
  return text.empty() ? hex_code("Windows error ", error) : text;
}

std::string hresult_text(std::int32_t hr) {
  const auto code = static_cast<std::uint32_t>(hr);
  std::string text = format_message(code);
  return text.empty() ? hex_code("HRESULT ", code) : text;
}

}  // namespace host::platform::windows_impl
