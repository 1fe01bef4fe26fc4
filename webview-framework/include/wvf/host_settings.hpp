#pragma once
// Toolkit-free decisions the GTK application takes at start-up: the private
// data folder of the web view, WebKit's hardware acceleration policy and the
// test position.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wvf {

// Makes `folder` (and any missing ancestor) with mode 0700; an existing folder
// of the current user with access for group or others is tightened to 0700.
// A folder of another user is left as it is. Answers an error text when the
// folder cannot be made or tightened, nullopt otherwise.
std::optional<std::string> ensure_private_folder(const std::filesystem::path& folder);

// --- hardware acceleration ---------------------------------------------------

// The setting that overrides the choice: "auto" (also when unset or empty),
// "never" or "always".
inline constexpr const char* kAccelerationVariable = "MIROVEL_HARDWARE_ACCELERATION";

enum class AccelerationSetting { automatic, never, always };
enum class AccelerationPolicy { never, always };

// nullopt for a value that is none of the three.
std::optional<AccelerationSetting> parse_acceleration_setting(std::string_view value);

// Mesa's software rasterisers (llvmpipe, softpipe, swrast), also behind zink.
bool is_software_renderer(std::string_view gl_renderer);

// Whether `dri` (normally /dev/dri) holds a GPU render node (renderD*).
bool has_render_node(const std::filesystem::path& dri);

struct AccelerationChoice {
  AccelerationPolicy policy;
  std::string reason;  // one short line for the log
};

// `probe_renderer` is asked only when the choice needs it (setting auto, a
// render node present) and answers the GL renderer string, or nullopt when
// it cannot be learnt.
AccelerationChoice choose_acceleration(AccelerationSetting setting, bool render_node,
                                       const std::function<std::optional<std::string>()>& probe_renderer);

// --- the test position ------------------------------------------------------

// Read only under --allow-automation: "deny" refuses the page's position
// request, "fail" lets it fail, "<latitude>,<longitude>,<accuracy>" (degrees
// and metres) answers it with that fixed position; no position service is asked.
inline constexpr const char* kTestGeolocationVariable = "MIROVEL_TEST_GEOLOCATION";

struct TestGeolocation {
  enum class Mode { deny, fail, position } mode = Mode::deny;
  double latitude = 0, longitude = 0, accuracy = 0;
};

// nullopt for anything else (a latitude outside -90..90, a longitude outside
// -180..180, a negative accuracy, extra text).
std::optional<TestGeolocation> parse_test_geolocation(std::string_view value);

}  // namespace wvf
