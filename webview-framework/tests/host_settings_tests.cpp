// The web view's private data folder (real folders under a temporary one) and
// the hardware acceleration choice (renderer strings, render nodes, setting).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "gl_probe.hpp"
#include "wvf/host_settings.hpp"

namespace {

namespace fs = std::filesystem;
using wvf::AccelerationPolicy;
using wvf::AccelerationSetting;

// Gives each test a new folder of its own and removes it with its contents at the end of the
// scope. mkdtemp makes the folder with mode 0700, which the first test below counts on.
class Temp {
 public:
  Temp() {
    std::string pattern = (fs::temp_directory_path() / "wvf-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a buffer it may write to, hence
    // data() on a string that is not const.
    path_ = ::mkdtemp(pattern.data());
  }
  ~Temp() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // Drops the file type bits and keeps the permission, set-id and sticky bits, so results compare
  // directly with values such as 0700.
  return st.st_mode & 07777;
}

TEST(PrivateFolder, MadeWithItsMissingAncestorsForTheUserAlone) {
  Temp temp;
  // With mask 022 a plain mkdir would give 0755, so 0700 can only come from the function itself.
  // The mask belongs to the whole process and is put back after the call.
  const mode_t old_mask = ::umask(022);
  const fs::path folder = temp.path() / "data" / "com.example.app";
  EXPECT_EQ(wvf::ensure_private_folder(folder), std::nullopt);
  ::umask(old_mask);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder.parent_path()), 0700u);
  EXPECT_EQ(mode_of(temp.path()), 0700u);  // an existing ancestor is left as it was
}

TEST(PrivateFolder, AnExistingLooseFolderIsTightened) {
  for (mode_t mode : {0755, 0750, 0777, 0701, 0700, 0500}) {
    // The trace prints the mode in decimal, so 0755 shows up as 493.
    SCOPED_TRACE(mode);
    Temp temp;
    const fs::path folder = temp.path() / "app";
    fs::create_directory(folder);
    // Written before the mode changes, because under 0500 an ordinary user could no longer add a
    // file. The chmod back to 0700 at the end of the loop lets Temp delete the folder for the same
    // reason.
    std::ofstream(folder / "cookies.sqlite") << "x";
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    EXPECT_EQ(wvf::ensure_private_folder(folder), std::nullopt);
    // Any bit for group or others leads to exactly 0700: 0701 & 077 is 01, so it is tightened.
    // 0500 & 077 is 0, so that folder keeps its mode and does not gain write permission.
    EXPECT_EQ(mode_of(folder), (mode & 077) ? 0700u : mode);
    EXPECT_TRUE(fs::exists(folder / "cookies.sqlite"));  // its content stays
    ::chmod(folder.c_str(), 0700);
  }
}

TEST(PrivateFolder, FollowsALinkTheUserMadeAndRefusesAFileInTheWay) {
  Temp temp;
  fs::create_directory(temp.path() / "elsewhere");
  ::chmod((temp.path() / "elsewhere").c_str(), 0755);
  fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "app");
  EXPECT_EQ(wvf::ensure_private_folder(temp.path() / "app"), std::nullopt);
  // The mode changes on the folder the link points to.
  EXPECT_EQ(mode_of(temp.path() / "elsewhere"), 0700u);

  std::ofstream(temp.path() / "file") << "x";
  // Two ways to be blocked: the path itself is a file, or one of its ancestors is. Both errors
  // must contain the path, so the user can find the obstacle.
  for (const fs::path& bad : {temp.path() / "file", temp.path() / "file" / "app"}) {
    auto error = wvf::ensure_private_folder(bad);
    ASSERT_TRUE(error.has_value()) << bad;
    EXPECT_NE(error->find(temp.path().string()), std::string::npos) << *error;
  }
}

TEST(PrivateFolder, AFolderOfAnotherUserIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  Temp temp;
  const fs::path folder = temp.path() / "app";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  // Another owner is no error: the call reports success and the mode stays 0755.
  EXPECT_EQ(wvf::ensure_private_folder(folder), std::nullopt);
  EXPECT_EQ(mode_of(folder), 0755u);
}

TEST(Acceleration, ReadsTheSetting) {
  // The match is exact, so a capital letter or a trailing space makes the text unknown. Empty text
  // is not unknown but means automatic.
  const std::pair<const char*, std::optional<AccelerationSetting>> cases[] = {
      {"", AccelerationSetting::automatic},    {"auto", AccelerationSetting::automatic},
      {"never", AccelerationSetting::never},   {"always", AccelerationSetting::always},
      {"Never", std::nullopt},                 {"on", std::nullopt},
      {"never ", std::nullopt},                {"0", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(wvf::parse_acceleration_setting(text), want) << '"' << text << '"';
}

TEST(Acceleration, KnowsSoftwareRenderers) {
  // The software name may stand anywhere in the string: zink reports a Vulkan device, but the
  // llvmpipe inside the brackets decides. An empty renderer does not count as software.
  const std::pair<const char*, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},  // Mesa's classic swrast
      {"swrast", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},  // LLVM alone is no sign
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (ANGLE (Intel, Mesa Intel(R) Xe Graphics (TGL GT2), OpenGL 4.6))", false},
      {"", false},
  };
  for (const auto& [renderer, software] : cases) EXPECT_EQ(wvf::is_software_renderer(renderer), software) << renderer;
}

