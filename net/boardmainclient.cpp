#include "net/boardmainclient.h"

#include <cstdint>

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "net/qzboardinfo.h"
#include "net/uploadtable.h"
#include "platform/clock.h"

bool CBoardMainClient::SendComMsg(CQZComMsg& msg) {
  switch (msg.m_nType) {
    case kJWInitClient:
    case kJWBoardsStatePacket:
    case kJWInitBoards:
      return SendMsgFrame(msg);
    default:
      return false;
  }
}

int CBoardMainClient::HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type) {
  switch (type) {
    case kJWInitClientReply:
    case kJWInitBoardsReply:
    case kJWUnitMeetingReply:
      return PostDecoded(kEvUpstreamMainMsg, body, length, type);
    default:
      return 0;
  }
}

bool CBoardMainClient::SendBoardsState(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards) {
  if (boards.empty()) return false;
  CJWBoardsStatePacketMsg msg(NextMsgId());
  for (const auto& board : boards) {
    if (!board) continue;
    tagBoardStateInfo info;
    info.m_strBoardId = board->m_strBoardId;
    info.m_byState = static_cast<std::uint8_t>(board->m_nState.load());
    info.m_byConnCount = static_cast<std::uint8_t>(board->m_nConnections.load());
    msg.m_vecBoards.push_back(std::move(info));
  }
  return SendComMsg(msg);
}

int CBoardMainClient::Now() const { return static_cast<int>(GetTickCount() - m_nStartTick); }

bool CBoardMainClient::SendInitBoards(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards) {
  if (boards.empty()) return false;
  CJWInitBoardsMsg msg(NextMsgId());
  const int now = Now();
  for (const auto& board : boards) {
    if (!board) continue;
    tagBoardInitInfo info;
    info.m_strBoardId = board->m_strBoardId;
    info.m_strNumber = board->m_strNumber;
    info.m_byMode = static_cast<std::uint8_t>(board->m_nMode.load());
    info.m_byState = static_cast<std::uint8_t>(board->m_nState.load());
    info.m_byConnCount = static_cast<std::uint8_t>(board->m_nConnections.load());
    info.m_dwServerTime = static_cast<std::uint32_t>(now);
    info.m_nTimeOffset = now - board->m_nJoinTime + m_uploads.Current(board).timeOffset;
    msg.m_vecBoards.push_back(std::move(info));
  }
  return SendComMsg(msg);
}

void CBoardMainClient::BeginInitBoards(bool flag) {
  if (!flag) return;
  SetState(kRegistered);
  SendInitBoards(Boards());
}

void CBoardMainClient::ApplyInitBoardsReply(const CJWInitBoardsReplyMsg* reply) {
  if (reply == nullptr) return;
  const auto boards = Boards();
  const int now = Now();
  for (const tagBoardInitReplyInfo& info : reply->m_vecBoards) {
    std::shared_ptr<tagQZBoardInfo> board;
    for (const auto& b : boards) {
      if (b && b->m_strBoardId == info.m_strBoardId) {
        board = b;
        break;
      }
    }
    if (!board) continue;
    m_uploads.SetUpstreamId(board, info.m_strText);
    // In 64 bits: the peer's time may lie anywhere in its 32 bits.
    const std::int64_t sinceTime = std::int64_t{now} - static_cast<std::int32_t>(info.m_dwTime);
    const int offset = info.m_nOffset > sinceTime ? info.m_nOffset : 0;
    // A negative position would upload from before the first point.
    const int position = info.m_nValue > 0 ? info.m_nValue : 0;
    // Offset, base and position change together: no pass mixes old and new.
    m_uploads.Request(board, [&](CUploadCursor::State& s) {
      if (offset != 0) s.timeOffset = offset;
      if (s.timeOffset != 0) {
        s.position = 0;
        s.seqBase = position;
      } else {
        s.position = position;
        s.seqBase = 0;
      }
      return true;
    });
  }
}

void CBoardMainClient::ResetBoardsUpload() {
  for (const auto& board : Boards()) {
    if (!board) continue;
    m_uploads.SetUpstreamId(board, std::string());
    m_uploads.Request(board, [](CUploadCursor::State& s) {
      s.seqBase = -1;
      s.position = 0;
      return true;
    });
  }
}
