// The hub's work link: the work server's start and stop, and the routing of
// work-client messages to the components that handle them.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/qztmmsg.h"

// ---- Server start and stop -------------------------------------------------------------

void CQZLocalServerDlg::StartWorkServer() { m_workServer.Start(m_config.GetCenterPort()); }

void CQZLocalServerDlg::StopWorkServer() { m_workServer.Stop(); }

// ---- Work-client messages (UI thread) -------------------------------------------------

void CQZLocalServerDlg::OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) {
  m_loop.AssertCurrent();
  if (!event || !event->m_pMsg) {
    FreeMsgEvent(std::move(event));
    return;
  }
  const std::uint32_t connId = event->m_dwConnID;
  CQZComMsg& msg = *event->m_pMsg;
  switch (msg.m_nType) {
    case kJWRecgReq:
      if (auto m = dynamic_cast<const CJWRecgReqMsg*>(&msg)) m_recgFlow.HandleRecgReq(connId, *m);
      break;
    case kQZTMPaper:
      if (auto* paper = dynamic_cast<CQZTMPaperMsg*>(&msg)) {
        if (auto client = m_workServer.FindClient(connId)) {
          m_cards.HandleQuestionMsg(client->GetMeetingId(), *paper);
        }
      }
      break;
    default:
      // A meeting client may end the program with the meeting it ends.
      if (m_meetingFlow.HandleWorkMsg(connId, msg)) QuitApp();
      break;
  }
  FreeMsgEvent(std::move(event));
}
