#pragma once
// Named events between windows: who listens to what, and what waits for a
// page that has not loaded yet, kept on the windows of the registry. GTK-free;
// the application hands the event texts it is given to the window's page, in
// the order given.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wvf/windows.hpp"

namespace wvf {

class EventRouter {
 public:
  // What waits for a page that has not loaded, per window: a busy sender
  // must not grow the host without bound.
  static constexpr std::size_t kMaxQueued = 512;
  static constexpr std::size_t kMaxQueuedBytes = 32u << 20;
  using WindowId = wvf::WindowId;
  // Hands one event, {"event","payload","source"} as JSON text, to a page.
  using Deliver = std::function<void(WindowRecord&, const std::string& event_text)>;

  EventRouter(WindowRegistry& windows, Deliver deliver) : windows_(windows), deliver_(std::move(deliver)) {}

  // A new document in the window: not ready, its listeners gone.
  void page_committed(WindowId id);
  // The page has loaded: what waited is delivered, in order.
  void page_ready(WindowId id);

  // The page's first listen also makes it ready.
  void listen(WindowId id, const std::string& event, std::int64_t handler);
  void unlisten(WindowId id, const std::string& event, std::int64_t handler);

  // `payload` is the payload's JSON text, passed on as it stands (a page's
  // payload is not written again); `source` is the sending window's real
  // label (or "host"). Both answer the windows whose waiting queue was
  // full, which did not get the event. Closing windows get nothing.
  std::vector<WindowId> emit(const std::string& event, std::string_view payload, const std::string& source);
  std::vector<WindowId> emit_to(WindowId id, const std::string& event, std::string_view payload,
                                const std::string& source);

  std::size_t queued(WindowId id) const;
  static std::string event_text(const std::string& event, std::string_view payload, const std::string& source);
  // The page-side function that takes an event text.
  static constexpr const char* kDeliverFunction = "__wvfDeliver";

 private:
  WindowRecord* open(WindowId id) const;
  // False when the event had to wait and there was no room.
  bool deliver(WindowRecord& w, const std::string& event, const std::string& text);

  WindowRegistry& windows_;
  Deliver deliver_;
};

}  // namespace wvf
