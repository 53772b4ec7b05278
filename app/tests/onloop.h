// How a loopback test calls a UI-thread-only method while the event loop runs on
// a thread of its own.
#pragma once

#include <future>
#include <utility>

#include "app/eventloop.h"

namespace qztest {

// Runs fn on the loop's thread and waits for its result. Not from the loop's thread.
template <class Fn>
auto RunOnLoop(CEventLoop& loop, Fn fn) {
  std::packaged_task<decltype(fn())()> task(std::move(fn));
  auto result = task.get_future();
  loop.PostTask([&task] { task(); });
  return result.get();
}

}  // namespace qztest
