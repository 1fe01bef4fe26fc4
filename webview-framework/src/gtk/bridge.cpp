// The command bridge in WebKit: the window's message handler and scripts,
// a page's calls in, their answers out, and events to the page.
#include <cstdio>
#include <cstdlib>

#include "app_impl.hpp"
#include "bridge_script.hpp"
#include "wvf/message.hpp"

namespace wvf::gtk {
namespace {

constexpr const char* kMessageHandler = "hostBridge";

}  // namespace

WebKitUserContentManager* AppImpl::bridge_content(const WindowRecord& w) {
  // One content manager per window: its script messages tell the host
  // which window called. The handler exists only in the bridge world, which
  // only the port script of the top frame runs in: no frame and no page
  // code can post to it.
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kMessageHandler, detail::kBridgeWorld);
  g_signal_connect(ucm, "script-message-with-reply-received::hostBridge", G_CALLBACK(&AppImpl::on_message),
                   id_data(w.id));
  std::string page = detail::page_script(w.label);
  std::string port = detail::port_script(w.nonce);
  WebKitUserScript* scripts[] = {
      webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
      webkit_user_script_new_for_world(port.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, detail::kBridgeWorld, nullptr,
                                       nullptr),
  };
  for (WebKitUserScript* script : scripts) {
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
  }
  if (options_.allow_automation && !options_.automation_script.empty()) {
    // The end-to-end program's settings for the page, before the page's own scripts.
    WebKitUserScript* test = webkit_user_script_new(options_.automation_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, test);
    webkit_user_script_unref(test);
  }
  if (const char* log = options_.allow_automation ? std::getenv("WVF_TEST_NONCE_LOG") : nullptr) {
    // Tests play a page that leaked its nonce to a frame.
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s %s\n", w.label.c_str(), w.nonce.c_str());
      std::fclose(f);
    }
  }
  return ucm;
}

gboolean AppImpl::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer id) {
  AppImpl* self = g_app;
  WindowRecord* w = self->windows_.find(id_of(id));
  std::uint64_t pending_id = self->next_pending_id_++;
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  Pending& pending = self->pending_[pending_id];
  pending = Pending{webkit_script_message_reply_ref(reply), context, nullptr};

  // The port script posts [nonce, text]: two strings, so a large text is
  // neither joined to the nonce nor copied for it in the page.
  BridgeMessage message;
  message.kind = BridgeMessage::Kind::foreign;
  if (w && jsc_value_is_array(value)) {
    JSCValue* sent_nonce = jsc_value_object_get_property_at_index(value, 0);
    JSCValue* sent_text = jsc_value_object_get_property_at_index(value, 1);
    if (jsc_value_is_string(sent_nonce) && jsc_value_is_string(sent_text)) {
      char* nonce = jsc_value_to_string(sent_nonce);
      char* text = jsc_value_to_string(sent_text);
      message = parse_bridge_message(nonce ? nonce : "", text ? text : "", w->nonce);
      g_free(text);
      g_free(nonce);
    }
    g_object_unref(sent_text);
    g_object_unref(sent_nonce);
  }
  pending.call_id = message.call_id;
  const char* uri = w && w->native ? webkit_web_view_get_uri(w->native->view) : nullptr;
  Responder responder(message.command, [self, pending_id](Outcome o) { self->finish(pending_id, o); });
  self->bridge_.call(w, uri && is_app_address(uri), message, responder);
  return TRUE;
}

void AppImpl::finish(std::uint64_t pending_id, const Outcome& outcome) {
  auto it = pending_.find(pending_id);
  if (it == pending_.end()) return;
  Pending pending = it->second;
  pending_.erase(it);
  const std::string text = answer_text(pending.call_id, outcome);
  JSCValue* v = jsc_value_new_string(pending.context, text.c_str());
  webkit_script_message_reply_return_value(pending.reply, v);
  g_object_unref(v);
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(pending.context);
}

void AppImpl::deliver_event(WindowRecord& w, const std::string& event_text) {
  // Handed to the port script as an argument, not as script source: no
  // escaping again and no script parser for a large payload, and page code
  // cannot fake an event.
  static const std::string body = std::string("if (window.") + EventRouter::kDeliverFunction + ") window." +
                                  EventRouter::kDeliverFunction + "(text)";
  if (!g_utf8_validate(event_text.data(), static_cast<gssize>(event_text.size()), nullptr)) return;  // every text is UTF-8
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "text", g_variant_new_string(event_text.c_str()));
  webkit_web_view_call_async_javascript_function(w.native->view, body.c_str(), static_cast<gssize>(body.size()),
                                                 g_variant_builder_end(&builder), detail::kBridgeWorld, nullptr,
                                                 nullptr, nullptr, nullptr);
}

}  // namespace wvf::gtk
