#include "dialogs/cmdsequencer.h"

CCmdSequencer::~CCmdSequencer() { Cancel(); }

bool CCmdSequencer::Run(std::vector<Step> steps, std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_busy) {
      return false;
    }
  }
  Join();  // the previous sequence has finished; collect its thread
  std::lock_guard<std::mutex> lock(m_mutex);
  m_busy = true;
  m_cancel = false;
  m_thread = std::thread([this, steps = std::move(steps), done = std::move(done), gate = m_gate] {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      if (step.action) {
        step.action();
      }
      {
        std::unique_lock<std::mutex> pause(m_mutex);
        // The pause is a minimum the board needs; only a cancel cuts it short.
        if (m_cv.wait_for(pause, step.pauseAfter, [this] { return m_cancel; })) {
          m_busy = false;
          return;
        }
      }
      if (gate) {
        gate(i);
      }
    }
    if (done) {
      done();
    }
    std::lock_guard<std::mutex> finished(m_mutex);
    m_busy = false;
  });
  return true;
}

bool CCmdSequencer::Busy() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_busy;
}

void CCmdSequencer::Cancel() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancel = true;
  }
  m_cv.notify_all();
  Join();
}

void CCmdSequencer::Join() {
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void CCmdSequencer::SetPauseGate(std::function<void(std::size_t step)> gate) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_gate = std::move(gate);
}
