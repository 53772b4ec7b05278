// A small UI side for the work server's tests and load tools: the real board
// registry and meeting registry (which guards both with its own lock) that the
// server is handed, the event sink it posts to, and a UI thread of its own that
// takes the posted events and routes the work server's connection messages back
// to it the way the hub does (types 0, 2, 8 and 10); everything posted is
// recorded. It is the work server's UI-thread executor as well, so its
// UI-thread-only methods run there and nowhere else.
// It serves the board server as well (IBoardHub), so boards can stream into the
// records that data clients follow.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/hubevents.h"
#include "common/uiexecutor.h"
#include "net/boardhub.h"
#include "net/meetingregistry.h"
#include "net/serversettings.h"

class CWorkServer;

class CTestWorkHub : public IBoardHub, public IEventSink, public IUiExecutor {
 public:
  // One posted work-client message, as the UI thread saw it.
  struct Record {
    std::uint32_t connId = 0;
    int type = -1;
    std::shared_ptr<CQZComMsg> msg;
  };

  // Starts the UI thread. settings: the ones the servers are given, so that board
  // records share their time base and numbers (the defaults when left out).
  explicit CTestWorkHub(CServerSettings settings = CServerSettings{});
  CTestWorkHub(const CTestWorkHub&) = delete;
  CTestWorkHub& operator=(const CTestWorkHub&) = delete;
  // Ends the UI thread; frees meetings and members.
  ~CTestWorkHub() override;

  // The server the UI thread routes connection messages to (null: none). Before
  // traffic, or from the UI thread.
  void SetWorkServer(CWorkServer* server) { m_pServer = server; }
  // Routing of connection messages on (the default) or off.
  void SetRouting(bool on) { m_bRouting = on; }
  // Recorded init-meeting messages keep their member lists (the default); off for
  // floods, where the records would hold most of the process's memory.
  void SetKeepMembers(bool on) { m_bKeepMembers = on; }

  // The registry the work server is handed. Any thread.
  CMeetingRegistry& Meetings() { return m_meetings; }

  // ---- meetings for tests (any thread; the registry takes its lock) ----------------------
  bool HasMeeting(const std::string& meetingId) { return m_meetings.HasMeeting(meetingId); }
  std::string CurrentMeetingId() { return m_meetings.CurrentId(); }
  // A copy of the meeting: what socket threads change is read here. Out of line:
  // the copy's member records are complete only in the .cpp.
  std::optional<tagMeetingView> Snapshot(const std::string& meetingId);

  // ---- IBoardHub ----------------------------------------------------------------------
  std::shared_ptr<tagQZBoardInfo> BoardOnline(std::uint32_t connId, const std::string& boardId, int mode,
                                              bool keepFrameValue) override;
  std::shared_ptr<tagQZBoardInfo> BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId, int mode,
                                                     int frameValue) override;
  std::shared_ptr<tagQZBoardInfo> BoardOffline(std::uint32_t connId, const std::string& boardId) override;
  std::shared_ptr<tagQZBoardInfo> FindBoard(const std::string& boardId) const override;

  // ---- IEventSink: any thread ----------------------------------------------------------
  void Post(HubEvent ev) override;

  // ---- IUiExecutor: any thread ---------------------------------------------------------
  bool PostTask(LoopTask task) override;
  TimerId RunAfter(Clock::duration delay, LoopTask task) override;
  // Only the hub's own UI thread: it runs from construction on.
  bool IsCurrent() const override { return std::this_thread::get_id() == m_uiId; }

  // ---- for tests (any thread but the UI thread) ----------------------------------------------
  // Runs fn on the UI thread and waits for it.
  void RunOnUi(const std::function<void()>& fn);
  // Work-client messages the UI thread took, in order.
  std::vector<Record> Records();
  std::size_t CountType(int type);
  bool WaitFor(const std::function<bool(const std::vector<Record>&)>& pred, std::chrono::milliseconds timeout);
  // Number of events the UI thread handled (every code).
  std::uint64_t Handled();
  // A board record of the registry, made as if it came online on connId.
  std::shared_ptr<tagQZBoardInfo> AddOnlineBoard(const std::string& boardId, std::uint32_t connId = 1);

 private:
  void UiLoop();
  void Dispatch(HubEvent& ev);

  const std::int64_t m_llStartTime;  // the members' time base, as the hub's start time
  // Owns the board registry, under its own lock.
  CMeetingRegistry m_meetings;

  CWorkServer* m_pServer = nullptr;
  bool m_bRouting = true;
  std::atomic<bool> m_bKeepMembers{true};

  std::mutex m_queueMutex;  // the event queue and the records
  std::condition_variable m_queueCv;
  std::deque<std::pair<HubEvent, LoopTask>> m_queue;
  std::multimap<Clock::time_point, LoopTask> m_timers;  // guarded by m_queueMutex
  TimerId m_nextTimer = 1;                               // guarded by m_queueMutex
  std::vector<Record> m_records;
  std::uint64_t m_nHandled = 0;
  bool m_bQuit = false;
  std::thread m_ui;
  std::thread::id m_uiId;  // set before the thread runs anything
};
