// The roads to the boards: the send ring that the UI thread fills with board
// command texts and the send thread that hands them, one after another, to
// whatever sends them (the board server); a full ring drops the new frame. Over
// the direct sends it sends a board's greeting, spaced by the UI thread's
// timers, and runs the two send tests. It is the components' board output.
//
// Threads: Queue from any thread (the UI thread in the program); Start and Stop
// from the UI thread; the send step on the send thread; greetings and send
// tests as each method states.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/boardoutput.h"
#include "app/boardsends.h"
#include "app/sendring.h"
#include "common/periodicworker.h"
#include "common/uiexecutor.h"

class CSendTestTable;
class IBoardDirectory;
struct tagQZBoardInfo;

class CBoardSender final : public IBoardOutput {
 public:
  // Sends a command (hexadecimal text) to a connection at once: the ring's
  // frames from the send thread, greetings and send tests from theirs. Any thread.
  using SendFn = std::function<void(std::uint32_t connId, const std::string& cmd)>;

  // send, the UI thread's executor, the board directory (whose records the
  // stress test walks) and the send tests' table (where the tests put boards
  // in and take them out) must stay usable until Stop and StopSendTest
  // returned (the destructor stops the send tests). UI thread.
  CBoardSender(SendFn send, IUiExecutor& ui, const IBoardDirectory& boards, CSendTestTable& tests)
      : m_send(std::move(send)), m_ui(ui), m_boards(boards), m_tests(tests) {
    m_ui.AssertCurrent();
  }
  CBoardSender(const CBoardSender&) = delete;
  CBoardSender& operator=(const CBoardSender&) = delete;

  // Queues the frame behind the waiting ones; false when the ring is full (the
  // frame is dropped, the waiting ones stay). Any thread.
  bool Queue(std::uint32_t connId, int length, std::string frame) {
    return m_ring.Push(connId, length, std::move(frame));
  }

  // ---- IBoardOutput: any thread ----
  void QueueFrame(std::uint32_t connId, const std::string& frame) override;
  void QueueBlankFrames(std::uint32_t connId) override;
  void SendCmd(std::uint32_t connId, const std::string& cmd) override { m_send(connId, cmd); }
  // Builds the two blank frames; a start-up step, before any component queues
  // them. UI thread.
  void BuildBlankFrames();
  // The blank frame of the middle area (0) or of the bottom line (1).
  const std::string& BlankFrame(int position) const { return position == 0 ? m_strBlankMiddle : m_strBlankBottom; }
  // Back to back while frames wait, a short nap whenever the ring is empty.
  void Start();
  // Stops the send thread and joins the per-board send tests, which send directly.
  void Stop() {
    m_ui.AssertCurrent();
    m_thread.Stop();
    m_sendTests.StopAll();
  }
  bool IsRunning() const { return m_thread.IsRunning(); }
  // Sends the oldest waiting frame; false when none waits. The send thread
  // (tests: any one thread while the send thread is stopped).
  bool SendNext();
  // Frees what still waits. Only while the send thread is stopped.
  void Clear() { m_ring.Clear(); }
  CSendRing& Ring() { return m_ring; }

  // Sends the greeting's commands (BuildGreeting) to the connection that came
  // online, spaced by the timers; nothing when there are none. UI thread.
  void Greet(std::uint32_t connId, std::vector<std::string> cmds);
  // Puts the board into a send test (its counts at 0) and sends it the test
  // command. Nothing for a null board. Any thread.
  void SendTestCmd(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd);
  // Send tests: the network list's per-board test on a thread of its own, the
  // settings dialog's stress test on every board on the UI thread's timers, and
  // the stop that ends both and takes every board out of its test. UI thread.
  void StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, const std::string& cmd);
  void RunSendTest(const std::string& cmd);
  void StopSendTest();

 private:
  void GreetStep(std::uint32_t connId, std::vector<std::string> cmds, std::size_t next);
  void SendTestThread(tagSendTestJob& job, const CSendTestJobs::Sleep& sleep);
  void StressStep(std::string cmd, std::vector<std::shared_ptr<tagQZBoardInfo>> boards, std::size_t next,
                  int generation);

  const SendFn m_send;
  IUiExecutor& m_ui;
  const IBoardDirectory& m_boards;
  CSendTestTable& m_tests;  // any thread; it locks itself
  CSendRing m_ring;
  std::atomic<int> m_nStressGeneration{0};  // a stop makes pending stress steps stale
  // Built once at start-up, read by every thread after.
  std::string m_strBlankMiddle;
  std::string m_strBlankBottom;
  CSendTestJobs m_sendTests;                // joined before the links they use go
  // Last: joined before the ring it drains goes.
  CPeriodicWorker m_thread{"SendThread"};
};
