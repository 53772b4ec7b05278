#include "net/boardupclient.h"

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/msgframe.h"
#include "net/qzboardinfo.h"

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

void CBoardUpClient::AddBoard(std::shared_ptr<tagQZBoardInfo> board) {
  if (!board) return;
  std::lock_guard lk(m_boardsMutex);
  m_vecBoards.push_back(std::move(board));
}

std::vector<std::shared_ptr<tagQZBoardInfo>> CBoardUpClient::GetBoards() const {
  std::lock_guard lk(m_boardsMutex);
  return m_vecBoards;
}

void CBoardUpClient::ApplyBoardsDataReply(const CJWBoardsDataPacketReplyMsg* reply) {
  if (reply == nullptr) return;
  const auto boards = GetBoards();
  for (const tagJWBoardDataReplyPacket& ack : reply->m_vecReplies) {
    for (const auto& board : boards) {
      const int base = board->m_nUpSeqBase.load();
      if (board->m_strBoardId != ack.m_strBoardId || base < 0) continue;
      // An acknowledgement before the base or past the stored points would send
      // the upload outside the board's points.
      const int pos = ack.m_nAckSeq - base;
      if (pos >= 0 && pos <= board->GetPointCount()) board->m_nUploadPos.store(pos);
      break;
    }
  }
}
