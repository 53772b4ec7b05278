// The work server's sends: the data pump of the data clients' sender threads and
// every message the hub sends through the server.
#include <algorithm>

#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"
#include "common/tminfomanager.h"
#include "common/uiexecutor.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"

namespace {
// A generous bound on what one board packet adds to a type-7 body besides its
// points: board id, first sequence, list headers, one length per point, total.
std::size_t PacketOverhead(const tagJWBoardDataPacket& packet) {
  return packet.m_strBoardId.size() + 24 + 5 * packet.m_vecRecordLens.size();
}

// The packed form of a point, cached in the point by the first sender that makes
// it. `scratch` holds the bytes when another thread is storing its copy right now.
const std::uint8_t* PackedBytes(tagQZDataPacket& point, std::vector<std::uint8_t>& scratch, int& length) {
  const std::uint8_t* bytes = point.CachedBytes(length);
  if (bytes != nullptr) {
    return bytes;
  }
  PackedPenPoint packed;
  packed.m_dwTime = static_cast<std::uint32_t>(point.m_nTime);
  packed.m_byStatus = static_cast<std::uint8_t>((point.m_byBitsB << 4) | (point.m_byStatus & 0x0F));
  packed.m_fX = point.m_fNormFlipY;
  packed.m_fY = point.m_fNormX;
  packed.m_fPressure = point.m_fPressure;
  packed.m_byKey1 = point.m_byHardKey;
  packed.m_byKey2 = point.m_bySoftKey;
  scratch.clear();
  PackPenPoint(packed, scratch);
  point.CacheBytes(scratch.data(), static_cast<int>(scratch.size()));
  bytes = point.CachedBytes(length);
  if (bytes != nullptr) {
    return bytes;
  }
  length = static_cast<int>(scratch.size());
  return scratch.data();
}
}  // namespace

// ---- data pump -------------------------------------------------------------------

CWorkServer::PumpResult CWorkServer::PumpBoardsData(WKClientStruct& client) {
  PumpResult result;
  if (client.GetMeetingId().empty()) {
    return result;
  }
  struct Taken {
    std::shared_ptr<tagClientBoardInfo> board;
    int from;
    int to;
  };
  std::vector<tagJWBoardDataPacket> packets;
  std::vector<Taken> taken;
  std::size_t budget = 0;
  bool failed = false;

  // Hands the gathered packets back: their boards resume from where they were.
  auto giveBack = [&] {
    for (Taken& t : taken) {
      int expected = t.to;
      t.board->m_nSendIndex.compare_exchange_strong(expected, t.from);
    }
    taken.clear();
    packets.clear();
    budget = 0;
  };
  // Sends the gathered packets as one message; positions stay advanced only for
  // what went out.
  auto flush = [&] {
    if (packets.empty()) {
      return;
    }
    CJWBoardsDataPacketMsg msg(NextMsgId());
    std::int32_t raw = 0;
    for (tagJWBoardDataPacket& packet : packets) {
      raw += packet.m_nTotal;
    }
    msg.m_vecPackets = std::move(packets);
    msg.m_nRawTotal = raw;
    packets.clear();
    if (SendDownBoardsDataMsg(client, msg)) {
      result.sent = true;
      taken.clear();
      budget = 0;
    } else {
      failed = true;
      giveBack();
    }
  };

  std::vector<std::uint8_t> scratch;
  scratch.reserve(64);
  for (const std::shared_ptr<tagClientBoardInfo>& followed : client.GetClientBoards()) {
    std::shared_ptr<tagQZBoardInfo> board = followed->m_pBoard.lock();
    const int base = followed->m_nSeqBase.load();
    if (board && board->m_nState.load() == kBoardOnline && base >= 0) {
      int from = followed->m_nSendIndex.load();
      const int count = board->GetPointCount();
      if (from < count) {
        from = std::max(from, 0);
        const int to = std::min(count, from + kPointsPerPass);
        if (to < count) {
          result.pending = true;
        }
        tagJWBoardDataPacket packet(followed->m_strBoardId);
        packet.m_nFirstSeq = base + from;
        for (int i = from; i < to; ++i) {
          int length = 0;
          const std::uint8_t* bytes = PackedBytes(*board->GetPoint(i), scratch, length);
          packet.AppendRecord(bytes, static_cast<std::size_t>(length));
        }
        // An acknowledgement that moved the position meanwhile wins: the packet
        // is dropped and the next pass starts where the client asked.
        int expected = from;
        if (packet.m_nTotal > 0 && followed->m_nSendIndex.compare_exchange_strong(expected, to)) {
          const std::size_t size = static_cast<std::size_t>(packet.m_nTotal) + PacketOverhead(packet);
          if (!packets.empty() && budget + size > kDataBodyBudget) {
            flush();
          }
          budget += size;
          packets.push_back(std::move(packet));
          taken.push_back(Taken{followed, from, to});
        }
      }
    }
    if (client.m_nState.load() != kWKInitialised) {
      giveBack();  // the client is going: nothing more is sent, nothing is skipped
      result.sent = true;
      return result;
    }
  }
  flush();
  if (failed) {
    result.pending = false;  // a refused send is not retried at full speed
    result.refused = true;
  }
  return result;
}

