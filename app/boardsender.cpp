#include "app/boardsender.h"

#include <chrono>

#include "app/textframe.h"
#include "common/log.h"
#include "net/boarddirectory.h"
#include "net/qzboardinfo.h"
#include "net/sendtesttable.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kSendIdleWait = std::chrono::milliseconds(50);  // the ring is empty
constexpr auto kGreetingGap = 100ms;   // between two commands of one greeting
constexpr auto kSendTestGap = 500ms;   // between boards of a concurrency test
constexpr auto kStressTestGap = 20ms;  // between boards of the stress test
}  // namespace

void CBoardSender::Start() {
  m_ui.AssertCurrent();
  m_thread.Start([this] { return SendNext() ? CPeriodicWorker::Millis(0) : CPeriodicWorker::Millis(kSendIdleWait); });
}

bool CBoardSender::SendNext() {
  // The item stays the ring's and valid until this thread pops again.
  const tagSendItem* item = m_ring.Pop();
  if (item == nullptr) return false;
  m_send(item->m_dwConnID, item->m_strFrame);
  return true;
}

// ---- Board output ---------------------------------------------------------------

void CBoardSender::QueueFrame(std::uint32_t connId, const std::string& frame) {
  // Never blocks the UI thread: a full ring (4999 frames waiting) drops the new
  // frame and leaves the waiting ones alone.
  if (frame.empty()) return;
  if (frame.size() % 2 != 0) {
    // Half a byte at the end: the board would read a cut frame.
    QZLOG("Error==>SendToBoard odd frame dropped:" << connId << " " << frame.size());
    return;
  }
  if (!Queue(connId, static_cast<int>(frame.size()), frame)) {
    QZLOG("Error==>SendToBoard Ring Full, frame dropped:" << connId << " " << frame.size());
  }
}

void CBoardSender::QueueBlankFrames(std::uint32_t connId) {
  QueueFrame(connId, m_strBlankMiddle);
  QueueFrame(connId, m_strBlankBottom);
}

void CBoardSender::BuildBlankFrames() {
  m_ui.AssertCurrent();
  m_strBlankMiddle = textframe::BuildPlainFrame(textframe::kPosMiddle, std::string());
  m_strBlankBottom = textframe::BuildPlainFrame(textframe::kPosBottom, std::string());
}

// ---- Greeting -------------------------------------------------------------------

void CBoardSender::Greet(std::uint32_t connId, std::vector<std::string> cmds) {
  m_ui.AssertCurrent();
  // Every command goes to the connection that came online; should the board
  // reconnect meanwhile, its new connection gets a greeting of its own.
  if (cmds.empty()) return;
  GreetStep(connId, std::move(cmds), 0);
}

void CBoardSender::GreetStep(std::uint32_t connId, std::vector<std::string> cmds, std::size_t next) {
  // The gaps run on the loop's timers: the UI thread and other boards'
  // greetings go on while this board waits.
  m_send(connId, cmds[next]);
  if (++next == cmds.size()) return;
  m_ui.RunAfter(kGreetingGap, [this, connId, cmds = std::move(cmds), next]() mutable {
    GreetStep(connId, std::move(cmds), next);
  });
}

// ---- Send tests -----------------------------------------------------------------

void CBoardSender::SendTestCmd(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd) {
  if (!board) return;
  m_tests.Start(board);
  m_send(board->m_dwConnID.load(), cmd);
}

void CBoardSender::StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, const std::string& cmd) {
  m_ui.AssertCurrent();
  if (boards.empty()) return;
  auto job = std::make_unique<tagSendTestJob>(cmd);
  job->m_vecBoards = std::move(boards);
  m_sendTests.Start(std::move(job), [this](tagSendTestJob& j, const CSendTestJobs::Sleep& sleep) {
    SendTestThread(j, sleep);
  });
}

void CBoardSender::SendTestThread(tagSendTestJob& job, const CSendTestJobs::Sleep& sleep) {
  for (const auto& board : job.m_vecBoards) {
    if (!board || board->m_nState.load() != kBoardOnline) continue;
    SendTestCmd(board, job.m_strCommand);
    if (!sleep(std::chrono::duration_cast<std::chrono::milliseconds>(kSendTestGap))) return;
  }
}

void CBoardSender::RunSendTest(const std::string& cmd) {
  m_ui.AssertCurrent();
  std::vector<std::shared_ptr<tagQZBoardInfo>> boards = m_boards.GetBoards();
  if (boards.empty()) return;
  // On the UI thread, board after board, spaced by the loop's timers rather
  // than by sleeping on it.
  StressStep(cmd, std::move(boards), 0, m_nStressGeneration.load());
}

void CBoardSender::StressStep(std::string cmd, std::vector<std::shared_ptr<tagQZBoardInfo>> boards, std::size_t next,
                              int generation) {
  if (generation != m_nStressGeneration.load()) return;  // stopped meanwhile
  while (next < boards.size()) {
    const auto& board = boards[next++];
    if (!board || board->m_nState.load() != kBoardOnline) continue;
    SendTestCmd(board, cmd);
    if (next < boards.size()) {
      m_ui.RunAfter(kStressTestGap,
                    [this, cmd = std::move(cmd), boards = std::move(boards), next, generation]() mutable {
                      StressStep(std::move(cmd), std::move(boards), next, generation);
                    });
    }
    return;
  }
}

void CBoardSender::StopSendTest() {
  m_ui.AssertCurrent();
  // Stopping also ends the tests still walking their boards, so that no board
  // is put back into test mode after this.
  ++m_nStressGeneration;
  m_sendTests.StopAll();
  m_tests.StopAll();
}
