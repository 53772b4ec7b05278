// Events that the socket and worker threads hand to the hub's UI thread, and the
// sink they post them into. Payloads are owned by the event: whoever holds the
// event last frees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/qzcommsg.h"

struct tagQZBoardInfo;

enum HubEventCode : int {
  kEvBoardOnline = 0,
  kEvBoardOffline = 1,
  kEvBoardKey = 2,
  kEvUpstreamConnected = 3,
  kEvUpstreamClosed = 4,
  kEvUpstreamMainMsg = 5,
  kEvUpstreamBoardMsg = 6,
  kEvWorkClientMsg = 7,
  kEvRemoteConnected = 8,
  kEvRemoteClosed = 9,
  kEvRemoteText = 10,
};

// A decoded message and the connection that sent it.
struct tagMsgEvent {
  tagMsgEvent(std::uint32_t connId, std::unique_ptr<CQZComMsg> msg)
      : m_dwConnID(connId), m_pMsg(std::move(msg)) {}
  std::uint32_t m_dwConnID;
  std::unique_ptr<CQZComMsg> m_pMsg;
};

// A board's key frame.
struct PenEvent {
  explicit PenEvent(std::string boardId) : m_strBoardId(std::move(boardId)) {}
  std::string m_strBoardId;
  int m_nStatus = 0;
  int m_nHardKey = 0;
  int m_nSoftKey = 0;
  int m_nPointIndex = 0;
};

// One posted event: the code says which member is set.
struct HubEvent {
  int code = -1;
  std::shared_ptr<tagQZBoardInfo> board;  // codes 0, 1
  std::unique_ptr<PenEvent> pen;          // code 2
  std::unique_ptr<tagMsgEvent> msg;       // codes 5, 6, 7, 10
  std::uint32_t connId = 0;               // codes 3, 4, 8, 9
};

// Where events go. Post is any thread and never blocks on the UI thread; a post
// after the loop ended frees its payload.
class IEventSink {
 public:
  virtual ~IEventSink() = default;
  virtual void Post(HubEvent ev) = 0;
};
