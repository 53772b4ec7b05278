#include "net/boardupclient.h"

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/msgframe.h"

bool CBoardUpClient::SendComMsg(CQZComMsg& msg) {
  if (msg.m_nType != kJWInitClient) return false;
  msg.ReleaseData();
  return SendMsgFrame(msg);
}

bool CBoardUpClient::SendUpBoardsDataMsg(CJWBoardsDataPacketMsg& msg) {
  // The frame copies the points; the message's buffers are not needed any more.
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  msg.ReleaseData();
  if (frame.size() <= kFrameHeaderSize) return false;
  return SendFrame(frame);
}

int CBoardUpClient::HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type) {
  switch (type) {
    case kJWInitClientReply:
    case kJWBoardsDataPacketReply:
      return PostDecoded(kEvUpstreamBoardMsg, body, length, type);
    default:
      return 0;
  }
}
