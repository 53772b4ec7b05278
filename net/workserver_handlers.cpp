// The work server's connection handlers (UI thread) and the detach operations of
// the close path (socket threads).
#include <algorithm>
#include <set>

#include "common/globals.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/serverconfig.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "net/workhub.h"
#include "net/workserver.h"
#include "platform/clock.h"

namespace {
bool MatchParam(const std::string& text) { return g_pServerConfig != nullptr && g_pServerConfig->MatchParam(text); }

// Copies of the meeting's linked members. Hub mutex held.
void CopyLinkedMembers(const CMeetingInfo& meeting, std::vector<tagUserBoardInfo>& out) {
  for (const tagUserBoardInfo* member : meeting.m_vecMembers) {
    if (member != nullptr && member->IsLinked()) {
      out.push_back(*member);
    }
  }
}
}  // namespace

std::size_t CWorkServer::CountOwnedMeetings(WKClientStruct& client) {
  std::lock_guard<std::mutex> lock(client.m_mutex);
  std::vector<std::string>& owned = client.m_vecOwnedMeetings;
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [&](const std::string& id) {
                               std::shared_ptr<CMeetingInfo> meeting = m_pHub->FindMeeting(id);
                               return !meeting || meeting->m_dwOwnerConnId != client.m_dwConnID;
                             }),
              owned.end());
  return owned.size();
}

bool CWorkServer::OverMembersCap(const CMeetingInfo* meeting, const std::vector<tagUserBoardInfo>& announced) {
  // Keys the meeting does not list yet; an empty key never becomes a member.
  std::set<std::string> added;
  for (const tagUserBoardInfo& member : announced) {
    if (!member.m_strBoardKey.empty() && (meeting == nullptr || meeting->FindMember(member.m_strBoardKey) == nullptr)) {
      added.insert(member.m_strBoardKey);
    }
  }
  const std::size_t held = meeting != nullptr ? meeting->m_vecMembers.size() : 0;
  return held + added.size() > static_cast<std::size_t>(CurrentServerLimits().nMembersPerMeeting);
}

void CWorkServer::HandleInitClient(CONNID connId, const CJWInitClientMsg& msg) {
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
      StartSender(*client);
    }
  }
  CJWInitClientReplyMsg reply(msg.m_strMsgId);
  reply.m_nState = kWKInitialised;
  reply.m_dwServerTime = GetTickCount() - (g_pServerConfig != nullptr ? g_pServerConfig->GetStartTick() : 0u);
  SendComMsg(*client, reply);
}

