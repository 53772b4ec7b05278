// The hub's work link: the work server's start and stop, the view of the hub
// it works through (IWorkHub), and the routing of work-client messages.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/qztmmsg.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

// ---- IWorkHub ------------------------------------------------------------------------

std::mutex& CQZLocalServerDlg::CWorkHubLink::HubMutex() { return m_hub.m_hubMutex; }

IEventSink& CQZLocalServerDlg::CWorkHubLink::Events() { return m_hub; }

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::CWorkHubLink::FindMeeting(const std::string& meetingId) {
  return m_hub.FindMeetingLocked(meetingId);
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::CWorkHubLink::PeekCurrentMeeting() { return m_hub.m_meetings.Current(); }

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::CWorkHubLink::AddMeeting(const std::string& meetingId,
                                                                         const std::string& keyText,
                                                                         std::uint64_t firstTime,
                                                                         std::uint64_t secondTime) {
  return m_hub.AddMeetingLocked(meetingId, keyText, firstTime, secondTime);
}

void CQZLocalServerDlg::CWorkHubLink::SetCurrentMeeting(const std::shared_ptr<CMeetingInfo>& meeting,
                                                        std::uint32_t value) {
  m_hub.SetCurrentMeetingLocked(meeting, value);
}

void CQZLocalServerDlg::CWorkHubLink::AddMeetingMembers(const std::shared_ptr<CMeetingInfo>& meeting,
                                                        std::uint32_t value,
                                                        const std::vector<tagUserBoardInfo>& announced) {
  m_hub.AddMeetingMembersLocked(meeting, value, announced);
}

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::CWorkHubLink::FindLiveBoard(const std::string& boardId) {
  return m_hub.m_boards.FindLive(boardId);
}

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
      if (auto m = As<CJWRecgReqMsg>(msg)) HandleRecgReq(connId, *m);
      break;
    case kQZTMPaper:
      if (auto* paper = dynamic_cast<CQZTMPaperMsg*>(&msg)) {
        if (auto client = m_workServer.FindClient(connId)) {
          if (auto meeting = FindMeeting(client->GetMeetingId())) HandleQuestionMsg(meeting, *paper);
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
  std::vector<std::uint32_t> targets;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    if (auto meeting = FindMeetingLocked(client->GetMeetingId())) {
      // Only members that still belong to this meeting, on boards online now.
      auto reach = [&](const tagUserBoardInfo* member) {
        if (!member || member->m_strMeetingId != meeting->m_strMeetingId) return;
        if (auto board = m_boards.FindOnline(member->m_strBoardKey)) targets.push_back(board->m_dwConnID.load());
      };
      if (msg->m_vecBoardKeys.empty()) {
        for (const tagUserBoardInfo* member : meeting->m_vecMembers) reach(member);
      } else {
        for (const std::string& key : msg->m_vecBoardKeys) reach(meeting->FindMember(key));
      }
    }
  }
  if (!targets.empty()) {
    const std::string frame = BuildTextFrame(*msg);
    for (std::uint32_t target : targets) SendToBoard(target, static_cast<int>(frame.size()), frame);
  }
  // Answered whether or not a board was reached.
  m_workServer.SendPushReply(connId, msg->m_strMsgId, 1);
}
