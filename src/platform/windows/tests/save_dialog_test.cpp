#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "host/commands.hpp"
#include "host/platform/windows.hpp"
#include "temp_folder.hpp"

namespace hp = host::platform;
namespace wi = host::platform::windows_impl;
using nlohmann::json;

using wintest::read_file;

namespace {

// Answers like a user who typed a location, and records what was asked.
class TypedAnswer final : public hp::SaveDialog {
 public:
  explicit TypedAnswer(std::filesystem::path p) : path_(std::move(p)) {}
  hp::SaveDialogAnswer ask(const hp::SaveDialogRequest& request) override {
    asked = request;
    return {hp::SaveDialogAnswer::Kind::chosen, path_};
  }
  hp::SaveDialogRequest asked;

 private:
  std::filesystem::path path_;
};

// True when no window can be made at all (wine without a display).
bool headless() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!probe) return true;
  DestroyWindow(probe);
  return false;
}

// Presses a button of the export dialog once it is on screen, from a thread
// of its own, as a user would.
std::thread press_when_shown(WPARAM button) {
  return std::thread([button] {
    for (int i = 0; i < 200; ++i) {
      HWND found = nullptr;
      EnumWindows(
          [](HWND window, LPARAM out) -> BOOL {
            wchar_t title[32] = {};
            GetWindowTextW(window, title, 32);
            if (IsWindowVisible(window) && std::wstring(title) == L"保存导出文件") {
              *reinterpret_cast<HWND*>(out) = window;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&found));
      if (found) {
        Sleep(200);  // let the dialog finish laying itself out
        PostMessageW(found, WM_COMMAND, button, 0);
        return;
      }
      Sleep(50);
    }
  });
}

}  // namespace

// Without a display the common item dialog cannot be created: the failure
// must come back to the waiting worker as a SystemError, with the dialog's
// thread gone, rather than hang or crash. On a desktop this would show a real
// dialog and wait for a person, so it runs only where no window can be made.
TEST(WindowsSaveDialog, HeadlessFailureReachesTheWaitingWorker) {
  if (!headless()) GTEST_SKIP() << "a desktop is present: the dialog would wait for a person";
  wi::ComSaveDialog dialog;
  const hp::SaveDialogRequest request{"保存导出文件", "订单列表.csv", "CSV 文件", "csv"};
  for (int i = 0; i < 2; ++i) {  // a second call after a failure works the same way
    try {
      dialog.ask(request);
      ADD_FAILURE() << "the dialog answered without a display";
    } catch (const hp::SystemError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }

  hp::Platform platform{nullptr, nullptr, nullptr, std::make_shared<wi::ComSaveDialog>()};
  try {
    host::save_export_file({{"fileName", "a.csv"}, {"contentBase64", "YQ=="}}, platform);
    ADD_FAILURE() << "no failure";
  } catch (const host::CommandFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("无法打开保存对话框：", 0), 0u) << e.what();
  }
}

// Where a desktop is present (Windows itself, or wine with an X server) the
// dialog is shown and answered by a helper thread: cancel, then save under the
// suggested name in the folder the system chose.
TEST(WindowsSaveDialog, AnswersWhenSavedOrCancelled) {
  if (headless()) GTEST_SKIP() << "no desktop: the dialog cannot be shown";
  wi::ComSaveDialog dialog;
  const hp::SaveDialogRequest request{"保存导出文件", "订单列表 2026.csv", "CSV 文件", "csv"};

  std::thread cancel = press_when_shown(IDCANCEL);
  EXPECT_EQ(dialog.ask(request).kind, hp::SaveDialogAnswer::Kind::cancelled);
  cancel.join();

  std::thread save = press_when_shown(IDOK);
  const hp::SaveDialogAnswer answer = dialog.ask(request);
  save.join();
  ASSERT_EQ(answer.kind, hp::SaveDialogAnswer::Kind::chosen);
  EXPECT_TRUE(answer.path.is_absolute()) << answer.path;
  EXPECT_EQ(answer.path.filename(), std::filesystem::path(u8"订单列表 2026.csv"));
}

TEST(WindowsExportFile, WritesTheBytesUnderAWindowsPath) {
  wintest::TempFolder temp;
  struct Case {
    std::filesystem::path typed, written;
  };
  const Case cases[] = {
      {temp.path() / u8"客户 名单.txt", temp.path() / u8"客户 名单.csv"},
      {temp.path() / u8"客户名单", temp.path() / u8"客户名单.csv"},
      {temp.path() / u8"Mixed.Csv", temp.path() / u8"Mixed.Csv"},
  };
  // A UTF-8 byte-order mark, a CR LF and a Chinese cell, base64 as the front end sends them.
  const std::string content = "\xEF\xBB\xBF\xE5\xA7\x93\xE5\x90\x8D\r\n";
  const std::string base64 = "77u/5aeT5ZCNDQo=";
  for (const auto& c : cases) {
    auto dialog = std::make_shared<TypedAnswer>(c.typed);
    hp::Platform platform{nullptr, nullptr, nullptr, dialog};
    EXPECT_EQ(host::save_export_file({{"fileName", "D:\\导出/客户名单.CSV"}, {"contentBase64", base64}}, platform),
              json(true));
    EXPECT_EQ(dialog->asked.suggested_name, "客户名单.csv");
    EXPECT_EQ(dialog->asked.filter_label, "CSV 文件");
    EXPECT_EQ(read_file(c.written), content) << c.written;
  }
}
