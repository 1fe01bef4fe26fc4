/*
 * Turns settings and facts about the host into decisions: a private folder, whether to composite
 * on the GPU, and a location for tests. The functions keep no state between calls. An empty
 * optional means success from ensure_private_folder but refused text from the two parsers.
 * choose_acceleration takes the parsed setting and the render node result as arguments, and asks
 * for the renderer name only when those two leave the matter open.
 */
#include "wvf/host_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace wvf {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string system_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

std::optional<std::string> ensure_private_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return std::string("no folder given");
  // Missing ancestors are made 0700 as well (what the XDG base directory rules ask).
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    // Each prefix is tried in turn: "/a/b" gives "/", "/a" and "/a/b". mkdir may fail with
    // something other than EEXIST on a folder that is there, for example on a read-only mount, so
    // is_directory has the last word.
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    // Saved at once, since is_directory makes system calls that can overwrite errno.
    const int err = errno;
    std::error_code ec;
    if (err != EEXIST && !std::filesystem::is_directory(made, ec))
      return "cannot make " + made.string() + ": " + system_text(err);
  }
  // A link to a folder elsewhere is the user's choice and is followed.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + folder.string() + ": " + system_text(errno);
  struct stat st {};
  std::optional<std::string> error;
  // Owner and mode are read and changed through the open descriptor, so both concern the same
  // folder even if the path is renamed meanwhile. Mode 0755 has 055 under the mask 077 and becomes
  // 0700.
  if (::fstat(fd, &st) != 0)
    error = "cannot examine " + folder.string() + ": " + system_text(errno);
  else if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
    error = "cannot make " + folder.string() + " private: " + system_text(errno);
  ::close(fd);
  return error;
}

std::optional<AccelerationSetting> parse_acceleration_setting(std::string_view value) {
  if (value.empty() || value == "auto") return AccelerationSetting::automatic;
  if (value == "never") return AccelerationSetting::never;
  if (value == "always") return AccelerationSetting::always;
  return std::nullopt;
}

bool is_software_renderer(std::string_view gl_renderer) {
  const std::string r = lower(gl_renderer);
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  // A missing or unreadable folder sets ec, which ends the loop, and counts as no render node.
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

AccelerationChoice choose_acceleration(AccelerationSetting setting, bool render_node,
                                       const std::function<std::optional<std::string>()>& probe_renderer) {
  switch (setting) {
    case AccelerationSetting::never: return {AccelerationPolicy::never, "set to never"};
    case AccelerationSetting::always: return {AccelerationPolicy::always, "set to always"};
    case AccelerationSetting::automatic: break;
  }
  // Compositing through a software rasteriser costs far more memory than
  // painting without it, and is no faster.
  if (!render_node) return {AccelerationPolicy::never, "no GPU render node"};
  // The probe runs only for the automatic setting with a render node present; an empty function
  // counts as an unknown renderer.
  const std::optional<std::string> renderer = probe_renderer ? probe_renderer() : std::nullopt;
  if (!renderer) return {AccelerationPolicy::always, "GPU render node, renderer unknown"};
  if (is_software_renderer(*renderer)) return {AccelerationPolicy::never, "software renderer " + *renderer};
  return {AccelerationPolicy::always, "GPU renderer " + *renderer};
}

std::optional<TestGeolocation> parse_test_geolocation(std::string_view value) {
  if (value == "deny") return TestGeolocation{TestGeolocation::Mode::deny};
  if (value == "fail") return TestGeolocation{TestGeolocation::Mode::fail};
  double parts[3];
  const char* at = value.data();
  const char* end = value.data() + value.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return std::nullopt;
      ++at;
    }
    // from_chars takes no sign "+" nor spaces, and never the locale's comma
    auto [next, ec] = std::from_chars(at, end, parts[i], std::chars_format::fixed);
    // from_chars accepts "inf" and "nan", and a NaN would pass the range comparisons below, which
    // are all false for it.
    if (ec != std::errc() || !std::isfinite(parts[i])) return std::nullopt;
    at = next;
  }
  // Text left over refuses the whole value: "1,2,3,4" stops at the third comma, and the fixed
  // format leaves the exponent of "1,2,3e1" unread.
  if (at != end) return std::nullopt;
  const auto [latitude, longitude, accuracy] = parts;
  if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180 || accuracy < 0) return std::nullopt;
  return TestGeolocation{TestGeolocation::Mode::position, latitude, longitude, accuracy};
}

}  // namespace wvf
