#include "dialogs/cmdsequencer.h"

#include <utility>

bool CCmdSequencer::Run(std::vector<Step> steps, std::function<void()> done) {
  std::function<void(std::size_t)> gate;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_busy) {
      return false;
    }
    m_busy = true;
    gate = m_gate;
  }
  if (m_thread.joinable()) {
    m_thread.join();  // the previous sequence has finished; collect its thread
  }
  m_thread = std::jthread([this, steps = std::move(steps), done = std::move(done),
                           gate = std::move(gate)](std::stop_token stop) { RunSteps(stop, steps, done, gate); });
  return true;
}

void CCmdSequencer::RunSteps(const std::stop_token& stop, const std::vector<Step>& steps,
                             const std::function<void()>& done, const std::function<void(std::size_t)>& gate) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.action) {
      step.action();
    }
    {
      std::unique_lock<std::mutex> pause(m_mutex);
      // The pause is a minimum the board needs; only a cancel cuts it short.
      m_cv.wait_for(pause, stop, step.pauseAfter, [] { return false; });
      if (stop.stop_requested()) {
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
}

bool CCmdSequencer::Busy() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_busy;
}

void CCmdSequencer::Cancel() {
  if (m_thread.joinable()) {
    m_thread.request_stop();
    m_thread.join();
  }
}

void CCmdSequencer::SetPauseGate(std::function<void(std::size_t step)> gate) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_gate = std::move(gate);
}