void CWorkServer::WaitForPoints(WKClientStruct& client, std::chrono::milliseconds most) {
  auto stopped = [&] { return client.m_nState.load() != kWKInitialised; };
  // News from here on ends the wait; what came before is seen by the looks below.
  client.m_wake.Arm();
  if (client.GetMeetingId().empty()) {
    client.m_wake.WaitForNews(most, stopped);  // its meeting coming back wakes it
    return;
  }
  std::vector<std::shared_ptr<tagQZBoardInfo>> listed;
  bool ready = false;
  for (const std::shared_ptr<tagClientBoardInfo>& followed : client.GetClientBoards()) {
    std::shared_ptr<tagQZBoardInfo> board = followed->m_pBoard.lock();
    if (!board) {
      continue;
    }
    // Listed first, then looked at: a point stored after this look wakes the sender.
    const int count = board->AddPointWaiter(client.m_wake);
    listed.push_back(std::move(board));
    if (listed.back()->m_nState.load() == kBoardOnline && followed->m_nSeqBase.load() >= 0 &&
        followed->m_nSendIndex.load() < count) {
      ready = true;
      break;
    }
  }
  if (!ready) {
    client.m_wake.WaitForNews(most, stopped);
  }
  for (const std::shared_ptr<tagQZBoardInfo>& board : listed) {
    board->RemovePointWaiter(client.m_wake);
  }
}

// ---- sends -----------------------------------------------------------------------

bool CWorkServer::SendFrame(WKClientStruct& client, const std::vector<std::uint8_t>& frame, int type,
                            const std::uint8_t* logBytes, std::size_t logLength) {
  if (!frame.empty() && m_connections.Layer().Send(client.m_dwConnID, frame.data(), static_cast<int>(frame.size()), 0)) {
    return true;
  }
  const std::size_t bodyLength = frame.size() >= kFrameHeaderSize ? frame.size() - kFrameHeaderSize : 0;
  QZLOG("Error==>WorkServer Sender Failed: " << client.m_dwConnID << ":" << type << ":" << bodyLength << ":"
                                             << BytesToHex(logBytes, logLength));
  return false;
}

bool CWorkServer::SendComMsg(WKClientStruct& client, const CQZComMsg& msg) {
  switch (msg.m_nType) {
    case kJWInitClientReply:
    case kJWInitMeetingReply:
    case kJWInitMembers:
    case kJWUnitMembers:
    case kJWMembersState:
    case kJWBoardsDataPacketReply:
    case kJWInitBoardsReply:
    case kJWUnitMeetingReply:
    case kJWPushReply:
    case kJWRecgResp:
    case kQZTMUserAnswerInfosBroad:
      break;
    default:
      return false;
  }
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  if (frame.empty()) {
    // Too large for one frame (or not encodable): never sent with a wrapped length.
    QZLOG("Error==>WorkServer Sender Failed: " << client.m_dwConnID << ":" << msg.m_nType << ":"
                                               << EncodeMsgBody(msg).size() << ":");
    return false;
  }
  return SendFrame(client, frame, msg.m_nType, frame.data() + kFrameHeaderSize, frame.size() - kFrameHeaderSize);
}

