// Where a board's points stand with the upstream class server: the sequence base
// the server gave, the time offset added to point times, and the next point to
// upload.
//
// Threads: the upload thread is the one writer of the state a pass reads
// (BeginPass, EndPass). Everyone else (the main client's replies and link resets,
// the up client's acknowledgements, the drawing views and the board list) asks
// for a change through Request; the upload thread takes it at its next pass, whole,
// so no pass mixes an old base with a new position or offset. A request that
// arrives while a pass is being built makes that pass stale: it is not sent.
#pragma once

#include <mutex>
#include <optional>

class CUploadCursor {
 public:
  struct State {
    int seqBase = -1;    // the upstream sequence of point 0; -1: not known, nothing uploads
    int position = 0;    // the next point to upload
    int timeOffset = 0;  // added to each point's time
  };
  // A pass over points [from, end): what the upload thread sends.
  struct Pass {
    int seqBase = 0;
    int from = 0;
    int end = 0;
    int timeOffset = 0;
  };

  CUploadCursor() = default;
  CUploadCursor(const CUploadCursor&) = delete;
  CUploadCursor& operator=(const CUploadCursor&) = delete;

  // Runs change(state) on the state as it stands with every earlier request
  // applied; when it returns true the result is the upload thread's next state.
  // change runs under the cursor's lock and must not call back into it. Any thread.
  template <typename Change>
  bool Request(Change&& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    State next = m_pending.value_or(m_state);
    if (!change(next)) return false;
    m_pending = next;
    return true;
  }
  // The upload starts again at point 0, base and offset kept. Any thread.
  void Restart();

  // The state with every request so far applied: what the next pass starts from.
  // Any thread.
  State Current() const;
  int Position() const { return Current().position; }

  // Takes the pending request, then the points [position, min(count, position +
  // maxPoints)) to send; none while the base is unknown or nothing is new. The
  // upload thread.
  std::optional<Pass> BeginPass(int count, int maxPoints);
  // Moves the position to the pass's end unless a request came since BeginPass;
  // false: the pass is stale and must not be sent. The upload thread.
  bool EndPass(const Pass& pass);

 private:
  mutable std::mutex m_mutex;
  State m_state;                  // written by the upload thread only
  std::optional<State> m_pending;  // the requests not yet taken
};
