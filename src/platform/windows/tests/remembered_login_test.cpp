// The remembered-login commands over the real known folder and the real
// CryptProtectData of this Windows (or wine) user.
#include <windows.h>
#include <dpapi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/commands.hpp"
#include "host/platform/windows.hpp"
#include "temp_folder.hpp"

namespace hp = host::platform;
namespace wi = host::platform::windows_impl;
using nlohmann::json;

namespace {

// The data folder of the tests: a temporary one, so that a run on a real
// Windows computer never touches the user's own remembered login.
class FolderIn final : public hp::KnownFolder {
 public:
  explicit FolderIn(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path app_data_folder() override { return path_; }

 private:
  std::filesystem::path path_;
};

// GoogleTest builds a new fixture for each test, so no saved login carries over from one to the
// next. The members depend on their order: folder is built from temp, file from folder, and
// platform takes folder. The folder is only named here, not created, which the test for a missing
// file relies on.
class RememberedLoginOnWindows : public ::testing::Test {
 protected:
  wintest::TempFolder temp;
  std::filesystem::path folder = temp.path() / u8"数据" / wi::kAppIdentifier;
  std::filesystem::path file = folder / "remembered-login.dat";
  hp::Platform platform{std::make_shared<FolderIn>(folder), std::make_shared<wi::DpapiDataProtection>(), nullptr,
                        nullptr};

  // Turns the outcome of a load into text, so that a load that unexpectedly succeeds shows up as a
  // mismatch with the expected message. Any exception other than CommandFailure passes through and
  // fails the test.
  std::string failure_of_load() {
    try {
      host::load_remembered_login_credentials(json::object(), platform);
    } catch (const host::CommandFailure& e) {
      return e.what();
    }
    return "(no failure)";
  }

  void write_file(const std::string& bytes) {
    // An ofstream does not create missing folders, and the fixture leaves this one uncreated.
    std::filesystem::create_directories(folder);
    // Opening truncates, so a second call in the same test replaces the earlier content.
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // A file as this user's data protection would hold it, around any text.
  void write_protected(const std::string& plain) {
    auto blob = wi::DpapiDataProtection().protect(
        std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
    // A failed ASSERT returns from this helper only; the calling test carries on, but is marked as
    // failed.
    ASSERT_TRUE(blob);
    write_file(std::string(blob->begin(), blob->end()));
  }
};

}  // namespace

TEST(WindowsKnownFolder, ResolvesTheLocalAppDataFolder) {
  const std::filesystem::path folder = wi::ShellKnownFolder().app_data_folder();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  // The application's own folder need not exist yet, so only its name is checked here and its
  // parent on disk below.
  EXPECT_EQ(folder.filename(), wi::kAppIdentifier);
  EXPECT_TRUE(std::filesystem::is_directory(folder.parent_path())) << folder;

  // The same folder the environment of this user names.
  wchar_t expected[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", expected, MAX_PATH), 0u);
  // Compares the folders themselves and not their spelling, so a difference in case or a short
  // name does not matter.
  EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), expected)) << folder;
}

TEST(WindowsDataProtection, RoundTripAndRefusals) {
  wi::DpapiDataProtection dpapi;
  std::vector<std::uint8_t> plain(256);
  // Holds every byte value once, zero and those above 0x7F included, so a text conversion or a
  // stop at zero would show.
  for (int i = 0; i < 256; ++i) plain[i] = static_cast<std::uint8_t>(i);
  auto blob = dpapi.protect(plain);
  ASSERT_TRUE(blob);
  EXPECT_NE(*blob, plain);
  auto back = dpapi.unprotect(*blob);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);

  // Input that cannot be unprotected gives an empty optional, not an exception.
  EXPECT_FALSE(dpapi.unprotect({}));
  const std::vector<std::uint8_t> noise{0x13, 0x37, 0x00, 0xFF, 0x42, 0x42, 0x42, 0x42};
  EXPECT_FALSE(dpapi.unprotect(noise));
  // Cut short: the blob no longer parses.
  EXPECT_FALSE(dpapi.unprotect(std::span(*blob).first(blob->size() / 2)));
}

