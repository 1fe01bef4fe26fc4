#pragma once
// Handing work to the thread that runs the GLib main loop. Safe from any
// thread; the function runs on the main loop's next iteration.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace wvf {

void post_to_main(std::function<void()> fn);

// Runs `fn` on the main loop and waits for its result. Never call it from
// the main thread itself (it would wait for itself).
template <typename F>
auto invoke_on_main(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
  auto fut = task->get_future();
  post_to_main([task] { (*task)(); });
  return fut.get();
}

}  // namespace wvf
