#include "app/meetingflow.h"

#include <string>
#include <utility>
#include <vector>

#include "app/boardoutput.h"
#include "app/textframe.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/uiexecutor.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"

namespace {
template <class T>
const T* As(const CQZComMsg& msg) {
  return dynamic_cast<const T*>(&msg);
}
}  // namespace

CMeetingFlow::CMeetingFlow(CMeetingRegistry& meetings, CWorkServer& workServer, IBoardOutput& output,
                           IUiExecutor& ui)
    : m_meetings(meetings), m_workServer(workServer), m_output(output), m_ui(ui) {
  m_ui.AssertCurrent();
}

bool CMeetingFlow::HandleWorkMsg(std::uint32_t connId, const CQZComMsg& msg) {
  m_ui.AssertCurrent();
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
      if (auto m = As<CJWUnitMeetingMsg>(msg)) return HandleUnitMeeting(connId, *m);
      break;
    case kJWPush:
      if (auto m = As<CJWPushMsg>(msg)) HandlePush(connId, *m);
      break;
    default:
      break;
  }
  return false;
}

bool CMeetingFlow::HandleUnitMeeting(std::uint32_t connId, const CJWUnitMeetingMsg& msg) {
  m_ui.AssertCurrent();
  auto client = m_workServer.FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) return false;
  tagMeetingRemains remains = m_meetings.TakeMeeting(msg.m_strMeetingId);
  if (!remains.meetings.empty()) {
    // Closes the requester too when it works in the meeting: meeting clients
    // first, then data clients.
    for (std::uint32_t id : remains.clients) m_workServer.DisconnectClient(id);
    m_meetings.Release(remains);
    QZLOG("Meeting Ended:" << msg.m_strMeetingId);
  }
  return msg.m_nEndFlag == 1;
}

void CMeetingFlow::HandlePush(std::uint32_t connId, const CJWPushMsg& msg) {
  m_ui.AssertCurrent();
  auto client = m_workServer.FindClient(connId);
  if (!client) return;
  const std::vector<std::uint32_t> targets = m_meetings.OnlineBoardsOf(client->GetMeetingId(), msg.m_vecBoardKeys);
  if (!targets.empty()) {
    const std::string frame = textframe::BuildTextFrame(msg);
    for (std::uint32_t target : targets) m_output.QueueFrame(target, frame);
  }
  // Answered whether or not a board was reached.
  m_workServer.SendPushReply(connId, msg.m_strMsgId, 1);
}

void CMeetingFlow::ReportBoardState(const std::shared_ptr<tagQZBoardInfo>& board, bool online) {
  m_ui.AssertCurrent();
  if (!board) return;
  std::vector<tagUserBoardInfo> report;
  const std::string target = m_meetings.ReportBoard(*board, online, report);
  if (target.empty()) return;
  if (online) {
    m_workServer.SendInitMembers(target, report);
  } else {
    m_workServer.SendMembersState(target, report);
  }
}

bool CMeetingFlow::SweepMeetings() {
  bool result = false;
  tagMeetingRemains removed = m_meetings.SweepMeetings(result);
  for (std::uint32_t id : removed.clients) m_workServer.DisconnectClient(id);
  if (!removed.meetings.empty()) {
    // Freed on the UI thread, where handlers may still hold these members. After
    // quit the task is refused and freed here: no handler runs any more then.
    auto remains = std::make_shared<tagMeetingRemains>(std::move(removed));
    CMeetingRegistry& meetings = m_meetings;
    m_ui.PostTask([&meetings, remains] { meetings.Release(*remains); });
  }
  return result;
}