TEST_F(RememberedLoginOnWindows, SaveThenLoadKeepsEveryText) {
  const std::pair<std::string, std::string> cases[] = {
      {"张三", "密码 \"引号\" \\ 反斜杠\n换行"},
      {"", ""},
      {"admin@example.com", "p@ss\tw0rd\r\n"},
  };
  // Each round overwrites the same file, so after the loop it holds the last pair; the checks
  // below look for that one. The empty pair must come back as two empty strings, not as the null
  // that stands for no saved login.
  for (const auto& [user, password] : cases) {
    EXPECT_TRUE(host::save_remembered_login_credentials({{"username", user}, {"password", password}}, platform)
                    .is_null());
    json loaded = host::load_remembered_login_credentials(json::object(), platform);
    EXPECT_EQ(loaded, json({{"username", user}, {"password", password}}));
  }
  // The file holds the protected blob and nothing of the plain text.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes.find("admin@example.com"), std::string::npos);
  auto plain = wi::DpapiDataProtection().unprotect(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(plain);
  // In the raw literal \t, \r and \n are backslash escapes of the JSON text, not control
  // characters. The comparison also fixes the order of the keys and the absence of spaces.
  EXPECT_EQ(std::string(plain->begin(), plain->end()),
            R"({"username":"admin@example.com","password":"p@ss\tw0rd\r\n"})");
}

TEST_F(RememberedLoginOnWindows, NoFileMeansNullAndClearCreatesNothing) {
  EXPECT_TRUE(host::load_remembered_login_credentials(json::object(), platform).is_null());
  EXPECT_TRUE(host::clear_remembered_login_credentials(json::object(), platform).is_null());
  // Neither loading nor clearing may create the data folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folder));

  host::save_remembered_login_credentials({{"username", "u"}, {"password", "p"}}, platform);
  EXPECT_TRUE(std::filesystem::exists(file));
  // Clearing answers null whether or not there was a file to remove.
  EXPECT_TRUE(host::clear_remembered_login_credentials(json::object(), platform).is_null());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(host::load_remembered_login_credentials(json::object(), platform).is_null());
}

TEST_F(RememberedLoginOnWindows, ReadsWhatTheRecordReaderAccepts) {
  // An array is accepted too: the first element is the user name, the second the password.
  write_protected(R"(["李四","第二个"])");
  EXPECT_EQ(host::load_remembered_login_credentials(json::object(), platform),
            json({{"username", "李四"}, {"password", "第二个"}}));
  // The order of the keys does not matter, and an unknown key is ignored.
  write_protected(R"({"password":"p","extra":[1,2],"username":"u"})");
  EXPECT_EQ(host::load_remembered_login_credentials(json::object(), platform),
            json({{"username", "u"}, {"password", "p"}}));
}

TEST_F(RememberedLoginOnWindows, RefusesBadFiles) {
  // All three decrypt properly and fail only as records: a missing password, a repeated user name,
  // and an object with neither key.
  for (const char* plain : {R"({"username":"u"})", R"({"username":"u","username":"v","password":"p"})", "{}"}) {
    write_protected(plain);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // detail after it open.
    EXPECT_EQ(failure_of_load().rfind("已保存的登录信息无效：", 0), 0u) << plain;
  }
  // An empty file is a failed decryption, unlike a missing file, which loads as null.
  write_file("");
  EXPECT_EQ(failure_of_load(), "Windows 凭据解密失败");
  // The length of 32 takes in the literal's terminating zero: 31 characters and that one.
  write_file(std::string("\x01\x02\x03 not a protected blob at all", 32));
  EXPECT_EQ(failure_of_load(), "Windows 凭据解密失败");
}
