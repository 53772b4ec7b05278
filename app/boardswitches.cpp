#include "app/boardswitches.h"

#include <cstdint>
#include <utility>

#include "app/boardsender.h"
#include "app/boardsends.h"
#include "common/serverconfig.h"
#include "common/uiexecutor.h"
#include "net/boarddirectory.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"

CBoardSwitches::CBoardSwitches(CServerConfig& config, CBoardSender& sender, IBoardDirectory& boards, CWFServer& server,
                               IUiExecutor& ui)
    : m_config(config), m_sender(sender), m_boards(boards), m_server(server), m_ui(ui) {
  m_ui.AssertCurrent();
}

// ---- Direct sends ---------------------------------------------------------------

void CBoardSwitches::SendCmd(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd) {
  if (!board) return;
  m_sender.SendCmd(board->m_dwConnID.load(), cmd);
}

void CBoardSwitches::QueryStrength(const std::shared_ptr<tagQZBoardInfo>& board) {
  SendCmd(board, m_config.GetStrengthCmd());
}

void CBoardSwitches::BroadcastCmd(const std::string& cmd) {
  // Offline mode-3 boards have connection id 0; the board server finds no
  // connection for them and sends nothing.
  for (const auto& board : m_boards.GetBoards()) {
    if (board && board->m_nMode.load() == 3) SendCmd(board, cmd);
  }
}

// ---- Greeting -------------------------------------------------------------------

void CBoardSwitches::Greet(const std::shared_ptr<tagQZBoardInfo>& board) {
  m_ui.AssertCurrent();
  if (!board) return;
  tagGreetingInput in;
  in.state = board->m_nState.load();
  in.mode = board->m_nMode.load();
  in.frameValue = board->m_nFrameValue.load();
  in.greetingFlag = m_config.IsGreetingCmdOn();
  in.pointerCmd = m_config.GetMouseCmd();
  in.heartbeatCmd = m_config.GetHeartbeatCmd();
  in.filterCmd = m_config.GetFilterCmd();
  m_sender.Greet(board->m_dwConnID.load(), BuildGreeting(in));
}

// ---- Settings behind the system settings dialog ---------------------------------

void CBoardSwitches::SetFilter(bool on) {
  m_ui.AssertCurrent();
  m_config.SetFilterCmd(on);
  BroadcastCmd(m_config.GetFilterCmd());
}

void CBoardSwitches::SetHeartbeat(bool heartbeat, bool restart) {
  m_ui.AssertCurrent();
  m_config.SetHeartbeatCmd(heartbeat, restart, 5, 10);
  BroadcastCmd(m_config.GetHeartbeatCmd());
}

void CBoardSwitches::SetMouse(bool pointerOn, bool hoverOn, int x, int y) {
  m_ui.AssertCurrent();
  m_config.SetMouseCmd(pointerOn, hoverOn, x, y);
  BroadcastCmd(m_config.GetMouseCmd());
}

void CBoardSwitches::SetDataLog(bool on) {
  m_ui.AssertCurrent();
  m_config.SetDataLog(on);
  m_server.SetDataLog(on);
}

int CBoardSwitches::MouseX() {
  m_ui.AssertCurrent();
  return m_config.GetMouseX();
}

int CBoardSwitches::MouseY() {
  m_ui.AssertCurrent();
  return m_config.GetMouseY();
}

// ---- Send tests (the board sender's) ------------------------------------------------

void CBoardSwitches::StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, int count, int interval) {
  m_ui.AssertCurrent();
  m_sender.StartSendTest(std::move(boards), CServerConfig::MakeTestCmd(static_cast<std::uint32_t>(count), interval));
}

void CBoardSwitches::RunSendTest(int count, int interval) {
  m_ui.AssertCurrent();
  m_sender.RunSendTest(CServerConfig::MakeTestCmd(static_cast<std::uint32_t>(count), interval));
}

void CBoardSwitches::StopSendTest() {
  m_ui.AssertCurrent();
  m_sender.StopSendTest();
}
