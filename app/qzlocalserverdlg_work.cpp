// The hub's work link: the work server's start and stop, the view of the hub
// it works through (IWorkHub), and the routing of work-client messages.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "app/textframe.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/qztmmsg.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

// ---- IWorkHub ------------------------------------------------------------------------

CMeetingRegistry& CQZLocalServerDlg::CWorkHubLink::Meetings() { return m_hub.m_meetings; }

IEventSink& CQZLocalServerDlg::CWorkHubLink::Events() { return m_hub; }

void CQZLocalServerDlg::CWorkHubLink::ClearMeetings() { m_hub.ClearMeetings(); }

// ---- Server start and stop -------------------------------------------------------------

void CQZLocalServerDlg::StartWorkServer() { m_workServer.Start(m_config.GetCenterPort()); }

void CQZLocalServerDlg::StopWorkServer() { m_workServer.Stop(); }

// ---- Work-client messages (UI thread) -------------------------------------------------

namespace {
template <class T>
const T* As(const CQZComMsg& msg) {
  return dynamic_cast<const T*>(&msg);
}
}  // namespace

void CQZLocalServerDlg::OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) {
  m_loop.AssertCurrent();
  if (!event || !event->m_pMsg) {
    FreeMsgEvent(std::move(event));
    return;
  }
  const std::uint32_t connId = event->m_dwConnID;
  CQZComMsg& msg = *event->m_pMsg;
  switch (msg.m_nType) {
    case kJWInitClient:
      if (auto m = As<CJWInitClientMsg>(msg)) m_workServer.HandleInitClient(connId, *m);
      break;
    case kJWInitMeeting:
      if (auto m = As<CJWInitMeetingMsg>(msg)) m_workServer.HandleInitMeeting(connId, *m);
      break;
    case kJWBoardsDataPacketReply:
      if (auto m = As<CJWBoardsDataPacketReplyMsg>(msg)) m_workServer.HandleBoardsDataReply(connId, *m);
      break;
    case kJWAddDownBoards:
      if (auto m = As<CJWAddDownBoardsMsg>(msg)) m_workServer.HandleAddDownBoards(connId, *m);
      break;
    case kJWUnitMeeting:
      HandleUnitMeeting(connId, As<CJWUnitMeetingMsg>(msg));
      break;
    case kJWPush:
      HandlePush(connId, As<CJWPushMsg>(msg));
      break;
    case kJWRecgReq:
      if (auto m = As<CJWRecgReqMsg>(msg)) m_recgFlow.HandleRecgReq(connId, *m);
      break;
    case kQZTMPaper:
      if (auto* paper = dynamic_cast<CQZTMPaperMsg*>(&msg)) {
        if (auto client = m_workServer.FindClient(connId)) {
          m_cards.HandleQuestionMsg(client->GetMeetingId(), *paper);
        }
      }
      break;
    default:
      break;
  }
  FreeMsgEvent(std::move(event));
}

// ---- Pushed texts (UI thread) ------------------------------------------------------------

void CQZLocalServerDlg::HandlePush(std::uint32_t connId, const CJWPushMsg* msg) {
  if (!msg) return;
  auto client = m_workServer.FindClient(connId);
  if (!client) return;
  const std::vector<std::uint32_t> targets = m_meetings.OnlineBoardsOf(client->GetMeetingId(), msg->m_vecBoardKeys);
  if (!targets.empty()) {
    const std::string frame = textframe::BuildTextFrame(*msg);
    for (std::uint32_t target : targets) m_boardSender.QueueFrame(target, frame);
  }
  // Answered whether or not a board was reached.
  m_workServer.SendPushReply(connId, msg->m_strMsgId, 1);
}
