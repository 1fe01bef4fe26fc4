// The stored-login reader on any bytes; what it accepts must survive the
// writer and read back the same, and holds no key given twice and no number
// its double does not keep (fuzz/json_refusals.hpp).
#include <cstdlib>

#include "host/records.hpp"
#include "json_refusals.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::RememberedLoginCredentials record;
  try {
    record = host::read_remembered_login_credentials(text);
  } catch (const host::RecordError&) {
    return 0;
  }
  const fuzz::Refusals refused = fuzz::refusals_in(text);
  if (refused.duplicate || refused.inexact) std::abort();
  const std::string written = host::write_remembered_login_credentials(record);
  if (!(host::read_remembered_login_credentials(written) == record)) std::abort();
  return 0;
}
