/*
 * Fixes the rules of the text conversions between UTF-16 and UTF-8 and of the system error texts.
 * Reading UTF-16 is lenient: broken surrogates become U+FFFD. Reading UTF-8 is strict and throws
 * on malformed bytes.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "host/platform/windows.hpp"

namespace wi = host::platform::windows_impl;

TEST(WindowsText, Utf16ToUtf8) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {L"USB\\VID_09C5&PID_583E\\5&1A2B", "USB\\VID_09C5&PID_583E\\5&1A2B"},
      {L"青禾", "\xE9\x9D\x92\xE7\xA6\xBE"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},      // a surrogate pair
      {std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xEF\xBF\xBD" "b"},         // lone high surrogate
      {std::wstring{wchar_t(0xDC00), L'c'}, "\xEF\xBF\xBD" "c"},                // lone low surrogate
      {std::wstring{L'a', wchar_t(0xD800)}, "a\xEF\xBF\xBD"},                  // high surrogate at the end
      {std::wstring{L'x', L'\0', L'y'}, "x"},                                  // stops at the terminating zero
  };
  // The full size is passed, so in the last case it is the zero at index 1 that ends the text, not
  // the limit of 3.
  for (const auto& c : cases) EXPECT_EQ(wi::utf16_to_utf8(c.in.data(), c.in.size()), c.out);
}

TEST(WindowsText, Utf16ToUtf8StaysWithinTheBuffer) {
  const wchar_t unterminated[3] = {L'a', L'b', L'c'};
  // With a limit of 2 the third unit is not read, and no terminator is needed.
  EXPECT_EQ(wi::utf16_to_utf8(unterminated, 2), "ab");
  EXPECT_EQ(wi::utf16_to_utf8(nullptr, 5), "");
}

TEST(WindowsText, Utf8ToUtf16) {
  EXPECT_EQ(wi::utf8_to_utf16("C:\\导出\\a.csv"), L"C:\\导出\\a.csv");
  EXPECT_EQ(wi::utf8_to_utf16(""), L"");
  // 0xC3 opens a two-byte sequence, but "(" is no continuation byte.
  EXPECT_THROW(wi::utf8_to_utf16("bad \xC3("), host::platform::SystemError);
}

TEST(WindowsText, SystemErrorTexts) {
  const std::string not_found = wi::win32_error_text(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(not_found.empty());
  EXPECT_NE(not_found.back(), '\n');
  // The fallback text starts with this prefix, so its absence shows that the system supplied the
  // message.
  EXPECT_EQ(not_found.rfind("Windows error", 0), std::string::npos) << not_found;
  EXPECT_EQ(wi::hresult_text(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)).empty(), false);
  // A code the system has no text for still names itself.
  EXPECT_NE(wi::win32_error_text(0x2000FFFFu).find("0x2000FFFF"), std::string::npos);
}
