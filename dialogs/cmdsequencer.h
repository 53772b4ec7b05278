// Runs a short sequence of board sends off the UI thread: each step's action,
// then its pause, in order; then the completion. The board needs its pauses
// (seconds between network settings), and the dialog must stay responsive
// meanwhile. One sequence at a time, on a std::jthread: a cancel is its stop
// request, which cuts a pause short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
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
  ~CCmdSequencer() { Cancel(); }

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
  void RunSteps(const std::stop_token& stop, const std::vector<Step>& steps, const std::function<void()>& done,
                const std::function<void(std::size_t)>& gate);

  mutable std::mutex m_mutex;
  std::condition_variable_any m_cv;         // only a stop request ends its waits
  bool m_busy = false;                      // guarded by m_mutex
  std::function<void(std::size_t)> m_gate;  // guarded; each sequence takes a copy at Run
  std::jthread m_thread;                    // owner's thread only
};
