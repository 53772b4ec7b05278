// The routes of the events the links and threads post (common/hubevents.h):
// each goes, on the UI thread, to the component that does the work. A board
// that came online is greeted, and every board's coming and going is reported
// to the meeting clients; a board's keys go to the mode keys or the answer
// cards by its member's input mode; work-client messages go to the recognition
// flow (recognition requests), the answer cards (question cards) or the
// meeting flow, which may end the program with a meeting; the recognition
// link's events go to the recognition flow.
//
// Holds references only: everything it is handed must outlive it. Every
// handler runs on the UI thread, which it asserts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/hubeventdispatch.h"

class CAnswerCards;
class CBoardSwitches;
class CMeetingFlow;
class CMeetingRegistry;
class CModeKeys;
class CRecognitionFlow;
class CWorkServer;
class IUiExecutor;

// The components the events go to.
struct tagEventTargets {
  IUiExecutor& ui;
  CMeetingRegistry& meetings;    // the member of a board that pressed a key
  CWorkServer& work;             // the meeting of a work client
  CBoardSwitches& switches;      // greetings
  CMeetingFlow& meetingFlow;     // board-state reports, meeting messages
  CModeKeys& modeKeys;           // keys in input mode 1 or more
  CAnswerCards& cards;           // answer keys, question cards
  CRecognitionFlow& recg;        // recognition requests, the link's events
  std::function<void()> quit;    // a meeting client ended the program
};

class CEventRoutes final : public IHubEventHandler {
 public:
  explicit CEventRoutes(tagEventTargets targets) : m_to(std::move(targets)) {}
  CEventRoutes(const CEventRoutes&) = delete;
  CEventRoutes& operator=(const CEventRoutes&) = delete;

  // ---- IHubEventHandler: UI thread only ----
  void OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) override;
  void OnBoardKeyEvent(std::unique_ptr<PenEvent> event) override;
  void OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) override;
  void OnRemoteLinkEvent(std::uint32_t connId, bool connected) override;
  void OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) override;

 private:
  // Answer keys to the answer cards, keys in input mode 1 or more to the mode
  // keys; the member is read under the registry's lock. UI thread.
  void RouteBoardKey(const std::string& boardId, int hardKey);

  const tagEventTargets m_to;
};