void CWorkServer::HandleInitMeeting(CONNID connId, const CJWInitMeetingMsg& msg) {
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) {
    return;
  }
  if (msg.m_nMode != 1 && msg.m_nMode != 2) {
    return;
  }

  std::unique_ptr<CJWInitMeetingReplyMsg> reply;
  std::vector<tagUserBoardInfo> ownMembers;  // members this requester announced (the notice)
  std::vector<CONNID> otherClients;          // the notice's receivers
  std::vector<CONNID> dataClients;           // data clients that resume
  std::string meetingId;
  bool joined = false;

  if (msg.m_nMode == 1) {
    std::shared_ptr<CMeetingInfo> meeting;
    int code = 0;
    bool create = false;
    bool clear = false;
    {
      std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
      meeting = m_pHub->FindMeeting(msg.m_strMeetingId);
      if (meeting) {
        code = meeting->HasOwner() ? 3 : 2;
      } else if (!m_pHub->PeekCurrentMeeting()) {
        code = 1;
        create = true;
        clear = MatchParam(msg.m_strMeetingName);
      } else if (MatchParam(msg.m_strMeetingName)) {
        code = 0;
        create = true;
        clear = true;
      } else {
        return;  // another meeting is current and this one is not the Param meeting: no reply
      }
      // One client must not make the server hold meetings or members without
      // bound: past a cap the request changes nothing and is answered with 3.
      // Opening the Param meeting clears all meetings first and takes its
      // members from the online boards, so no cap applies to it.
      const bool param = clear || (meeting && MatchParam(meeting->m_strKeyText));
      if ((code == 1 || code == 2) && !param) {
        const char* refused = nullptr;
        if (CountOwnedMeetings(*client) >= static_cast<std::size_t>(CurrentServerLimits().nMeetingsPerClient)) {
          refused = "Meetings";
        } else if (OverMembersCap(meeting.get(), msg.m_vecMembers)) {
          refused = "Members";
        }
        if (refused != nullptr) {
          QZLOG("Warning==>WKServer " << refused << " Cap Refused:" << connId << " " << msg.m_vecMembers.size());
          reply = std::make_unique<CJWInitMeetingReplyMsg>(msg.m_strMsgId);
          reply->m_byResult = 3;
          reply->m_strMeetingId = msg.m_strMeetingId;
          reply->m_dwConnId = connId;
          if (meeting) {
            reply->m_ullFirstTime = static_cast<std::uint64_t>(meeting->m_llCreateTime);
            reply->m_ullSecondTime = static_cast<std::uint64_t>(meeting->m_llSecondTime);
          }
        }
      }
    }
    if (reply) {
      SendComMsg(*client, *reply);
      return;
    }
    if (clear) {
      m_pHub->ClearMeetings();  // takes the hub mutex itself and disconnects clients after it
    }
    std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
    if (create) {
      meeting = m_pHub->AddMeeting(msg.m_strMeetingId, msg.m_strMeetingName, 0, 0);
      if (!meeting) {
        meeting = m_pHub->FindMeeting(msg.m_strMeetingId);
      }
      if (!meeting) {
        return;
      }
    }
    reply = std::make_unique<CJWInitMeetingReplyMsg>(msg.m_strMsgId);
    reply->m_byResult = static_cast<std::uint8_t>(code);
    reply->m_strMeetingId = meeting->m_strMeetingId;
    reply->m_dwConnId = connId;
    reply->m_ullFirstTime = static_cast<std::uint64_t>(meeting->m_llCreateTime);
    reply->m_ullSecondTime = static_cast<std::uint64_t>(meeting->m_llSecondTime);
    meetingId = meeting->m_strMeetingId;
    if (code == 1 || code == 2) {
      joined = true;
      meeting->m_dwOwnerConnId = connId;
      {
        std::lock_guard<std::mutex> own(client->m_mutex);
        std::vector<std::string>& owned = client->m_vecOwnedMeetings;
        if (std::find(owned.begin(), owned.end(), meeting->m_strMeetingId) == owned.end()) {
          owned.push_back(meeting->m_strMeetingId);
        }
      }
      if (!meeting->HasMeetingClient(connId)) {
        meeting->AddMeetingClient(connId);
      }
      if (MatchParam(meeting->m_strKeyText)) {
        m_pHub->SetCurrentMeeting(meeting, connId);
      } else {
        m_pHub->AddMeetingMembers(meeting, connId, msg.m_vecMembers);
      }
      CopyLinkedMembers(*meeting, reply->m_vecMembers);
      for (const tagUserBoardInfo* member : meeting->m_vecMembers) {
        if (member != nullptr && member->m_dwValue == connId) {
          ownMembers.push_back(*member);
        }
      }
      dataClients = meeting->m_vecDataClients;
    }
    if (meeting->m_vecMeetingClients.size() > 1 && !ownMembers.empty()) {
      for (CONNID other : meeting->m_vecMeetingClients) {
        if (other != connId) {
          otherClients.push_back(other);
        }
      }
    }
  } else {
    reply = std::make_unique<CJWInitMeetingReplyMsg>(msg.m_strMsgId);
    reply->m_strMeetingId = msg.m_strMeetingId;
    reply->m_dwConnId = connId;
    std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
    std::shared_ptr<CMeetingInfo> meeting = m_pHub->FindMeeting(msg.m_strMeetingId);
    if (!meeting) {
      reply->m_byResult = 6;
    } else if (meeting->m_strKeyText != msg.m_strMeetingName) {
      reply->m_byResult = 5;
    } else if (OverMembersCap(meeting.get(), msg.m_vecMembers)) {
      // Refused like a join with the wrong name: nothing changes.
      QZLOG("Warning==>WKServer Members Cap Refused:" << connId << " " << msg.m_vecMembers.size());
      reply->m_byResult = 5;
    } else {
      reply->m_byResult = 4;
      reply->m_ullFirstTime = static_cast<std::uint64_t>(meeting->m_llCreateTime);
      reply->m_ullSecondTime = static_cast<std::uint64_t>(meeting->m_llSecondTime);
      meetingId = meeting->m_strMeetingId;
      joined = true;
      if (!meeting->HasMeetingClient(connId)) {
        meeting->AddMeetingClient(connId);
      }
      m_pHub->AddMeetingMembers(meeting, connId, msg.m_vecMembers);
      CopyLinkedMembers(*meeting, reply->m_vecMembers);
    }
  }

  // The hub mutex is released: the records are the server's own from here.
  if (joined) {
    client->SetMeetingId(meetingId);
  }
  for (CONNID id : dataClients) {
    if (std::shared_ptr<WKClientStruct> data = FindClient(id)) {
      data->Resume(meetingId);  // it receives board data again
    }
  }
  SendComMsg(*client, *reply);

  if (!otherClients.empty()) {
    CJWInitMembersMsg notice(NextMsgId());
    notice.m_strMeetingId = meetingId;
    notice.m_vecMembers = std::move(ownMembers);
    for (CONNID id : otherClients) {
      std::shared_ptr<WKClientStruct> other = FindClient(id);
      if (other && other->m_nKind.load() == kWKMeetingClient) {
        SendComMsg(*other, notice);
      }
    }
  }
}

