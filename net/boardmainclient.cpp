#include "net/boardmainclient.h"

#include "common/hubevents.h"
#include "common/jwmsg.h"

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
