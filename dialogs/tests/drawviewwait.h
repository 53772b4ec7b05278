// Waiting for the drawing views' threads in widget tests: the toolkit's events
// keep being processed (repaints and closes arrive as queued calls) until the
// condition holds or a generous deadline passes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>

#include "tools/pollwait.h"

namespace drawwait {

inline bool Until(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(30)) {
  if (!qztest::PollUntil(done, deadline, [] { QCoreApplication::processEvents(); })) {
    return false;
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace drawwait
