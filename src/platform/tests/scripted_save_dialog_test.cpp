/*
 * Exercises the save dialog that takes its answers from a text file, and the factory's choice
 * between it and the GTK one. Each ask uses up one script line and appends a JSON record of the
 * request to a second file, which the test reads back afterwards.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "host/platform/factory.hpp"
#include "host/platform/linux.hpp"
#include "host/platform/scripted_save_dialog.hpp"

namespace host::platform {
namespace {

TEST(ScriptedSaveDialog, AnswersLineByLineAndRecordsWhatWasShown) {
  testing::TempFolder temp;
  const auto script = temp.path() / "answers.txt";
  // Three lines: a path, a lone carriage return and another path. The second must count as empty,
  // so a script with Windows line ends can cancel too.
  testing::write_text(script, "/tmp/a.csv\n\r\n/tmp/导出.xlsx\n");
  ScriptedSaveDialog dialog(script);
  const SaveDialogRequest request{"保存导出文件", "订单.csv", "CSV 文件", "csv"};
  auto first = dialog.ask(request);
  EXPECT_EQ(first.kind, SaveDialogAnswer::Kind::chosen);
  EXPECT_EQ(first.path, "/tmp/a.csv");
  EXPECT_EQ(dialog.ask(request).kind, SaveDialogAnswer::Kind::cancelled);  // empty line
  EXPECT_EQ(dialog.ask({"保存导出文件", "b.xlsx", "Excel 工作簿", "xlsx"}).path, "/tmp/导出.xlsx");
  EXPECT_EQ(dialog.ask(request).kind, SaveDialogAnswer::Kind::cancelled);  // used up

  std::ifstream shown(ScriptedSaveDialog::shown_file_for(script));
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(shown, line);) lines.push_back(nlohmann::json::parse(line));
  // Cancelled asks are recorded as well, including the one after the script ran out: four asks,
  // four lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (nlohmann::json{{"title", "保存导出文件"}, {"suggested_name", "订单.csv"},
                                      {"filter_label", "CSV 文件"}, {"filter_pattern", "*.csv"}}));
  EXPECT_EQ(lines[2]["filter_pattern"], "*.xlsx");
}

TEST(ScriptedSaveDialog, MissingScriptFailsTheDialog) {
  testing::TempFolder temp;
  // Construction must succeed with a missing script; the error is expected only from ask.
  ScriptedSaveDialog dialog(temp.path() / "none.txt");
  EXPECT_THROW(dialog.ask({"t", "a.csv", "CSV 文件", "csv"}), SystemError);
}

TEST(PlatformFactory, TestHooksOnlyWithAutomation) {
  testing::TempFolder temp;
  testing::UsbFixture fx(temp.path());
  fx.add(0, "1-2", "09c5", "583e", "SN");
  const auto script = temp.path() / "answers.txt";
  testing::write_text(script, "/tmp/x.csv\n");
  ::setenv("MIROVEL_USB_SYSFS_ROOT", fx.sys().c_str(), 1);
  ::setenv("MIROVEL_USB_DEV_ROOT", fx.dev().c_str(), 1);
  ::setenv("MIROVEL_TEST_SAVE_DIALOG", script.c_str(), 1);

  // The variables stay set for both calls to make_platform, so the flag alone decides whether they
  // count.
  Platform automated = make_platform(true);
  ASSERT_EQ(automated.usb_printer->enumerate().size(), 1u);
  EXPECT_EQ(automated.usb_printer->enumerate()[0].device_path, (fx.dev() / "usb/lp0").string());
  EXPECT_NE(dynamic_cast<ScriptedSaveDialog*>(automated.save_dialog.get()), nullptr);

  Platform real = make_platform(false);
  EXPECT_NE(dynamic_cast<linux_impl::GtkSaveDialog*>(real.save_dialog.get()), nullptr);
  // A machine without a printer leaves nothing to compare here. The fixture's lp0 would fail the
  // prefix test, as its path begins with the temporary folder.
  for (const auto& found : real.usb_printer->enumerate())
    EXPECT_EQ(found.device_path.rfind("/dev/", 0), 0u);  // the real /sys and /dev

  ::unsetenv("MIROVEL_USB_SYSFS_ROOT");
  ::unsetenv("MIROVEL_USB_DEV_ROOT");
  ::unsetenv("MIROVEL_TEST_SAVE_DIALOG");
}

}  // namespace
}  // namespace host::platform
