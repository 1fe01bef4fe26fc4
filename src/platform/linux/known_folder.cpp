/*
 * Finds the per-user data and configuration folders. An absolute path in the environment wins;
 * otherwise a fixed subfolder of the home folder is used, with the password database behind HOME.
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "host/platform/linux.hpp"

namespace host::platform::linux_impl {
namespace {

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  // HOME unset or relative: fall back to the password database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when there is no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // The strings of entry point into buffer, so the result must be copied into a path before buffer
  // goes away.
  int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (rc != 0) throw SystemError(std::system_category().message(rc));
  if (!found || !found->pw_dir || found->pw_dir[0] != '/')
    throw SystemError("no home folder is known for the current user");
  return found->pw_dir;
}

// XDG base directories: a relative value is invalid and ignored.
std::filesystem::path xdg_folder(const char* variable, const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  // Home is looked up only here, so an absolute XDG value works even without one. With
  // HOME=/home/u and no XDG_CONFIG_HOME the result is /home/u/.config.
  return home_folder() / fallback_under_home;
}

}  // namespace

std::filesystem::path user_data_home() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path user_config_home() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path XdgKnownFolder::app_data_folder() { return user_data_home() / kAppIdentifier; }

}  // namespace host::platform::linux_impl
