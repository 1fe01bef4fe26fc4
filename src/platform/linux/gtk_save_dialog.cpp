#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <string>

#include "host/platform/linux.hpp"

namespace host::platform::linux_impl {
namespace {

// One dialog's state, owned by the main loop from posting until the answer.
struct Pending {
  SaveDialogRequest request;
  std::promise<SaveDialogAnswer> answer;
};

// "*.[cC][sS][vV]": the system matches the suffix in any letter case.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower != upper) {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  SaveDialogAnswer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (filename) {
      answer.kind = SaveDialogAnswer::Kind::chosen;
      answer.path = filename;
      g_free(filename);
    } else {
      answer.kind = SaveDialogAnswer::Kind::not_a_path;  // a location without a local path
    }
  }
  pending->answer.set_value(std::move(answer));
  g_object_unref(dialog);
}

gboolean show_on_main_loop(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  const auto& request = pending->request;
  // No owner window: the dialog blocks no window of the application.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filter_label.c_str());
  gtk_file_filter_add_pattern(filter, any_case_pattern(request.filter_extension).c_str());
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), FALSE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

SaveDialogAnswer GtkSaveDialog::ask(const SaveDialogRequest& request) {
  GMainContext* main_context = g_main_context_default();
  // Waiting here on the UI thread would never see the answer.
  if (g_main_context_is_owner(main_context))
    throw SystemError("the save dialog cannot be awaited on the UI thread");
  auto pending = std::make_unique<Pending>();
  pending->request = request;
  std::future<SaveDialogAnswer> answer = pending->answer.get_future();
  // Always through an idle source: g_main_context_invoke could run GTK on this
  // worker when the loop is between iterations. The main loop owns `pending`
  // from here; the response handler frees it.
  g_idle_add_full(G_PRIORITY_DEFAULT, show_on_main_loop, pending.release(), nullptr);
  return answer.get();
}

}  // namespace host::platform::linux_impl
