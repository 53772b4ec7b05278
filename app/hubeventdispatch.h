// Routing of the events posted to the hub (common/hubevents.h) to their
// first-level handlers. Every handler runs on the UI thread and receives
// ownership of its payload; payloads of events that nobody handles (codes 3 to
// 6 and unknown codes) are freed by the dispatcher.
#pragma once

#include <cstdint>
#include <memory>

#include "common/hubevents.h"

class IHubEventHandler {
 public:
  virtual ~IHubEventHandler() = default;
  // Codes 0 and 1; the board is never null.
  virtual void OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) = 0;
  // Code 2; never null.
  virtual void OnBoardKeyEvent(std::unique_ptr<PenEvent> event) = 0;
  // Code 7; the event and its message are never null.
  virtual void OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) = 0;
  // Codes 8 and 9.
  virtual void OnRemoteLinkEvent(std::uint32_t connId, bool connected) = 0;
  // Code 10; the event and its message are never null.
  virtual void OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) = 0;
};

// Frees a message event the way its handlers must: ReleaseData on the message
// first, then the message and the event. Null is fine. Any thread.
void FreeMsgEvent(std::unique_ptr<tagMsgEvent> event);

// Hands the event to its handler. An event whose payload is missing is
// dropped, as is every code without a handler. UI thread only.
void DispatchHubEvent(HubEvent ev, IHubEventHandler& handler);
