#include "app/eventroutes.h"

#include "app/answercards.h"
#include "app/boardswitches.h"
#include "app/meetingflow.h"
#include "app/modekeys.h"
#include "app/recognitionflow.h"
#include "common/jwmsg.h"
#include "common/qztmmsg.h"
#include "common/uiexecutor.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"

// ---- Boards -------------------------------------------------------------------

void CEventRoutes::OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) {
  m_to.ui.AssertCurrent();
  if (!board) return;
  if (online) m_to.switches.Greet(board);
  m_to.meetingFlow.ReportBoardState(board, online);
}

void CEventRoutes::OnBoardKeyEvent(std::unique_ptr<PenEvent> event) {
  m_to.ui.AssertCurrent();
  // Key events other than status 6 carry no action.
  if (!event || event->m_nStatus != 6) return;
  const std::string boardId = event->m_strBoardId;
  const int hardKey = event->m_nHardKey;
  // Soft keys carry no meaning here.
  event.reset();
  RouteBoardKey(boardId, hardKey);
}

void CEventRoutes::RouteBoardKey(const std::string& boardId, int hardKey) {
  int inputMode = 0;
  if (!m_to.meetings.ReadMember(boardId, [&inputMode](const tagUserBoardInfo& m) { inputMode = m.m_nInputMode; })) {
    return;
  }
  if (hardKey < 1) return;
  if (inputMode >= 1) {
    m_to.modeKeys.HandleModeKey(boardId, hardKey);
  } else {
    m_to.cards.HandleAnswerKey(boardId, hardKey);
  }
}

// ---- Work clients -------------------------------------------------------------

void CEventRoutes::OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) {
  m_to.ui.AssertCurrent();
  if (!event || !event->m_pMsg) {
    FreeMsgEvent(std::move(event));
    return;
  }
  const std::uint32_t connId = event->m_dwConnID;
  CQZComMsg& msg = *event->m_pMsg;
  switch (msg.m_nType) {
    case kJWRecgReq:
      if (auto m = dynamic_cast<const CJWRecgReqMsg*>(&msg)) m_to.recg.HandleRecgReq(connId, *m);
      break;
    case kQZTMPaper:
      if (auto* paper = dynamic_cast<CQZTMPaperMsg*>(&msg)) {
        if (auto client = m_to.work.FindClient(connId)) {
          m_to.cards.HandleQuestionMsg(client->GetMeetingId(), *paper);
        }
      }
      break;
    default:
      // A meeting client may end the program with the meeting it ends.
      if (m_to.meetingFlow.HandleWorkMsg(connId, msg) && m_to.quit) m_to.quit();
      break;
  }
  FreeMsgEvent(std::move(event));
}

// ---- Recognition link ----------------------------------------------------------

void CEventRoutes::OnRemoteLinkEvent(std::uint32_t connId, bool connected) {
  m_to.ui.AssertCurrent();
  m_to.recg.OnLinkEvent(connId, connected);
}

void CEventRoutes::OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) {
  m_to.ui.AssertCurrent();
  m_to.recg.OnRemoteMsg(std::move(event));
}
