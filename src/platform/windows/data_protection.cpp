#include <windows.h>
#include <dpapi.h>

#include <cstring>
#include <limits>

#include "host/platform/windows.hpp"

namespace host::platform::windows_impl {
namespace {

// A DATA_BLOB carries a 32-bit length: anything of 4 GiB or more cannot be
// handed over whole, and truncating it would protect the wrong bytes.
bool fits_blob(std::size_t size) { return size <= std::numeric_limits<DWORD>::max(); }

std::vector<std::uint8_t> take_output(DATA_BLOB& out) {
  std::vector<std::uint8_t> bytes(out.pbData, out.pbData + out.cbData);
  // The plain text of unprotect is a secret: wipe the system's copy first.
  if (out.pbData) SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  out.pbData = nullptr;
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DpapiDataProtection::protect(std::span<const std::uint8_t> plain) {
  if (!fits_blob(plain.size())) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(plain.size()), const_cast<BYTE*>(plain.data())};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return take_output(out);
}

std::optional<std::vector<std::uint8_t>> DpapiDataProtection::unprotect(std::span<const std::uint8_t> blob) {
  if (!fits_blob(blob.size())) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return take_output(out);
}

}  // namespace host::platform::windows_impl
