// Drives the real GTK save dialog under a display (the suite runs it under
// xvfb-run): shown from the main loop while workers wait, two at once.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <thread>

#include "fixture.hpp"
#include "host/platform/linux.hpp"

namespace host::platform {
namespace {

using linux_impl::GtkSaveDialog;

bool gtk_ready() {
  static const bool ready = [] {
    ::unsetenv("GTK_USE_PORTAL");  // the built-in chooser, not a desktop portal
    return gtk_init_check(nullptr, nullptr) == TRUE;
  }();
  return ready;
}

// Visible file-chooser windows, in creation order is not guaranteed: found by title.
std::vector<GtkWidget*> open_choosers() {
  std::vector<GtkWidget*> found;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_IS_FILE_CHOOSER(w) && gtk_widget_get_visible(w)) found.push_back(w);
  }
  g_list_free(all);
  return found;
}

// Runs the main loop until pred holds or the time is up.
template <typename Pred>
bool iterate_until(Pred pred, std::chrono::seconds limit = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

template <typename T>
bool ready(std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(GtkSaveDialog, ShowsTitleNameAndOneFilterAndAnswersEachCaller) {
  if (!gtk_ready()) GTEST_SKIP() << "no display";
  testing::TempFolder temp;
  GtkSaveDialog dialog;
  auto first = std::async(std::launch::async, [&] {
    return dialog.ask({"保存导出文件", "订单列表.csv", "CSV 文件", "csv"});
  });
  auto second = std::async(std::launch::async, [&] {
    return dialog.ask({"保存导出文件", "报表.xlsx", "Excel 工作簿", "xlsx"});
  });
  // Both dialogs are open at the same time, while the loop keeps running.
  ASSERT_TRUE(iterate_until([] { return open_choosers().size() == 2; }));

  GtkWidget* csv = nullptr;
  GtkWidget* xlsx = nullptr;
  for (GtkWidget* w : open_choosers()) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "保存导出文件");
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(w)), nullptr);
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(w));
    if (g_strcmp0(name, "订单列表.csv") == 0) csv = w;
    if (g_strcmp0(name, "报表.xlsx") == 0) xlsx = w;
    g_free(name);
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(w));
    EXPECT_EQ(g_slist_length(filters), 1u);
    g_slist_free(filters);
  }
  ASSERT_TRUE(csv && xlsx);
  EXPECT_STREQ(gtk_file_filter_get_name(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(csv))), "CSV 文件");
  EXPECT_STREQ(gtk_file_filter_get_name(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(xlsx))), "Excel 工作簿");

  // Answer the second first: each caller gets its own answer.
  gtk_dialog_response(GTK_DIALOG(xlsx), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(iterate_until([&] { return ready(second); }));
  EXPECT_FALSE(ready(first));
  EXPECT_EQ(second.get().kind, SaveDialogAnswer::Kind::cancelled);

  const auto target = temp.path() / "chosen.csv";
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(csv), temp.path().c_str());
  // The chooser loads the folder asynchronously; answer once it shows it.
  ASSERT_TRUE(iterate_until([&] {
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(csv));
    bool shown = folder && temp.path() == folder;
    g_free(folder);
    return shown;
  }));
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(csv), "chosen.csv");
  gtk_dialog_response(GTK_DIALOG(csv), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(iterate_until([&] { return ready(first); }));
  const auto answer = first.get();
  EXPECT_EQ(answer.kind, SaveDialogAnswer::Kind::chosen);
  EXPECT_EQ(answer.path, target);
  EXPECT_TRUE(iterate_until([] { return open_choosers().empty(); }));
}

TEST(GtkSaveDialog, RefusesToWaitOnTheUiThread) {
  if (!gtk_ready()) GTEST_SKIP() << "no display";
  GMainContext* context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(context));
  EXPECT_THROW(GtkSaveDialog().ask({"保存导出文件", "a.csv", "CSV 文件", "csv"}), SystemError);
  g_main_context_release(context);
}

}  // namespace
}  // namespace host::platform
