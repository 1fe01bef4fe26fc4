/*
 * Exercises saving, loading and clearing the remembered login record, then the lookup and calling
 * of host commands by name. The fixture gives the platform a temporary data folder and a test form
 * of data protection. Saving checks the arguments, creates the folder and writes a protected
 * record; loading removes the protection and parses the text. These stages have their own
 * messages, and the tests break one at a time to see the matching one. Some tests store protected
 * text directly, which brings the parser records that a save would not produce.
 */
#include <gtest/gtest.h>

#include "host/commands.hpp"
#include "test_support.hpp"

namespace host {
namespace {

using nlohmann::json;
using testing::bytes_of;

class LoginCommands : public ::testing::Test {
 protected:
  LoginCommands() {
    // Neither level exists at the start, so a save has to create both, and a load or clear that
    // created anything would be noticed.
    folder = temp.path() / "not-yet" / "com.mirovel.enterprise.desktop.v2";
    protection = std::make_shared<testing::ReversingProtection>();
    platform.known_folder = std::make_shared<testing::FolderAt>(folder);
    platform.data_protection = protection;
  }
  std::filesystem::path file() const { return folder / "remembered-login.dat"; }
  json load() { return load_remembered_login_credentials(json::object(), platform); }
  json save(const std::string& user, const std::string& pass) {
    return save_remembered_login_credentials({{"username", user}, {"password", pass}}, platform);
  }
  json clear() { return clear_remembered_login_credentials(json::object(), platform); }
  // Stores the given text as a properly protected file, so that a load gets past decryption and
  // the outcome depends on the record parser.
  void store_plain(std::string_view plain) {
    std::filesystem::create_directories(folder);
    testing::write_file(file(), *protection->protect(bytes_of(plain)));
  }
  std::string load_failure() {
    try {
      load();
    } catch (const CommandFailure& e) {
      return e.what();
    }
    return "(no failure)";
  }

  testing::TempFolder temp;
  std::filesystem::path folder;
  std::shared_ptr<testing::ReversingProtection> protection;
  platform::Platform platform;
};

TEST_F(LoginCommands, SaveCreatesTheFolderAndLoadsTheSameTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"admin", "secret"}, {"", ""}, {"名字\"引号\"", "back\\slash\r\nline\tbreak"}, {"张三", "密码　123"}};
  // Each round overwrites the record of the one before. The empty pair shows that empty texts are
  // stored and not treated as missing.
  for (const auto& [user, pass] : cases) {
    EXPECT_EQ(save(user, pass), nullptr);
    EXPECT_EQ(load(), (json{{"username", user}, {"password", pass}}));
  }
  // The stored plain text is the compact record.
  save("张三", "p");
  auto plain = protection->unprotect(testing::read_file(file()));
  ASSERT_TRUE(plain);
  // The exact text fixes the key order too: nlohmann::json sorts its keys by default, which would
  // put password first.
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "{\"username\":\"张三\",\"password\":\"p\"}");
  // Only the record's file is left in the folder (no temporary file).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(LoginCommands, NoFileLoadsAndClearsAsNullCreatingNothing) {
  EXPECT_EQ(load(), nullptr);
  EXPECT_EQ(clear(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "not-yet"));
}

TEST_F(LoginCommands, SaveClearLoad) {
  save("u", "p");
  EXPECT_EQ(clear(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(load(), nullptr);
}

TEST_F(LoginCommands, AcceptedStoredForms) {
  // The array form is positional, user name first. The object form takes its keys in any order and
  // ignores unknown ones such as remember.
  store_plain(R"(["用户","口令"])");
  EXPECT_EQ(load(), (json{{"username", "用户"}, {"password", "口令"}}));
  store_plain(R"({"password":"p","remember":true,"username":"u"})");
  EXPECT_EQ(load(), (json{{"username", "u"}, {"password", "p"}}));
}

TEST_F(LoginCommands, InvalidStoredRecords) {
  // In turn: a missing field, a repeated key, no fields, a short array, a null, and text after a
  // complete record.
  for (const char* plain : {R"({"username":"u"})", R"({"username":"u","password":"p","password":"q"})", "{}",
                            R"(["u"])", "null", "{\"username\":\"u\",\"password\":\"p\"} x"}) {
    store_plain(plain);
    const std::string message = load_failure();
    EXPECT_EQ(message.rfind("已保存的登录信息无效：", 0), 0u) << plain << ": " << message;
    EXPECT_GT(message.size(), std::string("已保存的登录信息无效：").size()) << plain;
  }
}

TEST_F(LoginCommands, UnopenableFilesFailDecryption) {
  std::filesystem::create_directories(folder);
  // An empty file and bytes that were never protected must both end in the decryption message, not
  // in the one for an invalid record.
  for (const std::vector<std::uint8_t>& blob : {std::vector<std::uint8_t>{}, bytes_of("random bytes")}) {
    testing::write_file(file(), blob);
    EXPECT_EQ(load_failure(), "Windows 凭据解密失败");
  }
}

TEST_F(LoginCommands, SystemFailuresNameTheirStep) {
  // The file is a folder: it exists but cannot be read, nor deleted when it is not empty.
  std::filesystem::create_directories(file() / "inside");
  EXPECT_EQ(load_failure().rfind("无法读取已保存的登录信息：", 0), 0u);
  try {
    clear();
    ADD_FAILURE();
  } catch (const CommandFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("无法清除已保存的登录信息：", 0), 0u) << e.what();
  }
  try {
    save("u", "p");
    ADD_FAILURE();
  } catch (const CommandFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("无法保存登录信息：", 0), 0u) << e.what();
  }
  std::filesystem::remove_all(file());

  // The folder's place is taken by a file.
  std::filesystem::remove_all(folder);
  // The parent folder is still there, so this file can be written; creating the data folder then
  // fails because its name belongs to a file.
  testing::write_file(folder, bytes_of("x"));
  try {
    save("u", "p");
    ADD_FAILURE();
  } catch (const CommandFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("无法创建凭据存储目录：", 0), 0u) << e.what();
  }
}

