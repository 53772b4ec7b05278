// The work server's connection handlers (UI thread) and the detach operations of
// the close path (socket threads).
#include <algorithm>

#include "common/jwmsg.h"
#include "common/log.h"
#include "common/uiexecutor.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"

std::size_t CWorkServer::CountOwnedMeetings(WKClientStruct& client) {
  m_ui.AssertCurrent();
  std::vector<std::string> owned;
  {
    std::lock_guard<std::mutex> lock(client.m_mutex);
    owned = client.m_vecOwnedMeetings;
  }
  // The registry is asked without the client's lock held; only the UI thread
  // changes the list, so the pruned copy replaces it whole.
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [&](const std::string& id) { return !m_meetings.IsOwnedBy(id, client.m_dwConnID); }),
              owned.end());
  std::lock_guard<std::mutex> lock(client.m_mutex);
  client.m_vecOwnedMeetings = owned;
  return owned.size();
}

void CWorkServer::HandleInitClient(CONNID connId, const CJWInitClientMsg& msg) {
  m_ui.AssertCurrent();
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  m_connections.Introduced(connId);
  {
    std::lock_guard<std::mutex> lock(client->m_mutex);
    if (client->m_bClosed) {
      return;
    }
    // Every init stores its kind; a client never gets a second sender.
    client->m_nKind.store(msg.m_nClientKind);
    client->m_nState.store(kWKInitialised);
    if (msg.m_nClientKind == kWKDataClient) {
      StartSender(client);
    }
  }
  CJWInitClientReplyMsg reply(msg.m_strMsgId);
  reply.m_nState = kWKInitialised;
  reply.m_dwServerTime = CServerSettings::TickNow() - m_settings.StartTick();
  SendComMsg(*client, reply);
}

void CWorkServer::HandleInitMeeting(CONNID connId, const CJWInitMeetingMsg& msg) {
  m_ui.AssertCurrent();
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) {
    return;
  }
  if (msg.m_nMode != 1 && msg.m_nMode != 2) {
    return;
  }

  const tagServerLimits limits = m_settings.Limits();
  const std::size_t membersCap = static_cast<std::size_t>(limits.nMembersPerMeeting);
  const CServerSettings settings = m_settings;
  const CMeetingRegistry::ParamTest isParam = [settings](const std::string& text) { return settings.MatchParam(text); };
  CJWInitMeetingReplyMsg reply(msg.m_strMsgId);
  reply.m_strMeetingId = msg.m_strMeetingId;
  reply.m_dwConnId = connId;
  tagJoinResult result;

  if (msg.m_nMode == 1) {
    const tagOpenPlan plan = m_meetings.PlanOpen(msg.m_strMeetingId, msg.m_strMeetingName, isParam, msg.m_vecMembers,
                                               membersCap);
    if (!plan.bAnswered) {
      return;  // another meeting is current and this one is not the Param meeting: no reply
    }
    const bool own = plan.nCode == 1 || plan.nCode == 2;
    // One client must not make the server hold meetings or members without
    // bound: past a cap the request changes nothing and is answered with 3.
    if (own && !plan.bParam) {
      const char* refused = nullptr;
      if (CountOwnedMeetings(*client) >= static_cast<std::size_t>(limits.nMeetingsPerClient)) {
        refused = "Meetings";
      } else if (plan.bOverMembersCap) {
        refused = "Members";
      }
      if (refused != nullptr) {
        QZLOG("Warning==>WKServer " << refused << " Cap Refused:" << connId << " " << msg.m_vecMembers.size());
        reply.m_byResult = 3;
        if (plan.bFound) {
          reply.m_ullFirstTime = static_cast<std::uint64_t>(plan.llCreateTime);
          reply.m_ullSecondTime = static_cast<std::uint64_t>(plan.llSecondTime);
        }
        SendComMsg(*client, reply);
        return;
      }
    }
    if (plan.bClear) {
      ClearMeetings();  // the registry takes its lock itself; clients are disconnected after it
    }
    result = m_meetings.Open(plan, msg.m_strMeetingId, msg.m_strMeetingName, own, connId, isParam, msg.m_vecMembers);
    if (!result.bFound) {
      return;
    }
    reply.m_byResult = static_cast<std::uint8_t>(plan.nCode);
    reply.m_strMeetingId = result.strMeetingId;
    if (result.bJoined) {
      std::lock_guard<std::mutex> lock(client->m_mutex);
      std::vector<std::string>& owned = client->m_vecOwnedMeetings;
      if (std::find(owned.begin(), owned.end(), result.strMeetingId) == owned.end()) {
        owned.push_back(result.strMeetingId);
      }
    }
  } else {
    result = m_meetings.Join(msg.m_strMeetingId, msg.m_strMeetingName, connId, msg.m_vecMembers, membersCap);
    if (result.bCapRefused) {
      QZLOG("Warning==>WKServer Members Cap Refused:" << connId << " " << msg.m_vecMembers.size());
    }
    reply.m_byResult = static_cast<std::uint8_t>(result.nCode);
  }
  if (result.bJoined || msg.m_nMode == 1) {
    reply.m_ullFirstTime = static_cast<std::uint64_t>(result.llFirstTime);
    reply.m_ullSecondTime = static_cast<std::uint64_t>(result.llSecondTime);
  }
  reply.m_vecMembers = std::move(result.linkedMembers);
  const std::string& meetingId = result.strMeetingId;

  // No lock is held: the records are the server's own from here.
  if (result.bJoined) {
    client->SetMeetingId(meetingId);
  }
  for (CONNID id : result.dataClients) {
    if (std::shared_ptr<WKClientStruct> data = FindClient(id)) {
      data->Resume(meetingId);  // it receives board data again
    }
  }
  SendComMsg(*client, reply);

  if (!result.otherClients.empty()) {
    CJWInitMembersMsg notice(NextMsgId());
    notice.m_strMeetingId = meetingId;
    notice.m_vecMembers = std::move(result.ownMembers);
    for (CONNID id : result.otherClients) {
      std::shared_ptr<WKClientStruct> other = FindClient(id);
      if (other && other->m_nKind.load() == kWKMeetingClient) {
        SendComMsg(*other, notice);
      }
    }
  }
}