void CWorkServer::HandleAddDownBoards(CONNID connId, const CJWAddDownBoardsMsg& msg) {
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
  std::vector<std::shared_ptr<tagQZBoardInfo>> live(count);
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
    std::shared_ptr<CMeetingInfo> meeting = m_pHub->FindMeeting(msg.m_strMeetingId);
    if (meeting) {
      found = true;
      for (std::size_t i = 0; i < count; ++i) {
        live[i] = m_pHub->FindLiveBoard(msg.m_vecBoardIds[i]);
      }
      if (!meeting->HasDataClient(connId)) {
        meeting->AddDataClient(connId);
      }
      // Under the hub lock with the listing: a meeting client that leaves in
      // between must find the id set, or its parking would miss this client.
      client->SetMeetingId(msg.m_strMeetingId);
    }
  }
  if (!found) {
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
}

void CWorkServer::HandleBoardsDataReply(CONNID connId, const CJWBoardsDataPacketReplyMsg& msg) {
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
}

void CWorkServer::HandleUnitMeeting(CONNID connId, const CJWUnitMeetingMsg& msg) {
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
  std::shared_ptr<CMeetingInfo> meeting = m_pHub->FindMeeting(msg.m_strMeetingId);
  if (!meeting) {
    return;
  }
  for (const tagUserBoardInfo* member : meeting->m_vecMembers) {
    if (member != nullptr && member->IsLinked()) {
      // Nothing is ended here: the hub handles the unit meeting itself.
    }
  }
}

void CWorkServer::DetachMeetingClient(WKClientStruct& client) {
  const CONNID connId = client.m_dwConnID;
  std::vector<CONNID> dataClients;
  {
    std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
    std::shared_ptr<CMeetingInfo> meeting = m_pHub->FindMeeting(client.GetMeetingId());
    // Only a connection that owns or joined the meeting as a meeting client
    // leaves it here (a client can change its kind with a repeated init).
    if (!meeting || (meeting->m_dwOwnerConnId != connId && !meeting->HasMeetingClient(connId))) {
      return;
    }
    if (meeting->m_dwOwnerConnId == connId) {
      meeting->m_dwOwnerConnId = 0;  // the meeting sweep drops it if nobody re-opens it
    }
    meeting->RemoveMeetingClient(connId);
    for (tagUserBoardInfo* member : meeting->m_vecMembers) {
      if (member != nullptr && member->m_dwValue == connId) {
        member->m_dwValue = 0;
        member->m_byBoardState = 0;
      }
    }
    dataClients = meeting->m_vecDataClients;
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
  {
    std::lock_guard<std::mutex> lock(m_pHub->HubMutex());
    std::shared_ptr<CMeetingInfo> meeting = m_pHub->FindMeeting(meetingId);
    if (meeting && meeting->HasDataClient(connId)) {
      meeting->RemoveDataClient(connId);
    }
  }
  client.ClearMeetingIds();
  // The sender leaves its loop and is joined: no pass runs on the record after this.
  StopSender(client);
  std::vector<std::shared_ptr<tagClientBoardInfo>> boards = client.GetClientBoards();
  for (auto it = boards.rbegin(); it != boards.rend(); ++it) {
    (*it)->m_nSeqBase.store(-1);
  }
}