bool CWorkServer::SendDownBoardsDataMsg(WKClientStruct& client, const CJWBoardsDataPacketMsg& msg) {
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  if (frame.empty()) {
    QZLOG("Error==>WorkServer Sender Failed: " << client.m_dwConnID << ":" << msg.m_nType << ":" << msg.m_nRawTotal
                                               << ":");
    return false;
  }
  return SendFrame(client, frame, msg.m_nType, frame.data() + kFrameHeaderSize, frame.size() - kFrameHeaderSize);
}

bool CWorkServer::SendTMPaperPacketMsg(WKClientStruct& client, const CQZTMPaperMsg& msg) {
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  if (frame.empty()) {
    QZLOG("Error==>WorkServer Sender Failed: " << client.m_dwConnID << ":" << msg.m_nType << ":" << msg.m_nBlobTotal
                                               << ":");
    return false;
  }
  return SendFrame(client, frame, msg.m_nType, frame.data(), frame.size());
}

std::vector<std::shared_ptr<WKClientStruct>> CWorkServer::MeetingClientsOf(const std::string& meetingId,
                                                                         CONNID except) {
  const std::vector<CONNID> ids = m_meetings.MeetingClients(meetingId);
  std::vector<std::shared_ptr<WKClientStruct>> out;
  for (CONNID id : ids) {
    if (id == except) {
      continue;
    }
    std::shared_ptr<WKClientStruct> client = FindClient(id);
    if (client && client->m_nKind.load() == kWKMeetingClient) {
      out.push_back(std::move(client));
    }
  }
  return out;
}

void CWorkServer::SendMembersMsg(int type, const std::string& meetingId,
                                 const std::vector<tagUserBoardInfo>& members) {
  if (members.empty()) {
    return;
  }
  const auto targets = MeetingClientsOf(meetingId);
  if (type == kJWInitMembers) {
    CJWInitMembersMsg msg(NextMsgId());
    msg.m_strMeetingId = meetingId;
    msg.m_vecMembers = members;
    for (const auto& client : targets) {
      SendComMsg(*client, msg);
    }
  } else {
    CJWUnitMembersMsg msg(NextMsgId());
    msg.m_strMeetingId = meetingId;
    msg.m_vecMembers = members;
    for (const auto& client : targets) {
      SendComMsg(*client, msg);
    }
  }
}

void CWorkServer::SendInitMembers(const std::string& meetingId, const std::vector<tagUserBoardInfo>& members) {
  m_ui.AssertCurrent();
  SendMembersMsg(kJWInitMembers, meetingId, members);
}

void CWorkServer::SendUnitMembers(const std::string& meetingId, const std::vector<tagUserBoardInfo>& members) {
  m_ui.AssertCurrent();
  SendMembersMsg(kJWUnitMembers, meetingId, members);
}

void CWorkServer::SendMembersState(const std::string& meetingId, const std::vector<tagUserBoardInfo>& members) {
  m_ui.AssertCurrent();
  if (members.empty()) {
    return;
  }
  const auto targets = MeetingClientsOf(meetingId);
  CJWMembersStateMsg msg(NextMsgId());
  msg.m_strMeetingId = meetingId;
  for (const tagUserBoardInfo& member : members) {
    msg.m_vecBoardKeys.push_back(member.m_strBoardKey);
    msg.m_vecStates.push_back(member.m_byBoardState);
  }
  for (const auto& client : targets) {
    SendComMsg(*client, msg);
  }
}

void CWorkServer::SendPushReply(CONNID connId, const std::string& pushId, int result) {
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  CJWPushReplyMsg msg(NextMsgId());
  msg.m_strPushId = pushId;
  msg.m_nResult = result;
  SendComMsg(*client, msg);
}

void CWorkServer::SendRecgResp(CONNID connId, const std::string& boardId, const std::string& text) {
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  CJWRecgRespMsg msg(NextMsgId());
  msg.m_strBoardId = boardId;
  msg.m_strText = text;
  SendComMsg(*client, msg);
}

std::unique_ptr<CQZTMMsg> CWorkServer::TMInfoToMsg(const CTMBasicInfo& info) {
  m_ui.AssertCurrent();
  return ::TMInfoToMsg(info, NextMsgId());
}

