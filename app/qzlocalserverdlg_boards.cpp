// The hub's board link: the board server's start and stop and the routing of
// the board-state and board-key events. The records live in the meeting
// registry, which the board server reports to and which posts what changed.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/qzboardinfo.h"

// ---- Board server ----------------------------------------------------------------

bool CQZLocalServerDlg::StartBoardServer() { return m_wfServer.Start(m_config.GetLocalWFPort()); }

void CQZLocalServerDlg::ApplyDataLogFlag() { m_wfServer.SetDataLog(m_config.GetDataLog()); }

void CQZLocalServerDlg::StopBoardServer() { m_wfServer.Stop(); }

// ---- Board events (UI thread) ----------------------------------------------------

void CQZLocalServerDlg::OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) {
  m_loop.AssertCurrent();
  if (!board) return;
  if (online) m_switches.Greet(board);
  m_meetingFlow.ReportBoardState(board, online);
}

void CQZLocalServerDlg::OnBoardKeyEvent(std::unique_ptr<PenEvent> event) {
  m_loop.AssertCurrent();
  // Key events other than status 6 carry no action.
  if (!event || event->m_nStatus != 6) return;
  const std::string boardId = event->m_strBoardId;
  const int hardKey = event->m_nHardKey;
  const int softKey = event->m_nSoftKey;
  event.reset();
  RouteBoardKey(boardId, hardKey, softKey);
}

// Answer keys go to the answer cards, keys in input mode 1 or more to the mode
// keys; members are read through the registry, under its lock.
void CQZLocalServerDlg::RouteBoardKey(const std::string& boardId, int hardKey, int softKey) {
  int inputMode = 0;
  if (!m_meetings.ReadMember(boardId, [&inputMode](const tagUserBoardInfo& m) { inputMode = m.m_nInputMode; })) {
    return;
  }
  if (hardKey >= 1) {
    if (inputMode >= 1) {
      m_modeKeys.HandleModeKey(boardId, hardKey);
    } else {
      m_cards.HandleAnswerKey(boardId, hardKey);
    }
  }
  // Soft keys carry no meaning here.
  (void)softKey;
}
