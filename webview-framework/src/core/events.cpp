#include "wvf/events.hpp"

#include <algorithm>

namespace wvf {

EventRouter::Entry* EventRouter::find(WindowId id) {
  for (auto& e : windows_)
    if (e.id == id) return &e;
  return nullptr;
}

void EventRouter::add_window(WindowId id) {
  if (!find(id)) windows_.push_back(Entry{id});
}

void EventRouter::remove_window(WindowId id) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const Entry& e) { return e.id == id; }),
                 windows_.end());
}

void EventRouter::page_committed(WindowId id) {
  if (Entry* e = find(id)) {
    e->ready = false;
    e->listeners.clear();
  }
}

void EventRouter::page_ready(WindowId id) {
  Entry* e = find(id);
  if (!e) return;
  e->ready = true;
  auto queue = std::move(e->queue);
  e->queue.clear();
  e->queued_bytes = 0;
  for (const auto& text : queue) deliver_(id, text);
}

void EventRouter::listen(WindowId id, const std::string& event, std::int64_t handler) {
  Entry* e = find(id);
  if (!e) return;
  e->listeners[event].insert(handler);
  // A page that listens is running: it need not wait for its last image
  // to load before it hears what was held for it.
  if (!e->ready) page_ready(id);
}

void EventRouter::unlisten(WindowId id, const std::string& event, std::int64_t handler) {
  Entry* e = find(id);
  if (!e) return;
  auto it = e->listeners.find(event);
  if (it == e->listeners.end()) return;
  it->second.erase(handler);
  if (it->second.empty()) e->listeners.erase(it);
}

std::string EventRouter::event_text(const std::string& event, std::string_view payload, const std::string& source) {
  const auto replace = nlohmann::json::error_handler_t::replace;
  std::string text = "{\"event\":";
  text.append(nlohmann::json(event).dump(-1, ' ', false, replace)).append(",\"payload\":");
  text.append(payload.empty() ? std::string_view("null") : payload);
  text.append(",\"source\":").append(nlohmann::json(source).dump(-1, ' ', false, replace)).push_back('}');
  return text;
}

bool EventRouter::deliver(Entry& e, const std::string& event, const std::string& text) {
  if (!e.ready) {
    // Nobody can listen yet: hold the event for the page, within a bound.
    if (e.queue.size() >= kMaxQueued || e.queued_bytes + text.size() > kMaxQueuedBytes) return false;
    e.queue.push_back(text);
    e.queued_bytes += text.size();
    return true;
  }
  if (e.listeners.count(event)) deliver_(e.id, text);
  return true;
}

std::vector<EventRouter::WindowId> EventRouter::emit(const std::string& event, std::string_view payload,
                                                     const std::string& source) {
  const std::string text = event_text(event, payload, source);
  std::vector<WindowId> refused;
  for (auto& e : windows_)
    if (!deliver(e, event, text)) refused.push_back(e.id);
  return refused;
}

std::vector<EventRouter::WindowId> EventRouter::emit_to(WindowId id, const std::string& event, std::string_view payload,
                                                        const std::string& source) {
  Entry* e = find(id);
  if (e && !deliver(*e, event, event_text(event, payload, source))) return {id};
  return {};
}

std::size_t EventRouter::queued(WindowId id) const {
  for (const auto& e : windows_)
    if (e.id == id) return e.queue.size();
  return 0;
}

}  // namespace wvf
