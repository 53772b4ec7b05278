// The hub's roads to the boards: the send ring (queued text frames), the
// direct sends, the greeting, the broadcasts behind the settings and the two
// send tests.
#include <chrono>
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/helpers.h"
#include "common/log.h"
#include "net/qzboardinfo.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kGreetingGap = 100ms;     // between two commands of one greeting
constexpr auto kSendTestGap = 500ms;     // between boards of a concurrency test
constexpr auto kStressTestGap = 20ms;    // between boards of the stress test
}  // namespace

// ---- Queued road --------------------------------------------------------------

void CQZLocalServerDlg::SendToBoard(std::uint32_t connId, int length, const std::string& frame) {
  // Never blocks the UI thread: a full ring (4999 frames waiting) drops the new
  // frame and leaves the waiting ones alone.
  if (frame.empty()) return;
  if (frame.size() % 2 != 0) {
    // Half a byte at the end: the board would read a cut frame.
    QZLOG("Error==>SendToBoard odd frame dropped:" << connId << " " << frame.size());
    return;
  }
  if (!m_boardSender.Queue(connId, length, frame)) {
    QZLOG("Error==>SendToBoard Ring Full, frame dropped:" << connId << " " << frame.size());
  }
}

void CQZLocalServerDlg::SendQueuedFrame(const tagSendItem* item) {
  if (item == nullptr) return;
  m_wfServer.SendCmd(item->m_dwConnID, item->m_strFrame);
}


// ---- Direct sends ---------------------------------------------------------------

void CQZLocalServerDlg::SendCmdToBoard(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd) {
  if (!board) return;
  m_wfServer.SendCmd(board->m_dwConnID.load(), cmd);
}

void CQZLocalServerDlg::SendCStringCmdToBoard(const std::shared_ptr<tagQZBoardInfo>& board,
                                              const std::wstring& cmd) {
  if (!board) return;
  SendCmdToBoard(board, WideToAnsi(cmd));
}

void CQZLocalServerDlg::QueryBoardStrength(const std::shared_ptr<tagQZBoardInfo>& board) {
  SendCmdToBoard(board, m_config.GetStrengthCmd());
}

void CQZLocalServerDlg::SendTestCmd(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd) {
  if (!board) return;
  board->SetTestMode(true);
  SendCmdToBoard(board, cmd);
}

void CQZLocalServerDlg::BroadcastCmd(const std::string& cmd) {
  // Offline mode-3 boards have connection id 0; the board server finds no
  // connection for them and sends nothing.
  for (const auto& board : GetBoards()) {
    if (board && board->m_nMode.load() == 3) SendCmdToBoard(board, cmd);
  }
}

// ---- Greeting -------------------------------------------------------------------

void CQZLocalServerDlg::GreetBoard(const std::shared_ptr<tagQZBoardInfo>& board) {
  if (!board) return;
  tagGreetingInput in;
  in.state = board->m_nState.load();
  in.mode = board->m_nMode.load();
  in.frameValue = board->m_nFrameValue.load();
  in.greetingFlag = m_config.IsGreetingCmdOn();
  in.pointerCmd = m_config.GetMouseCmd();
  in.heartbeatCmd = m_config.GetHeartbeatCmd();
  in.filterCmd = m_config.GetFilterCmd();
  std::vector<std::string> cmds = BuildGreeting(in);
  if (cmds.empty()) return;
  // Every command goes to the connection that came online; should the board
  // reconnect meanwhile, its new connection gets a greeting of its own.
  GreetStep(board->m_dwConnID.load(), std::move(cmds), 0);
}

void CQZLocalServerDlg::GreetStep(std::uint32_t connId, std::vector<std::string> cmds, std::size_t next) {
  // The gaps run on the loop's timers: the UI thread and other boards'
  // greetings go on while this board waits.
  m_wfServer.SendCmd(connId, cmds[next]);
  if (++next == cmds.size()) return;
  RunAfter(kGreetingGap, [this, connId, cmds = std::move(cmds), next]() mutable {
    GreetStep(connId, std::move(cmds), next);
  });
}

// ---- Settings behind the system settings dialog ---------------------------------

void CQZLocalServerDlg::SetFilter(bool on) {
  m_config.SetFilterCmd(on);
  BroadcastCmd(m_config.GetFilterCmd());
}

void CQZLocalServerDlg::SetHeartbeat(bool heartbeat, bool restart) {
  m_config.SetHeartbeatCmd(heartbeat, restart, 5, 10);
  BroadcastCmd(m_config.GetHeartbeatCmd());
}

void CQZLocalServerDlg::SetMouse(bool pointerOn, bool hoverOn, int x, int y) {
  m_config.SetMouseCmd(pointerOn, hoverOn, x, y);
  BroadcastCmd(m_config.GetMouseCmd());
}

void CQZLocalServerDlg::SetDataLog(bool on) {
  m_config.SetDataLog(on);
  m_wfServer.SetDataLog(on);
}

// ---- Send tests -----------------------------------------------------------------

void CQZLocalServerDlg::StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, int count,
                                      int interval) {
  if (boards.empty()) return;
  auto job = std::make_unique<tagSendTestJob>(CServerConfig::MakeTestCmd(static_cast<std::uint32_t>(count), interval));
  job->m_vecBoards = std::move(boards);
  m_sendTests.Start(std::move(job), [this](tagSendTestJob& j, const CSendTestJobs::Sleep& sleep) {
    SendTestThread(j, sleep);
  });
}

void CQZLocalServerDlg::SendTestThread(tagSendTestJob& job, const CSendTestJobs::Sleep& sleep) {
  for (const auto& board : job.m_vecBoards) {
    if (!board || board->m_nState.load() != kBoardOnline) continue;
    SendTestCmd(board, job.m_strCommand);
    if (!sleep(std::chrono::duration_cast<std::chrono::milliseconds>(kSendTestGap))) return;
  }
}

void CQZLocalServerDlg::RunSendTest(int count, int interval) {
  std::vector<std::shared_ptr<tagQZBoardInfo>> boards = GetBoards();
  if (boards.empty()) return;
  // On the UI thread, board after board, spaced by the loop's timers rather
  // than by sleeping on it.
  StressStep(CServerConfig::MakeTestCmd(static_cast<std::uint32_t>(count), interval), std::move(boards), 0,
             m_nStressGeneration.load());
}

void CQZLocalServerDlg::StressStep(std::string cmd, std::vector<std::shared_ptr<tagQZBoardInfo>> boards,
                                   std::size_t next, int generation) {
  if (generation != m_nStressGeneration.load()) return;  // stopped meanwhile
  while (next < boards.size()) {
    const auto& board = boards[next++];
    if (!board || board->m_nState.load() != kBoardOnline) continue;
    SendTestCmd(board, cmd);
    if (next < boards.size()) {
      RunAfter(kStressTestGap, [this, cmd = std::move(cmd), boards = std::move(boards), next, generation]() mutable {
        StressStep(std::move(cmd), std::move(boards), next, generation);
      });
    }
    return;
  }
}

void CQZLocalServerDlg::StopSendTest() {
  // Stopping also ends the tests still walking their boards, so that no board
  // is put back into test mode after this.
  ++m_nStressGeneration;
  m_sendTests.StopAll();
  for (const auto& board : GetBoards()) {
    if (board) board->SetTestMode(false);
  }
}
