#include "tools/testboardhub.h"

#include "net/qzboardinfo.h"

std::shared_ptr<tagQZBoardInfo> CTestBoardHub::BoardOnline(std::uint32_t connId, const std::string& boardId, int mode,
                                                           bool keepFrameValue) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    board = m_registry.Online(connId, boardId, mode, keepFrameValue);
  }
  Add(Record{kEvBoardOnline, board->m_strBoardId, connId});
  return board;
}

std::shared_ptr<tagQZBoardInfo> CTestBoardHub::BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId, int mode,
                                                                  int frameValue) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    board = m_registry.OnlineWithSeq(connId, boardId, mode, frameValue);
  }
  Add(Record{kEvBoardOnline, board->m_strBoardId, connId});
  return board;
}

std::shared_ptr<tagQZBoardInfo> CTestBoardHub::BoardOffline(std::uint32_t connId, const std::string& boardId) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    board = m_registry.Offline(connId, boardId);
  }
  if (board) {
    Add(Record{kEvBoardOffline, board->m_strBoardId, connId});
  }
  return board;
}

std::shared_ptr<tagQZBoardInfo> CTestBoardHub::FindBoard(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.Find(boardId);
}

void CTestBoardHub::Post(HubEvent ev) {
  Record r;
  r.code = ev.code;
  if (ev.pen) {
    r.boardId = ev.pen->m_strBoardId;
    r.status = ev.pen->m_nStatus;
    r.hardKey = ev.pen->m_nHardKey;
    r.softKey = ev.pen->m_nSoftKey;
    r.pointIndex = ev.pen->m_nPointIndex;
  } else if (ev.board) {
    r.boardId = ev.board->m_strBoardId;
  }
  Add(std::move(r));
}

int CTestBoardHub::Sweep(const std::function<bool(const std::string&)>& hasMember) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.Sweep(hasMember);
}

std::vector<std::shared_ptr<tagQZBoardInfo>> CTestBoardHub::GetBoards() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_registry.GetBoards();
}

std::vector<CTestBoardHub::Record> CTestBoardHub::Events() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events;
}

std::size_t CTestBoardHub::CountEvents(int code, const std::string& boardId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t n = 0;
  for (const auto& e : m_events) {
    n += e.code == code && (boardId.empty() || e.boardId == boardId) ? 1 : 0;
  }
  return n;
}

bool CTestBoardHub::WaitFor(const std::function<bool(const std::vector<Record>&)>& pred,
                            std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, timeout, [&] { return pred(m_events); });
}

void CTestBoardHub::Add(Record r) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(std::move(r));
  }
  m_cv.notify_all();
}