TEST_F(LoginCommands, UnresolvableFolder) {
  platform.known_folder = std::make_shared<testing::FolderAt>(std::filesystem::path());
  // The unary plus turns each lambda into a plain function pointer, which gives the three one
  // common type for the list.
  for (auto run : {+[](platform::Platform& p) { load_remembered_login_credentials({}, p); },
                   +[](platform::Platform& p) { clear_remembered_login_credentials({}, p); },
                   +[](platform::Platform& p) {
                     // Valid arguments keep an argument error from hiding the folder error.
                     save_remembered_login_credentials({{"username", "u"}, {"password", "p"}}, p);
                   }}) {
    try {
      run(platform);
      ADD_FAILURE();
    } catch (const CommandFailure& e) {
      EXPECT_STREQ(e.what(), "无法获取凭据存储路径：no data folder");
    }
  }
}

TEST_F(LoginCommands, ArgumentErrorsComeBeforeTheFileIsTouched) {
  save("kept", "kept");
  for (const json& args : {json{{"password", "p"}}, json{{"username", "u"}}, json{{"username", nullptr}, {"password", "p"}},
                           json{{"username", "u"}, {"password", 1}}, json{{"username", "u\xED\xA0\xBD"}, {"password", "p"}}}) {
    try {
      save_remembered_login_credentials(args, platform);
      ADD_FAILURE() << args.dump();
    } catch (const ArgumentError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("命令 save_remembered_login_credentials 的参数 ", 0), 0u) << e.what();
    }
  }
  // The record saved at the start is still readable, so the refused saves left it alone.
  EXPECT_EQ(load(), (json{{"username", "kept"}, {"password", "kept"}}));
  try {
    save_remembered_login_credentials({{"username", "u"}, {"password", "\xED\xB0\x80"}}, platform);
    ADD_FAILURE();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "命令 save_remembered_login_credentials 的参数 password 无效：不是有效的 Unicode 文本");
  }
  try {
    save_remembered_login_credentials({{"password", "p"}}, platform);
  } catch (const ArgumentError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("命令 save_remembered_login_credentials 的参数 username 无效：", 0), 0u);
  }
}

TEST(Dispatch, MatchesNamesExactly) {
  ASSERT_TRUE(find_host_command("save_export_file"));
  EXPECT_EQ(find_host_command("save_export_file")->name, "save_export_file");
  ASSERT_TRUE(find_host_command("print_yida_yd583_receipt"));
  EXPECT_EQ(find_host_command("print_yida_yd583_receipt")->name, "print_yida_yd583_receipt");
  // Lookup is exact: a different case, a trailing space or a cut-off name finds no command.
  EXPECT_FALSE(find_host_command("Save_export_file"));
  EXPECT_FALSE(find_host_command("save_export_file "));
  EXPECT_FALSE(find_host_command("app_versio"));
  EXPECT_EQ(app_version(), "2.0.0");
  EXPECT_EQ(find_host_command("save_export_file")->runs_on, RunsOn::worker_pool);
  EXPECT_EQ(find_host_command("print_yida_yd583_receipt")->runs_on, RunsOn::main_thread);
}

TEST(Dispatch, RepliesCarryTheAnswerOrTheText) {
  // No services are set. app_version needs none, and the print call fails on its missing receipt
  // before it could use a printer.
  platform::Platform none;
  const auto version = call_host_command(*find_host_command("app_version"), json::object(), none);
  EXPECT_TRUE(version.ok);
  EXPECT_EQ(version.value, "2.0.0");
  // The failure comes back as a reply with ok false and the text in error; it does not leave
  // call_host_command as an exception.
  const auto missing = call_host_command(*find_host_command("print_yida_yd583_receipt"), json::object(), none);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error.rfind("命令 print_yida_yd583_receipt 的参数 receipt 无效：", 0), 0u);
}

}  // namespace
}  // namespace host
