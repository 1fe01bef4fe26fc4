/*
 * Steers HOME and the XDG variables and compares the paths that the Linux services derive from
 * them for the data folder and the key file. The overrides are scoped locals undone in reverse
 * order, so an inner block can change XDG_DATA_HOME while the outer HOME stays fixed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "host/platform/linux.hpp"

namespace host::platform {
namespace {

// Sets or unsets an environment variable for one test, restoring it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before the change, because setenv and unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was not set at all, so the destructor unsets it instead of leaving an
  // empty value.
  std::optional<std::string> old_;
};

TEST(XdgKnownFolder, FollowsXdgDataHome) {
  ScopedEnv home("HOME", "/home/tester");
  linux_impl::XdgKnownFolder folder;
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(folder.app_data_folder(), "/data/xdg/com.mirovel.enterprise.desktop.v2");
  }
  {
    // The XDG rules accept absolute paths only, so a relative one falls back to HOME just as an
    // unset one does.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(folder.app_data_folder(), "/home/tester/.local/share/com.mirovel.enterprise.desktop.v2");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(folder.app_data_folder(), "/home/tester/.local/share/com.mirovel.enterprise.desktop.v2");
  }
}

TEST(XdgKnownFolder, WithoutHomeUsesThePasswordDatabase) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  const auto folder = linux_impl::XdgKnownFolder().app_data_folder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_EQ(folder.filename(), "com.mirovel.enterprise.desktop.v2");
}

TEST(ConfigHome, KeyFileLivesApartFromTheDataFolder) {
  ScopedEnv home("HOME", "/home/tester");
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(linux_impl::SodiumDataProtection::default_key_file(),
            "/home/tester/.config/com.mirovel.enterprise.desktop.v2/data-protection.key");
}

}  // namespace
}  // namespace host::platform
