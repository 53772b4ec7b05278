// Runs a short sequence of board sends off the UI thread: each step's action,
// then its pause, in order; then the completion. The board needs its pauses
// (seconds between network settings), and the dialog must stay responsive
// meanwhile. One sequence at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CCmdSequencer {
 public:
  struct Step {
    std::function<void()> action;
    std::chrono::milliseconds pauseAfter{0};
  };

  CCmdSequencer() = default;
  CCmdSequencer(const CCmdSequencer&) = delete;
  CCmdSequencer& operator=(const CCmdSequencer&) = delete;
  // Cancels a running sequence (its remaining steps and completion do not
  // run) and joins its thread. Not from a step or the completion.
  ~CCmdSequencer();

  // Starts the steps on the sequencer's thread; `done` runs there after the
  // last pause. False (nothing runs) while a sequence is running. The steps and
  // `done` run on the sequencer's thread. Owner's thread.
  bool Run(std::vector<Step> steps, std::function<void()> done);
  // True from Run until the completion has returned. Any thread.
  bool Busy() const;
  // Stops after the current step: no further steps, no completion. Joins.
  // Owner's thread.
  void Cancel();
  // Lets tests hold a sequence at a pause: the gate runs on the sequencer's
  // thread after each step's pause with the step's index (from 0), and the
  // next step waits for it. Owner's thread, while no sequence runs.
  void SetPauseGate(std::function<void(std::size_t step)> gate);

 private:
  void Join();

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_cancel = false;
  bool m_busy = false;
  std::function<void(std::size_t)> m_gate;  // each sequence takes a copy at Run
  std::thread m_thread;
};
