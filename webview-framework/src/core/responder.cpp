/*
 * Carries one answer per command to its deliver function through the main loop. The first resolve
 * or reject wins; if the shared state dies unanswered, its destructor sends an error instead.
 */
#include "wvf/responder.hpp"

#include "wvf/errors.hpp"
#include "wvf/main_loop.hpp"

namespace wvf {

struct Responder::State {
  std::string command;
  Deliver deliver;
  std::atomic<bool> answered{false};

  void send(Outcome o) {
    // The atomic exchange lets one caller through even across threads, so deliver is moved from
    // only once.
    if (answered.exchange(true)) return;
    post_to_main([d = std::move(deliver), o = std::move(o)]() mutable { d(std::move(o)); });
  }
  ~State() {
    if (!answered.load()) send(Outcome{false, nullptr, no_answer_error(command)});
  }
};

Responder::Responder(std::string command, Deliver deliver) : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->deliver = std::move(deliver);
}

void Responder::resolve(nlohmann::json value) const { state_->send(Outcome{true, std::move(value), {}}); }
void Responder::reject(std::string message) const { state_->send(Outcome{false, nullptr, std::move(message)}); }
bool Responder::answered() const { return state_->answered.load(); }
const std::string& Responder::command() const { return state_->command; }

}  // namespace wvf
