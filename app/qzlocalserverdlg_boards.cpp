// The hub's board link: the board registry, the board server's start and stop,
// the board-state and board-key events and the board sweep.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/qzboardinfo.h"

namespace {
HubEvent BoardEvent(int code, std::shared_ptr<tagQZBoardInfo> board) {
  HubEvent ev;
  ev.code = code;
  ev.board = std::move(board);
  return ev;
}
}  // namespace

// ---- Registry -------------------------------------------------------------------
// The records live in the meeting registry, under its lock; the hub posts what
// changed once the registry let go of it.

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::BoardOnline(std::uint32_t connId, std::string boardId, int mode,
                                                               bool keepFrameValue) {
  std::shared_ptr<tagQZBoardInfo> board = m_meetings.BoardOnline(connId, boardId, mode, keepFrameValue);
  Post(BoardEvent(kEvBoardOnline, board));
  return board;
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::BoardOnlineWithSeq(std::uint32_t connId, std::string boardId,
                                                                      int mode, int frameValue) {
  std::shared_ptr<tagQZBoardInfo> board = m_meetings.BoardOnlineWithSeq(connId, boardId, mode, frameValue);
  Post(BoardEvent(kEvBoardOnline, board));
  return board;
}

void CQZLocalServerDlg::BoardOffline(std::uint32_t connId, std::string boardId) {
  if (std::shared_ptr<tagQZBoardInfo> board = m_meetings.BoardOffline(connId, boardId)) {
    Post(BoardEvent(kEvBoardOffline, std::move(board)));
  }
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::FindBoard(const std::string& boardId) {
  return m_meetings.FindBoard(boardId);
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::FindOnlineBoard(const std::string& boardId) {
  return m_meetings.FindOnlineBoard(boardId);
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::FindLiveBoard(const std::string& boardId) {
  return m_meetings.FindLiveBoard(boardId);
}

std::vector<std::shared_ptr<tagQZBoardInfo>> CQZLocalServerDlg::GetBoards() { return m_meetings.GetBoards(); }

bool CQZLocalServerDlg::SweepBoards() {
  // Records leave the registry here; whoever still holds one (a posted event, a
  // data client, a dialog's copy) keeps it valid until it lets go.
  const int removed = m_meetings.SweepBoards();
  for (int i = 0; i < removed; ++i) {
    NotifyBoardsRemoved();
  }
  return true;
}

void CQZLocalServerDlg::ReleaseBoards() { m_meetings.ClearBoards(); }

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
