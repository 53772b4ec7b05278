// The hub's roads to the boards: the send ring (queued text frames), the
// direct sends, the greeting, the broadcasts behind the settings and the two
// send tests.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/helpers.h"
#include "common/log.h"
#include "net/qzboardinfo.h"

// ---- Queued road --------------------------------------------------------------

void CQZLocalServerDlg::SendToBoard(std::uint32_t connId, int /*length*/, const std::string& frame) {
  // The ring keeps the caller's length, which nothing reads; the frame's own
  // length is kept instead.
  m_boardSender.QueueFrame(connId, frame);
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
  m_boardSender.SendTestCmd(board, cmd);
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
  m_boardSender.Greet(board->m_dwConnID.load(), BuildGreeting(in));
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

// ---- Send tests (the board sender's) ------------------------------------------------

void CQZLocalServerDlg::StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, int count,
                                      int interval) {
  m_boardSender.StartSendTest(std::move(boards),
                              CServerConfig::MakeTestCmd(static_cast<std::uint32_t>(count), interval));
}

void CQZLocalServerDlg::RunSendTest(int count, int interval) {
  m_boardSender.RunSendTest(CServerConfig::MakeTestCmd(static_cast<std::uint32_t>(count), interval));
}

void CQZLocalServerDlg::StopSendTest() { m_boardSender.StopSendTest(); }
