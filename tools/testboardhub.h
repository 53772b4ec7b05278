// The board server's board hub for tests and load tools: the real board
// registry behind a mutex, and an event sink that records what the board
// server posts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/hubevents.h"
#include "net/boardhub.h"
#include "net/boardregistry.h"
#include "net/serversettings.h"

class CTestBoardHub : public IBoardHub, public IEventSink {
 public:
  // What arrived: online/offline posts and key events, in order.
  struct Record {
    int code = -1;
    std::string boardId;
    std::uint32_t connId = 0;  // the record's connection id when posted
    int status = 0;
    int hardKey = 0;
    int softKey = 0;
    int pointIndex = 0;
  };

  // settings: the ones the board server is given, so that records and points
  // share its time base (the defaults when left out).
  explicit CTestBoardHub(CServerSettings settings = CServerSettings{}) : m_registry(settings) {}

  std::shared_ptr<tagQZBoardInfo> BoardOnline(std::uint32_t connId, const std::string& boardId, int mode,
                                              bool keepFrameValue) override;
  std::shared_ptr<tagQZBoardInfo> BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId, int mode,
                                                     int frameValue) override;
  std::shared_ptr<tagQZBoardInfo> BoardOffline(std::uint32_t connId, const std::string& boardId) override;
  std::shared_ptr<tagQZBoardInfo> FindBoard(const std::string& boardId) const override;
  void Post(HubEvent ev) override;

  int Sweep(const std::function<bool(const std::string&)>& hasMember = {});
  std::vector<std::shared_ptr<tagQZBoardInfo>> GetBoards();
  std::vector<Record> Events();
  std::size_t CountEvents(int code, const std::string& boardId = {});
  // Waits until pred(events) holds; false on time-out. Any thread.
  bool WaitFor(const std::function<bool(const std::vector<Record>&)>& pred, std::chrono::milliseconds timeout);

 private:
  void Add(Record r);

  mutable std::mutex m_mutex;  // the registry and the recorded events
  std::condition_variable m_cv;
  CBoardRegistry m_registry;
  std::vector<Record> m_events;
};
