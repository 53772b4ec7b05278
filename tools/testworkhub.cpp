#include "tools/testworkhub.h"

#include <algorithm>
#include <future>

#include "common/jwmsg.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"
#include "platform/clock.h"

CTestWorkHub::CTestWorkHub(CServerSettings settings)
    : m_llStartTime(qz::platform::WallMillis()), m_meetings(settings, [this] { return m_llStartTime; }) {
  m_ui = std::thread([this] { UiLoop(); });
  m_uiId = m_ui.get_id();
}

CTestWorkHub::~CTestWorkHub() {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_bQuit = true;
  }
  m_queueCv.notify_all();
  m_ui.join();
  tagMeetingRemains remains = m_meetings.TakeAllMeetings();
  m_meetings.Release(remains);
}

// ---- meetings and members (the real registry) --------------------------------------------

std::optional<tagMeetingView> CTestWorkHub::Snapshot(const std::string& meetingId) {
  return m_meetings.Snapshot(meetingId);
}

// ---- boards -------------------------------------------------------------------------------

std::shared_ptr<tagQZBoardInfo> CTestWorkHub::BoardOnline(std::uint32_t connId, const std::string& boardId, int mode,
                                                          bool keepFrameValue) {
  return m_meetings.BoardOnline(connId, boardId, mode, keepFrameValue);
}

std::shared_ptr<tagQZBoardInfo> CTestWorkHub::BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId, int mode,
                                                                 int frameValue) {
  return m_meetings.BoardOnlineWithSeq(connId, boardId, mode, frameValue);
}

std::shared_ptr<tagQZBoardInfo> CTestWorkHub::BoardOffline(std::uint32_t connId, const std::string& boardId) {
  return m_meetings.BoardOffline(connId, boardId);
}

std::shared_ptr<tagQZBoardInfo> CTestWorkHub::FindBoard(const std::string& boardId) const {
  return m_meetings.FindBoard(boardId);
}

std::shared_ptr<tagQZBoardInfo> CTestWorkHub::AddOnlineBoard(const std::string& boardId, std::uint32_t connId) {
  return m_meetings.BoardOnline(connId, boardId, 3, false);
}

// ---- UI thread ------------------------------------------------------------------------------

void CTestWorkHub::Post(HubEvent ev) {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_bQuit) {
      return;  // the payload is freed with ev
    }
    m_queue.emplace_back(std::move(ev), LoopTask());
  }
  m_queueCv.notify_all();
}

bool CTestWorkHub::PostTask(LoopTask task) {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_bQuit) {
      return false;  // the task is freed on return
    }
    m_queue.emplace_back(HubEvent{}, std::move(task));
  }
  m_queueCv.notify_all();
  return true;
}

IUiExecutor::TimerId CTestWorkHub::RunAfter(Clock::duration delay, LoopTask task) {
  TimerId id = 0;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_bQuit) {
      return 0;
    }
    m_timers.emplace(Clock::now() + delay, std::move(task));
    id = m_nextTimer++;
  }
  m_queueCv.notify_all();
  return id;
}

void CTestWorkHub::RunOnUi(const std::function<void()>& fn) {
  std::promise<void> done;
  auto future = done.get_future();
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.emplace_back(HubEvent{}, [&] {
      fn();
      done.set_value();
    });
  }
  m_queueCv.notify_all();
  future.wait();
}

void CTestWorkHub::UiLoop() {
  for (;;) {
    std::pair<HubEvent, LoopTask> item;
    {
      std::unique_lock<std::mutex> lock(m_queueMutex);
      for (;;) {
        const bool due = !m_timers.empty() && m_timers.begin()->first <= Clock::now();
        if (due || !m_queue.empty() || m_bQuit) break;
        if (m_timers.empty()) {
          m_queueCv.wait(lock);
        } else {
          m_queueCv.wait_until(lock, m_timers.begin()->first);
        }
      }
      if (!m_timers.empty() && m_timers.begin()->first <= Clock::now()) {
        item.second = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
      } else if (m_queue.empty()) {
        return;  // quit: timers not yet due are dropped with the hub
      } else {
        item = std::move(m_queue.front());
        m_queue.pop_front();
      }
    }
    if (item.second) {
      item.second();
    } else {
      Dispatch(item.first);
    }
    {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      ++m_nHandled;
    }
    m_queueCv.notify_all();
  }
}

void CTestWorkHub::Dispatch(HubEvent& ev) {
  if (ev.code != kEvWorkClientMsg || !ev.msg || !ev.msg->m_pMsg) {
    return;
  }
  const std::uint32_t connId = ev.msg->m_dwConnID;
  std::shared_ptr<CQZComMsg> msg(std::move(ev.msg->m_pMsg));
  {
    // Recorded first: whatever the handler sends, a peer that sees it finds the record.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_records.push_back(Record{connId, msg->m_nType, msg});
  }
  if (m_pServer != nullptr && m_bRouting) {
    switch (msg->m_nType) {
      case kJWInitClient:
        m_pServer->HandleInitClient(connId, static_cast<const CJWInitClientMsg&>(*msg));
        break;
      case kJWInitMeeting:
        m_pServer->HandleInitMeeting(connId, static_cast<const CJWInitMeetingMsg&>(*msg));
        break;
      case kJWBoardsDataPacketReply:
        m_pServer->HandleBoardsDataReply(connId, static_cast<const CJWBoardsDataPacketReplyMsg&>(*msg));
        break;
      case kJWAddDownBoards:
        m_pServer->HandleAddDownBoards(connId, static_cast<const CJWAddDownBoardsMsg&>(*msg));
        break;
      default:
        break;
    }
  }
  if (!m_bKeepMembers.load() && msg->m_nType == kJWInitMeeting) {
    std::vector<tagUserBoardInfo>().swap(static_cast<CJWInitMeetingMsg&>(*msg).m_vecMembers);
  }
}

std::vector<CTestWorkHub::Record> CTestWorkHub::Records() {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  return m_records;
}

std::size_t CTestWorkHub::CountType(int type) {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  return static_cast<std::size_t>(
      std::count_if(m_records.begin(), m_records.end(), [&](const Record& r) { return r.type == type; }));
}

bool CTestWorkHub::WaitFor(const std::function<bool(const std::vector<Record>&)>& pred,
                           std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  return m_queueCv.wait_for(lock, timeout, [&] { return pred(m_records); });
}

std::uint64_t CTestWorkHub::Handled() {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  return m_nHandled;
}
