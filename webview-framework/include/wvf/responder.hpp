#pragma once
// The answer path of one command call. Copyable, callable from any thread;
// the first resolve/reject wins, and the answer is delivered on the main
// loop. A call whose every Responder copy is dropped unanswered is rejected
// with the framework's no-answer text, so the page never waits forever.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace wvf {

struct Outcome {
  bool ok = false;
  nlohmann::json value;  // when ok
  std::string error;     // when not ok
};

class Responder {
 public:
  using Deliver = std::function<void(Outcome)>;  // runs on the main loop
  Responder(std::string command, Deliver deliver);

  void resolve(nlohmann::json value) const;
  void reject(std::string message) const;
  bool answered() const;
  const std::string& command() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace wvf
