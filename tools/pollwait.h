// For tests: waits for state that nothing signals by re-checking it until it
// holds or a generous deadline passes (sanitizer builds on a busy machine are slow).
#pragma once

#include <chrono>
#include <thread>

namespace qztest {

inline constexpr std::chrono::steady_clock::duration kPollDeadline = std::chrono::seconds(20);
inline constexpr std::chrono::steady_clock::duration kPollStep = std::chrono::milliseconds(2);

// True once pred() holds; false when the deadline passed first. Between checks
// runs between() (a toolkit's event processing, say) and pauses for step.
// Any thread.
template <class Pred, class Between>
bool PollUntil(Pred&& pred, std::chrono::steady_clock::duration deadline, Between&& between,
               std::chrono::steady_clock::duration step = kPollStep) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    between();
    std::this_thread::sleep_for(step);
  }
  return true;
}

// True once pred() holds; false when the deadline passed first. Any thread.
template <class Pred>
bool PollUntil(Pred&& pred, std::chrono::steady_clock::duration deadline = kPollDeadline) {
  return PollUntil(pred, deadline, [] {});
}

}  // namespace qztest
