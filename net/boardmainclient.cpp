#include "net/boardmainclient.h"

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "net/qzboardinfo.h"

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
