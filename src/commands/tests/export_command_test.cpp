/*
 * Runs the export command end to end: arguments go in as JSON, a scripted save dialog supplies the
 * path, and the result is read back from a real temporary folder. The fixture hands the dialog to
 * the platform object, so a test sets the answer first, runs the command, then inspects the
 * recorded requests and the files on disk. True means written and false means cancelled, while
 * errors arrive as exceptions whose text is compared. Bad content and bad names must be refused
 * before a dialog opens.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "host/commands.hpp"
#include "test_support.hpp"

namespace host {
namespace {

using nlohmann::json;
using testing::bytes_of;

// Answers each dialog with a path in the folder (or cancel), recording requests.
class AnsweringDialog final : public platform::SaveDialog {
 public:
  // Must be set before the command reaches the dialog: calling an empty std::function throws
  // std::bad_function_call.
  std::function<platform::SaveDialogAnswer(const platform::SaveDialogRequest&)> answer;
  std::vector<platform::SaveDialogRequest> shown;
  std::mutex mutex;
  platform::SaveDialogAnswer ask(const platform::SaveDialogRequest& request) override {
    {
      std::lock_guard lock(mutex);
      shown.push_back(request);
    }
    // Called after the lock is released. The concurrency test blocks in this callback until a
    // second request arrives, which could not be recorded while the mutex was held.
    return answer(request);
  }
};

platform::SaveDialogAnswer choose(std::filesystem::path p) {
  return {platform::SaveDialogAnswer::Kind::chosen, std::move(p)};
}

class ExportCommand : public ::testing::Test {
 protected:
  ExportCommand() {
    dialog = std::make_shared<AnsweringDialog>();
    platform.save_dialog = dialog;
  }
  json save(const std::string& name, const std::string& base64) {
    return save_export_file({{"fileName", name}, {"contentBase64", base64}}, platform);
  }
  std::string failure(const json& args) {
    try {
      save_export_file(args, platform);
    } catch (const CommandFailure& e) {
      return e.what();
    }
    return "(no failure)";
  }
  void answer_with(std::filesystem::path p) {
    dialog->answer = [p](const platform::SaveDialogRequest&) { return choose(p); };
  }

  testing::TempFolder temp;
  std::shared_ptr<AnsweringDialog> dialog;
  platform::Platform platform;
};

// "\xEF\xBB\xBF名称,金额\r\n\"a,b\",1\r\n" in base64.
const char* kCsvBase64 = "77u/5ZCN56ewLOmHkemineKAnA0KImEsYiIsMQ0K";

TEST_F(ExportCommand, WritesTheDecodedBytesExactly) {
  answer_with(temp.path() / "订单.csv");
  EXPECT_EQ(save("订单列表.CSV", kCsvBase64), true);
  const auto written = testing::read_file(temp.path() / "订单.csv");
  // The byte order mark, the CRLF line ends and the bytes E2 80 9C must all survive, so the file
  // is compared byte by byte.
  const std::string expected = "\xEF\xBB\xBF名称,金额\xE2\x80\x9C\r\n\"a,b\",1\r\n";
  EXPECT_EQ(std::string(written.begin(), written.end()), expected);
  ASSERT_EQ(dialog->shown.size(), 1u);
  EXPECT_EQ(dialog->shown[0].title, "保存导出文件");
  // The suggestion has its suffix lowered from .CSV, while the file is written under the path
  // chosen in the dialog.
  EXPECT_EQ(dialog->shown[0].suggested_name, "订单列表.csv");
  EXPECT_EQ(dialog->shown[0].filter_label, "CSV 文件");
  EXPECT_EQ(dialog->shown[0].filter_extension, "csv");
}

TEST_F(ExportCommand, ANulInTheNameReachesTheDialogAsAnUnderscore) {
  answer_with(temp.path() / "chosen.csv");
  // The explicit length keeps the text past the NUL: 6 bytes for two characters, 1 for the NUL, 6
  // for two more and 4 for the suffix make 17.
  EXPECT_EQ(save(std::string("月报\0一月.csv", 17), "Zm9v"), true);
  ASSERT_EQ(dialog->shown.size(), 1u);
  EXPECT_EQ(dialog->shown[0].suggested_name, "月报_一月.csv");
  EXPECT_EQ(testing::read_file(temp.path() / "chosen.csv"), bytes_of("foo"));
}

TEST_F(ExportCommand, ReplacesAnExistingFile) {
  // The old content is longer than the new three bytes, so a write that did not truncate would
  // leave a visible tail.
  testing::write_file(temp.path() / "a.csv", bytes_of("a much longer earlier content"));
  answer_with(temp.path() / "a.csv");
  EXPECT_EQ(save("a.csv", "Zm9v"), true);
  EXPECT_EQ(testing::read_file(temp.path() / "a.csv"), bytes_of("foo"));
}

TEST_F(ExportCommand, CorrectsTheChosenExtension) {
  struct Case {
    const char* typed;
    const char* written;
  };
  // A different suffix is replaced, a missing one is added, and .Csv stays as typed because it
  // matches csv apart from case.
  for (const Case& c : {Case{"x.txt", "x.csv"}, Case{"noext", "noext.csv"}, Case{"Mixed.Csv", "Mixed.Csv"}}) {
    answer_with(temp.path() / c.typed);
    EXPECT_EQ(save("list.csv", "Zm9v"), true);
    EXPECT_TRUE(std::filesystem::exists(temp.path() / c.written)) << c.typed;
    if (std::string(c.typed) != c.written) {
      EXPECT_FALSE(std::filesystem::exists(temp.path() / c.typed));
    }
  }
}

TEST_F(ExportCommand, CancelAnswersFalseAndWritesNothing) {
  dialog->answer = [](const platform::SaveDialogRequest&) { return platform::SaveDialogAnswer{}; };
  EXPECT_EQ(save("list.csv", "Zm9v"), false);
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST_F(ExportCommand, FailuresBeforeTheDialog) {
  answer_with(temp.path() / "x.csv");
  struct Case {
    json args;
    std::string message;
  };
  // The last row has both a bad name and empty content and reports the content, which fixes the
  // order of those two checks. Zg fails on its length of 2, since padded base64 comes in groups of
  // four.
  for (const Case& c : std::vector<Case>{
           {{{"fileName", "a.csv"}, {"contentBase64", ""}}, "导出文件为空"},
           {{{"fileName", "a.csv"}, {"contentBase64", "Zg"}}, "导出文件内容无效：Invalid input length 2."},
           {{{"fileName", "a.tsv"}, {"contentBase64", "Zm9v"}}, "仅支持导出 CSV、Excel 或 PDF 文件"},
           {{{"fileName", "凭证.html"}, {"contentBase64", "PCFkb2N0eXBlIGh0bWw+PHNjcmlwdD54PC9zY3JpcHQ+"}}, "导出的网页不能包含脚本"},
           {{{"fileName", "变更.json"}, {"contentBase64", "eyJhIjo="}}, "导出文件内容不是有效的 JSON"},
           {{{"fileName", "..."}, {"contentBase64", "Zm9v"}}, "导出文件名不能为空"},
           {{{"fileName", "a"}, {"contentBase64", "Zm9v"}}, "导出文件缺少格式后缀"},
           {{{"fileName", ""}, {"contentBase64", "Zm9v"}}, "导出文件名无效"},
           // A lone surrogate (kept by the bridge as bytes that are not UTF-8): the
           // name's own text, and the content is checked first.
           {{{"fileName", "\xED\xA0\xBD.csv"}, {"contentBase64", "Zm9v"}}, "导出文件名无效"},
           {{{"fileName", "a\xED\xB0\x80.csv"}, {"contentBase64", ""}}, "导出文件为空"}}) {
    EXPECT_EQ(failure(c.args), c.message) << c.args.dump();
  }
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // detail after it open.
  EXPECT_EQ(failure({{"fileName", "a.csv"}, {"contentBase64", "Zm9v\xED\xA0\xBD"}}).rfind("导出文件内容无效：", 0), 0u);
  EXPECT_TRUE(dialog->shown.empty());
  for (const json& args : {json{{"contentBase64", "Zm9v"}}, json{{"fileName", "a.csv"}},
                           json{{"fileName", 1}, {"contentBase64", "Zm9v"}},
                           json{{"fileName", "a.csv"}, {"contentBase64", nullptr}}}) {
    EXPECT_EQ(failure(args).rfind("命令 save_export_file 的参数 ", 0), 0u) << args.dump();
  }
}

TEST_F(ExportCommand, FailuresAfterTheDialog) {
  dialog->answer = [](const platform::SaveDialogRequest&) -> platform::SaveDialogAnswer {
    throw platform::SystemError("no display");
  };
  EXPECT_EQ(failure({{"fileName", "a.csv"}, {"contentBase64", "Zm9v"}}), "无法打开保存对话框：no display");
  dialog->answer = [](const platform::SaveDialogRequest&) {
    return platform::SaveDialogAnswer{platform::SaveDialogAnswer::Kind::not_a_path, {}};
  };
  EXPECT_EQ(failure({{"fileName", "a.csv"}, {"contentBase64", "Zm9v"}}), "选择的保存位置无效");
  // The command does not create a missing parent folder; the system's own error text ends the
  // message.
  answer_with(temp.path() / "missing-folder" / "a.csv");
  EXPECT_EQ(failure({{"fileName", "a.csv"}, {"contentBase64", "Zm9v"}}),
            "无法保存导出文件：No such file or directory");
}

TEST_F(ExportCommand, TwoConcurrentExportsEachAnswerTheirOwnCall) {
  // Both dialogs are open at the same time before either is answered.
  std::mutex m;
  std::condition_variable cv;
  int open = 0;
  dialog->answer = [&](const platform::SaveDialogRequest& request) {
    std::unique_lock lock(m);
    ++open;
    cv.notify_all();
    // Waiting releases m, so the other callback can enter and raise the count to 2. If the calls
    // ran one after the other, the time limit would let the first go on instead of hanging the
    // test.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return open == 2; });
    if (request.suggested_name == "second.xlsx") return platform::SaveDialogAnswer{};
    return choose(temp.path() / request.suggested_name);
  };
  auto first = std::async(std::launch::async, [&] { return save("first.csv", "Zm9v"); });
  auto second = std::async(std::launch::async, [&] { return save("second.xlsx", "YmFy"); });
  EXPECT_EQ(first.get(), true);
  EXPECT_EQ(second.get(), false);
  EXPECT_EQ(open, 2);
  EXPECT_EQ(testing::read_file(temp.path() / "first.csv"), bytes_of("foo"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "second.xlsx"));
}

}  // namespace
}  // namespace host
