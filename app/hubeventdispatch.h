// Routing of the events posted to the hub (common/hubevents.h) to their
// first-level handlers. Every handler runs on the UI thread and receives
// ownership of its payload; payloads of events that nobody handles (codes 3 to
// 6 and unknown codes) are freed by the dispatcher.
#pragma once

#include <cstdint>
#include <memory>

#include "common/hubevents.h"

class IUiExecutor;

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
// dropped, as is every code without a handler. UI thread only, which ui asserts.
void DispatchHubEvent(HubEvent ev, IHubEventHandler& handler, const IUiExecutor& ui);

// The sink that network and worker threads post to: each event is handed to
// the handler on the UI thread. A post the executor refuses (after quit) and a
// posted event that never runs free their payload, so nothing leaks on the way.
// Non-copyable; the executor and the handler must outlive it.
class CHubEventPoster final : public IEventSink {
 public:
  CHubEventPoster(IUiExecutor& ui, IHubEventHandler& handler) : m_ui(ui), m_handler(handler) {}
  CHubEventPoster(const CHubEventPoster&) = delete;
  CHubEventPoster& operator=(const CHubEventPoster&) = delete;

  // Never blocks on the UI thread. Any thread.
  void Post(HubEvent ev) override;
  // The WM_USER+121 handler: routes the event by its code. UI thread only.
  void OnWorkerEvent(HubEvent ev);

 private:
  IUiExecutor& m_ui;
  IHubEventHandler& m_handler;
};
