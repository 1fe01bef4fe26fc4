/*
 * Carries events to the pages of the open windows and holds them while a page cannot listen yet.
 * An event is written once as JSON text, then either queued in the window's record or handed to
 * the deliver_ callback if the page has a listener for it. A committed page starts unready, and
 * its load or its first listener releases the queue. Closing windows are treated as absent
 * throughout.
 */
#include "wvf/events.hpp"

#include <nlohmann/json.hpp>

namespace wvf {

WindowRecord* EventRouter::open(WindowId id) const {
  WindowRecord* w = windows_.find(id);
  return w && !w->closing ? w : nullptr;
}

void EventRouter::page_committed(WindowId id) {
  if (WindowRecord* w = open(id)) {
    // Handler numbers of the previous page mean nothing to the new one. The queue is kept, so
    // events still waiting reach the new page.
    w->events.ready = false;
    w->events.listeners.clear();
  }
}

void EventRouter::page_ready(WindowId id) {
  WindowRecord* w = open(id);
  if (!w) return;
  w->events.ready = true;
  // The queue is moved out and reset before the first delivery, so the loop never walks a
  // container that a nested event could change.
  auto queue = std::move(w->events.queue);
  w->events.queue.clear();
  w->events.queued_bytes = 0;
  for (const auto& text : queue) deliver_(*w, text);
}

void EventRouter::listen(WindowId id, const std::string& event, std::int64_t handler) {
  WindowRecord* w = open(id);
  if (!w) return;
  // Registered before page_ready runs, so the handler is already known when held events go out.
  w->events.listeners[event].insert(handler);
  // A page that listens is running: it need not wait for its last image
  // to load before it hears what was held for it.
  if (!w->events.ready) page_ready(id);
}

void EventRouter::unlisten(WindowId id, const std::string& event, std::int64_t handler) {
  WindowRecord* w = open(id);
  if (!w) return;
  auto& listeners = w->events.listeners;
  auto it = listeners.find(event);
  if (it == listeners.end()) return;
  it->second.erase(handler);
  // deliver only tests whether the event has an entry, so an empty set left behind would keep
  // events flowing to a page without handlers.
  if (it->second.empty()) listeners.erase(it);
}

std::string EventRouter::event_text(const std::string& event, std::string_view payload, const std::string& source) {
  // By default dump throws on invalid UTF-8; this mode writes replacement characters instead.
  const auto replace = nlohmann::json::error_handler_t::replace;
  std::string text = "{\"event\":";
  text.append(nlohmann::json(event).dump(-1, ' ', false, replace)).append(",\"payload\":");
  // The payload is spliced in unparsed, so it must already be valid JSON text.
  text.append(payload.empty() ? std::string_view("null") : payload);
  text.append(",\"source\":").append(nlohmann::json(source).dump(-1, ' ', false, replace)).push_back('}');
  return text;
}

bool EventRouter::deliver(WindowRecord& w, const std::string& event, const std::string& text) {
  auto& e = w.events;
  if (!e.ready) {
    // Nobody can listen yet: hold the event for the page, within a bound.
    if (e.queue.size() >= kMaxQueued || e.queued_bytes + text.size() > kMaxQueuedBytes) return false;
    e.queue.push_back(text);
    e.queued_bytes += text.size();
    return true;
  }
  // An event without a listener is dropped and still counts as sent; false means only that the
  // queue was full.
  if (e.listeners.count(event)) deliver_(w, text);
  return true;
}

std::vector<WindowId> EventRouter::emit(const std::string& event, std::string_view payload, const std::string& source) {
  const std::string text = event_text(event, payload, source);
  std::vector<WindowId> refused;
  for (const auto& w : windows_)
    if (!w->closing && !deliver(*w, event, text)) refused.push_back(w->id);
  return refused;
}

std::vector<WindowId> EventRouter::emit_to(WindowId id, const std::string& event, std::string_view payload,
                                           const std::string& source) {
  WindowRecord* w = open(id);
  if (w && !deliver(*w, event, event_text(event, payload, source))) return {id};
  // An unknown or closing window gives the same empty list as a successful delivery.
  return {};
}

std::size_t EventRouter::queued(WindowId id) const {
  const WindowRecord* w = open(id);
  return w ? w->events.queue.size() : 0;
}

}  // namespace wvf
