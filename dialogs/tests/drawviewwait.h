// Waiting for the drawing views' threads in widget tests: the toolkit's events
// keep being processed (repaints and closes arrive as queued calls) until the
// condition holds or a generous deadline passes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>

namespace drawwait {

inline bool Until(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace drawwait