std::unique_ptr<CQZTMMsg> CWorkServer::GenQZTMMsg(int type, const std::uint8_t* bytes, std::size_t length) {
  m_ui.AssertCurrent();
  std::unique_ptr<CQZTMMsg> msg = ::GenQZTMMsg(type, bytes, length);
  if (!msg) {
    QZLOG("GenQZTMMsg Error:" << type);
  }
  return msg;
}

void CWorkServer::SendPaperToClients(const std::vector<CONNID>& connIds, const std::string& meetingId,
                                     const CTMPaperInfo* paper) {
  m_ui.AssertCurrent();
  if (paper == nullptr) {
    return;
  }
  CQZTMPaperMsg msg(NextMsgId());
  msg.m_strTitle = paper->m_strTitle;
  // The meeting's questions can be cleared by the sweep: the registry reads them
  // under its lock.
  const bool found =
      m_meetings.VisitQuestions(meetingId, paper->m_vecQuestionIds, [&](const CTMBasicInfo& question) {
        std::unique_ptr<CQZTMMsg> qmsg = TMInfoToMsg(question);
        if (qmsg) {
          msg.AppendQuestion(*qmsg);
          qmsg->ReleaseData();
        }
      });
  if (!found) {
    return;
  }
  msg.m_nAction = 4;
  msg.m_strQuestionId = paper->m_strId;
  msg.m_nNumber = paper->m_nNumber;
  msg.m_nStatus = paper->m_nStatus;
  msg.m_nStartTime = paper->m_nStartTime;
  msg.m_nUpdateTime = paper->m_nUpdateTime;
  msg.m_strText1 = paper->m_strText1;
  msg.m_strText2 = paper->m_strText2;
  msg.m_strText3 = paper->m_strText3;
  msg.m_strText4 = paper->m_strText4;
  msg.m_strText5 = paper->m_strText5;
  msg.m_strText6 = paper->m_strText6;
  for (CONNID id : connIds) {
    if (std::shared_ptr<WKClientStruct> client = FindClient(id)) {
      SendTMPaperPacketMsg(*client, msg);
    }
  }
  msg.ReleaseData();
}

void CWorkServer::SendAnswerInfosBroad(CONNID connId, const std::vector<const tagUserAnswerInfo*>& answers) {
  m_ui.AssertCurrent();
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  std::vector<CQZTMUserAnswerInfoMsg> items;
  items.reserve(answers.size());
  for (const tagUserAnswerInfo* answer : answers) {
    if (answer == nullptr) {
      continue;
    }
    CQZTMUserAnswerInfoMsg item;
    item.m_strBoardKey = answer->m_strBoardKey;
    item.m_byKind = static_cast<std::uint8_t>(answer->m_nKind);
    item.m_strQuestionId = answer->m_strQuestionId;
    item.m_nCreateTick = static_cast<std::int32_t>(answer->m_dwCreateTick);
    item.m_nLastTick = static_cast<std::int32_t>(answer->m_dwLastTick);
    item.m_nSeconds = answer->m_nSeconds;
    item.m_nResult = answer->m_nResult;
    item.m_strAnswer1 = answer->m_strRightAnswer;
    item.m_strAnswer2 = answer->m_strAnswer;
    item.m_strAnswer3 = answer->m_strDetail1;
    item.m_strAnswer4 = answer->m_strDetail2;
    item.m_nFinalValue = answer->m_nDetailValue;
    items.push_back(std::move(item));
  }
  // A list too large for one frame goes out in several messages, halves of
  // halves until each fits; an item too large on its own is logged and dropped.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, items.size()}};
  while (!ranges.empty()) {
    const auto [begin, end] = ranges.front();
    ranges.erase(ranges.begin());
    CQZTMUserAnswerInfosBroadMsg msg(std::string{});
    msg.m_vecAnswers.assign(items.begin() + static_cast<std::ptrdiff_t>(begin),
                            items.begin() + static_cast<std::ptrdiff_t>(end));
    // Room for the id it takes once it is known to fit.
    const std::size_t size = EncodeMsgBody(msg).size() + 24;
    if (size <= kMaxFrameBody || end - begin <= 1) {
      msg.m_strMsgId = NextMsgId();
      SendComMsg(*client, msg);
      continue;
    }
    const std::size_t mid = begin + (end - begin) / 2;
    ranges.insert(ranges.begin(), {{begin, mid}, {mid, end}});
  }
}
