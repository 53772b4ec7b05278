// The hub's board link: the board registry, the board server's start and stop,
// the board-state and board-key events and the board sweep.
#include <utility>

#include "app/qzlocalserverdlg.h"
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

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::BoardOnline(std::uint32_t connId, std::string boardId, int mode,
                                                               bool keepFrameValue) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    board = m_boards.Online(connId, boardId, mode, keepFrameValue);
  }
  Post(BoardEvent(kEvBoardOnline, board));
  return board;
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::BoardOnlineWithSeq(std::uint32_t connId, std::string boardId,
                                                                      int mode, int frameValue) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    board = m_boards.OnlineWithSeq(connId, boardId, mode, frameValue);
  }
  Post(BoardEvent(kEvBoardOnline, board));
  return board;
}

void CQZLocalServerDlg::BoardOffline(std::uint32_t connId, std::string boardId) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    board = m_boards.Offline(connId, boardId);
  }
  if (board) {
    Post(BoardEvent(kEvBoardOffline, std::move(board)));
  }
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::FindBoard(const std::string& boardId) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_boards.Find(boardId);
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::FindOnlineBoard(const std::string& boardId) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_boards.FindOnline(boardId);
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::FindLiveBoard(const std::string& boardId) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_boards.FindLive(boardId);
}

std::vector<std::shared_ptr<tagQZBoardInfo>> CQZLocalServerDlg::GetBoards() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_boards.GetBoards();
}

bool CQZLocalServerDlg::BoardHasMemberLocked(const std::string& boardId) const {
  return m_meetings.HasMember(boardId);
}

bool CQZLocalServerDlg::SweepBoards() {
  int removed = 0;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    removed = m_boards.Sweep([this](const std::string& id) { return BoardHasMemberLocked(id); });
  }
  // Records leave the registry here; whoever still holds one (a posted event, a
  // data client, a dialog's copy) keeps it valid until it lets go.
  for (int i = 0; i < removed; ++i) {
    NotifyBoardsRemoved();
  }
  return true;
}

void CQZLocalServerDlg::ReleaseBoards() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  m_boards.Clear();
}

// ---- Board server ----------------------------------------------------------------

bool CQZLocalServerDlg::StartBoardServer() { return m_wfServer.Start(m_config.GetLocalWFPort()); }

void CQZLocalServerDlg::ApplyDataLogFlag() { m_wfServer.SetDataLog(m_config.GetDataLog()); }

void CQZLocalServerDlg::StopBoardServer() { m_wfServer.Stop(); }

// ---- Board events (UI thread) ----------------------------------------------------

void CQZLocalServerDlg::OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) {
  m_loop.AssertInLoopThread();
  if (!board) return;
  if (online) GreetBoard(board);
  ReportBoardState(board, online);
}

void CQZLocalServerDlg::OnBoardKeyEvent(std::unique_ptr<PenEvent> event) {
  m_loop.AssertInLoopThread();
  // Key events other than status 6 carry no action.
  if (!event || event->m_nStatus != 6) return;
  const std::string boardId = event->m_strBoardId;
  const int hardKey = event->m_nHardKey;
  const int softKey = event->m_nSoftKey;
  event.reset();
  RouteBoardKey(boardId, hardKey, softKey);
}
