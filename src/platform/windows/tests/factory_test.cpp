/*
 * Checks which services make_platform hands out and then uses them. With false it expects the
 * Windows classes although the script variable is already set; with true it expects the scripted
 * dialog, and an export runs through it to a file on disk. The variable and both temporary folders
 * last until the test ends.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/commands.hpp"
#include "host/platform/factory.hpp"
#include "host/platform/scripted_save_dialog.hpp"
#include "host/platform/windows.hpp"
#include "temp_folder.hpp"

namespace hp = host::platform;
namespace wi = host::platform::windows_impl;

namespace {

// Sets a variable of this process for the life of the object.
class Variable {
 public:
  // Only the pointer is kept, so the name must outlive the object; a literal does.
  Variable(const wchar_t* name, const std::wstring& value) : name_(name) { _wputenv_s(name, value.c_str()); }
  // An empty value removes the variable from the environment.
  ~Variable() { _wputenv_s(name_, L""); }

 private:
  const wchar_t* name_;
};

}  // namespace

TEST(WindowsFactory, RealServicesUnlessAutomationIsAllowed) {
  wintest::TempFolder temp;
  const auto answers = temp.path() / u8"脚本" / "answers.txt";
  std::filesystem::create_directories(answers.parent_path());
  Variable script(L"MIROVEL_TEST_SAVE_DIALOG", answers.wstring());

  hp::Platform real = hp::make_platform(false);
  EXPECT_NE(dynamic_cast<wi::ShellKnownFolder*>(real.known_folder.get()), nullptr);
  EXPECT_NE(dynamic_cast<wi::DpapiDataProtection*>(real.data_protection.get()), nullptr);
  EXPECT_NE(dynamic_cast<wi::SetupApiUsbPrinterPort*>(real.usb_printer.get()), nullptr);
  EXPECT_NE(dynamic_cast<wi::ComSaveDialog*>(real.save_dialog.get()), nullptr);

  // With automation the scripted dialog answers, found through a folder
  // name outside the ANSI code page's reach.
  wintest::TempFolder out(u8"factory");
  const auto target = out.path() / "list.csv";
  // The stream is a temporary, closed at the end of this statement, so the answer is on disk
  // before the dialog is asked.
  std::ofstream(answers, std::ios::binary) << target.string() << "\r\n";
  hp::Platform automated = hp::make_platform(true);
  ASSERT_NE(dynamic_cast<hp::ScriptedSaveDialog*>(automated.save_dialog.get()), nullptr);
  EXPECT_EQ(host::save_export_file({{"fileName", "list.csv"}, {"contentBase64", "YWI="}}, automated),
            nlohmann::json(true));
  std::ifstream in(target, std::ios::binary);
  // YWI= is base64 for the two bytes "ab".
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab");
  EXPECT_TRUE(std::filesystem::exists(hp::ScriptedSaveDialog::shown_file_for(answers)));
}
