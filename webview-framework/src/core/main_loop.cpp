#include "wvf/main_loop.hpp"

#include <glib.h>

namespace wvf {

void post_to_main(std::function<void()> fn) {
  // An attached source, never run in the calling thread even when nobody
  // owns the main context yet; same-priority posts keep their order.
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace wvf
