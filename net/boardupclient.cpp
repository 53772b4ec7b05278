#include "net/boardupclient.h"

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/msgcodec.h"
#include "common/msgframe.h"
#include "net/qzboardinfo.h"
#include "net/uploadtable.h"

#include <chrono>
#include <cstdint>
#include <optional>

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
      if (board->m_strBoardId != ack.m_strBoardId) continue;
      const int count = board->GetPointCount();
      bool baseKnown = false;
      m_uploads.Request(board, [&](CUploadCursor::State& s) {
        if (s.seqBase < 0) return false;
        baseKnown = true;
        // An acknowledgement before the base or past the stored points would send
        // the upload outside the board's points.
        const std::int64_t pos = std::int64_t{ack.m_nAckSeq} - s.seqBase;  // any 32-bit sequence from the peer
        if (pos < 0 || pos > count) return false;
        s.position = static_cast<int>(pos);
        return true;
      });
      if (baseKnown) break;
    }
  }
}

CBoardUpClient::~CBoardUpClient() {
  Stop();
  std::lock_guard lk(m_threadMutex);
  if (m_uploadThread.joinable()) m_uploadThread.join();
}

void CBoardUpClient::StartUpload(bool flag) {
  if (!flag) return;
  SetState(kRegistered);
  std::lock_guard lk(m_threadMutex);
  if (m_uploadThread.joinable()) m_uploadThread.join();
  m_uploadThread = std::thread([this] {
    while (IsConnected()) {
      if (!PumpUpBoardsData()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

bool CBoardUpClient::PumpUpBoardsData() {
  CJWBoardsDataPacketMsg msg(NextMsgId());
  std::vector<std::uint8_t> packed;
  for (const auto& board : GetBoards()) {
    const std::optional<CUploadCursor::Pass> pass = m_uploads.BeginPass(board, kPointsPerPass);
    if (!pass) continue;
    const int offset = pass->timeOffset;
    tagJWBoardDataPacket packet(board->m_strBoardId);
    packet.m_nFirstSeq = pass->seqBase + pass->from;
    for (int i = pass->from; i < pass->end; ++i) {
      // Packed here, not through the point's cache: the work server caches its own
      // form (no time offset, frame bits kept), and one cache cannot hold both.
      const tagQZDataPacket& point = *board->GetPoint(i);
      PackedPenPoint pen;
      pen.m_dwTime = static_cast<std::uint32_t>(point.m_nTime + offset);
      pen.m_byStatus = static_cast<std::uint8_t>(point.m_byStatus & 0x0F);
      pen.m_fX = point.m_fNormFlipY;
      pen.m_fY = point.m_fNormX;
      pen.m_fPressure = point.m_fPressure;
      pen.m_byKey1 = point.m_byHardKey;
      pen.m_byKey2 = point.m_bySoftKey;
      packed.clear();
      PackPenPoint(pen, packed);
      packet.AppendRecord(packed.data(), packed.size());
    }
    // A request (an acknowledgement, a new base, a restart) came during the pass:
    // that packet is stale.
    if (!m_uploads.EndPass(board, *pass)) continue;
    msg.m_nRawTotal += packet.m_nTotal;
    msg.m_vecPackets.push_back(std::move(packet));
  }
  if (msg.m_vecPackets.empty()) return false;
  SendUpBoardsDataMsg(msg);
  return true;
}