void CWorkServer::HandleAddDownBoards(CONNID connId, const CJWAddDownBoardsMsg& msg) {
  m_ui.AssertCurrent();
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client || client->m_nKind.load() != kWKDataClient) {
    return;
  }
  const std::string current = client->GetMeetingId();
  if (!current.empty() && current != msg.m_strMeetingId) {
    return;
  }
  // A board without a start position is not followed: nothing to start it from.
  const std::size_t count = std::min(msg.m_vecBoardIds.size(), msg.m_vecStartPositions.size());
  const std::vector<std::string> boardIds(msg.m_vecBoardIds.begin(),
                                          msg.m_vecBoardIds.begin() + static_cast<std::ptrdiff_t>(count));
  // The id is set before the client is listed: a meeting client that leaves
  // once the listing is done must find it set, or its parking would miss this
  // client.
  client->SetMeetingId(msg.m_strMeetingId);
  std::vector<std::shared_ptr<tagQZBoardInfo>> live;
  if (!m_meetings.AttachDataClient(msg.m_strMeetingId, connId, boardIds, live)) {
    client->SetMeetingId(current);
    DisconnectClient(connId);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<tagClientBoardInfo> board = client->FindClientBoard(msg.m_vecBoardIds[i]);
    if (!board && live[i]) {
      board = client->AddClientBoard(live[i]);
    }
    if (!board) {
      continue;
    }
    board->m_dwValue.store(msg.m_dwValue);
    // The position first, then the base that lets the sender use it.
    board->m_nSendIndex.store(std::max(0, msg.m_vecStartPositions[i]));
    board->m_nSeqBase.store(0);
  }
  client->m_wake.Notify();  // the boards' points may go out now
}

void CWorkServer::HandleBoardsDataReply(CONNID connId, const CJWBoardsDataPacketReplyMsg& msg) {
  m_ui.AssertCurrent();
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  for (const tagJWBoardDataReplyPacket& ack : msg.m_vecReplies) {
    std::shared_ptr<tagClientBoardInfo> board = client->FindClientBoard(ack.m_strBoardId);
    if (!board) {
      continue;
    }
    const int base = board->m_nSeqBase.load();
    if (base < 0) {
      continue;
    }
    // An acknowledgement below the base restarts the board from its first point.
    const std::int64_t index = static_cast<std::int64_t>(ack.m_nAckSeq) - base;
    board->m_nSendIndex.store(index < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(index, INT32_MAX)));
  }
  client->m_wake.Notify();  // points from the acknowledged one on go out again
}

// The hub ends the meeting itself.
void CWorkServer::HandleUnitMeeting(CONNID, const CJWUnitMeetingMsg&) { m_ui.AssertCurrent(); }

// A sweep running meanwhile is no concern: it takes what it drops out of the
// registry under the registry's lock, so each meeting and member is freed once.
void CWorkServer::ClearMeetings() {
  m_ui.AssertCurrent();
  tagMeetingRemains remains = m_meetings.TakeAllMeetings();
  for (std::uint32_t id : remains.clients) DisconnectClient(id);
  m_meetings.Release(remains);
}

void CWorkServer::DetachMeetingClient(WKClientStruct& client) {
  std::vector<CONNID> dataClients;
  if (!m_meetings.LeaveAsMeetingClient(client.GetMeetingId(), client.m_dwConnID, dataClients)) {
    return;
  }
  for (CONNID id : dataClients) {
    if (std::shared_ptr<WKClientStruct> data = FindClient(id)) {
      data->Park();  // stops sending until the meeting is re-opened
    }
  }
}

void CWorkServer::DetachDataClient(WKClientStruct& client) {
  const CONNID connId = client.m_dwConnID;
  std::string meetingId = client.GetMeetingId();
  if (meetingId.empty()) {
    meetingId = client.GetParkedMeetingId();
  }
  m_meetings.LeaveAsDataClient(meetingId, connId);
  client.ClearMeetingIds();
  // The sender leaves its loop; a pass it is in gives back what it gathered.
  StopSender(client);
  std::vector<std::shared_ptr<tagClientBoardInfo>> boards = client.GetClientBoards();
  for (auto it = boards.rbegin(); it != boards.rend(); ++it) {
    (*it)->m_nSeqBase.store(-1);
  }
}