TEST(Acceleration, FindsRenderNodes) {
  Temp temp;
  // A missing folder gives false, not an exception.
  EXPECT_FALSE(wvf::has_render_node(temp.path() / "missing"));
  EXPECT_FALSE(wvf::has_render_node(temp.path()));
  std::ofstream(temp.path() / "card0") << "";  // a display controller alone renders nothing
  EXPECT_FALSE(wvf::has_render_node(temp.path()));
  // An empty ordinary file is enough, so the name decides and not the kind of file.
  std::ofstream(temp.path() / "renderD128") << "";
  EXPECT_TRUE(wvf::has_render_node(temp.path()));
}

// The setting comes first, then the render node, and only then the renderer. The first row offers
// a hardware renderer and still ends in never, because without a render node nobody asks. A probe
// that finds no name leaves acceleration on.
TEST(Acceleration, ChoosesThePolicy) {
  struct Case {
    AccelerationSetting setting;
    bool render_node;
    std::optional<std::string> renderer;
    AccelerationPolicy want;
    bool probed;
  };
  const Case cases[] = {
      {AccelerationSetting::automatic, false, "Mesa Intel(R) UHD Graphics 620", AccelerationPolicy::never, false},
      {AccelerationSetting::automatic, true, "llvmpipe (LLVM 15.0.6, 256 bits)", AccelerationPolicy::never, true},
      {AccelerationSetting::automatic, true, "Mesa Intel(R) UHD Graphics 620", AccelerationPolicy::always, true},
      {AccelerationSetting::automatic, true, std::nullopt, AccelerationPolicy::always, true},
      {AccelerationSetting::never, true, "Mesa Intel(R) UHD Graphics 620", AccelerationPolicy::never, false},
      {AccelerationSetting::always, false, "llvmpipe", AccelerationPolicy::always, false},
  };
  for (const auto& c : cases) {
    bool probed = false;
    // The probe is passed as a function, so the flag shows whether it ran at all.
    auto choice = wvf::choose_acceleration(c.setting, c.render_node, [&] {
      probed = true;
      return c.renderer;
    });
    SCOPED_TRACE(choice.reason);
    EXPECT_EQ(choice.policy, c.want);
    EXPECT_EQ(probed, c.probed);  // the probe loads a GL driver: only when it decides
    EXPECT_FALSE(choice.reason.empty());
    // When a probed name exists, the reason must quote it.
    if (c.probed && c.renderer) EXPECT_NE(choice.reason.find(*c.renderer), std::string::npos);
  }
}

// The limits are inclusive: latitude 90 and longitude -180 pass, 90.1 and -180.5 do not, and
// accuracy may be 0 but not negative. The number format is narrow: 1e1 would be a valid latitude
// of 10, yet exponents, a plus sign and spaces are refused.
TEST(TestGeolocation, ReadsTheThreeModesAndRefusesTheRest) {
  using Mode = wvf::TestGeolocation::Mode;
  struct Case {
    const char* value;
    std::optional<Mode> mode;
    // Rows without a position keep these zeros, so deny and fail must leave the coordinates at 0.
    double latitude = 0, longitude = 0, accuracy = 0;
  } cases[] = {
      {"deny", Mode::deny},
      {"fail", Mode::fail},
      {"39.908692,116.459652,25", Mode::position, 39.908692, 116.459652, 25},
      {"-33.8688,151.2093,0", Mode::position, -33.8688, 151.2093, 0},
      {"90,-180,4999.5", Mode::position, 90, -180, 4999.5},
      {"0,0,1", Mode::position, 0, 0, 1},
      {"", std::nullopt},
      {"Deny", std::nullopt},
      {"allow", std::nullopt},
      {"fail ", std::nullopt},
      {"39.9,116.4", std::nullopt},
      {"39.9,116.4,25,1", std::nullopt},
      {"39.9,116.4,", std::nullopt},
      {"39.9, 116.4, 25", std::nullopt},
      {"39,9;116,4;25", std::nullopt},
      {"+39.9,116.4,25", std::nullopt},
      {"1e1,116.4,25", std::nullopt},
      {"nan,116.4,25", std::nullopt},
      {"inf,116.4,25", std::nullopt},
      {"90.1,116.4,25", std::nullopt},
      {"39.9,-180.5,25", std::nullopt},
      {"39.9,116.4,-1", std::nullopt},
      {"39.9,116.4,25m", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto got = wvf::parse_test_geolocation(c.value);
    // Has to stop the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(got.has_value(), c.mode.has_value());
    if (!got) continue;
    EXPECT_EQ(got->mode, *c.mode);
    EXPECT_DOUBLE_EQ(got->latitude, c.latitude);
    EXPECT_DOUBLE_EQ(got->longitude, c.longitude);
    EXPECT_DOUBLE_EQ(got->accuracy, c.accuracy);
  }
}

// The probe on this machine's own EGL, forced onto Mesa's software path: it
// must name a renderer that the choice then recognises.
TEST(Acceleration, ProbesTheRendererThroughEgl) {
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // The variable is set only around this call, so later tests in the process do not inherit the
  // software path.
  auto renderer = wvf::probe_gl_renderer();
  ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
  if (!renderer) GTEST_SKIP() << "no EGL implementation that can make a context here";
  EXPECT_TRUE(wvf::is_software_renderer(*renderer)) << *renderer;
}

}  // namespace
