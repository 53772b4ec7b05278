#include "dialogs/desktoploopdriver.h"

#include <QCoreApplication>
#include <chrono>

#include "app/eventloop.h"

CDesktopLoopDriver::CDesktopLoopDriver(CEventLoop& loop) : m_loop(loop) {
  m_loop.AssertCurrent();
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] { Drain(); });
  m_loop.SetWakeup([this] { Wake(); });
}

CDesktopLoopDriver::~CDesktopLoopDriver() = default;

bool CDesktopLoopDriver::Finished() const {
  m_loop.AssertCurrent();
  return m_bFinished;
}

void CDesktopLoopDriver::Wake() {
  // One queued drain at a time: a burst of posts costs one call.
  if (m_bScheduled.exchange(true)) return;
  // By name: no object of ours crosses threads inside the toolkit's queue.
  QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void CDesktopLoopDriver::Drain() {
  if (m_bFinished) return;
  // Cleared first, so a post made while the drain runs schedules the next one.
  m_bScheduled.store(false);
  const auto next = m_loop.RunPending();
  if (!next) {
    // Nothing queued and no timer: either idle, or the quit was reached.
    if (m_loop.IsQuitting()) {
      m_bFinished = true;
      m_timer.stop();
      QCoreApplication::exit(0);
    }
    return;
  }
  using namespace std::chrono;
  const auto wait = duration_cast<milliseconds>(*next - CEventLoop::Clock::now());
  // Rounded up: a timer fired early would find nothing due and spin.
  m_timer.start(static_cast<int>(std::max<milliseconds::rep>(0, wait.count() + 1)));
}
