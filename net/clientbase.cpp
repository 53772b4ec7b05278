#include "net/clientbase.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"

namespace {
std::string HexPairs(const std::uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}
}  // namespace

CClientBase::CClientBase(IEventSink& sink, int kind)
    : CReconnectingClient(sink, tagLinkRules{"Client", std::to_string(kind), kConnectTickLimit, -1,
                                             /*bIdleOnClose=*/true, /*bCloseOnlyHeld=*/true, kEvUpstreamConnected,
                                             kEvUpstreamClosed}),
      m_nKind(kind),
      // FE FE is the boards' frame, and type 0 begins no frame on this link.
      m_receiver(
          [this](std::uint8_t type, const std::uint8_t* body, std::size_t length) {
            // The result only matters to callers that test a body directly.
            (void)HandlePacket(body, length, type);
          },
          CFrameReceiver::kClientFrames) {}

CClientBase::~CClientBase() { Stop(); }

// ---- Messages --------------------------------------------------------------------

void CClientBase::SendInitClient() {
  SetState(kInitSent);
  CJWInitClientMsg msg(NextMsgId());
  msg.m_nClientKind = m_nKind;
  SendComMsg(msg);
}

void CClientBase::ResetLink() {
  ResetBoardsUpload();
  ForgetConnection();
}

bool CClientBase::SendComMsg(CQZComMsg&) { return false; }

int CClientBase::HandlePacket(const std::uint8_t*, std::size_t, std::uint8_t) { return 0; }

bool CClientBase::SendMsgFrame(const CQZComMsg& msg) {
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  // No body layout, or a body past the frame's limit: nothing to send.
  if (frame.size() <= kFrameHeaderSize) return false;
  return SendFrame(frame);
}

bool CClientBase::SendFrame(const std::vector<std::uint8_t>& frame) {
  if (frame.size() < kFrameHeaderSize) return false;
  if (SendBytes(frame.data(), static_cast<int>(frame.size()))) return true;
  const std::size_t bodyLength = frame.size() - kFrameHeaderSize;
  QZLOG("Error==>BoardClient Sender Failed: " << m_nKind << " " << GetConnectionID() << ":"
                                              << static_cast<int>(frame[2]) << ":" << bodyLength << ":"
                                              << HexPairs(frame.data() + kFrameHeaderSize, bodyLength));
  return false;
}

int CClientBase::PostDecoded(int code, const std::uint8_t* body, std::size_t length, std::uint8_t type) {
  std::unique_ptr<CQZComMsg> msg = DecodeMsgBody(type, body, length);
  if (!msg) return -1;
  if (!Posting()) return 1;
  HubEvent ev;
  ev.code = code;
  ev.msg = std::make_unique<tagMsgEvent>(m_nRecvConn, std::move(msg));
  Sink().Post(std::move(ev));
  return 1;
}

// ---- Receiving -------------------------------------------------------------------

void CClientBase::ParseFrames(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0) return;
  std::lock_guard lk(m_recvMutex);
  m_receiver.Feed(data, length);
}

void CClientBase::ResetReceive() {
  // A frame cut short by the previous link must not run into this link's first.
  std::lock_guard lk(m_recvMutex);
  m_receiver.Reset();
}

// ---- Socket layer callbacks ------------------------------------------------------

EnHandleResult CClientBase::OnSend(ITcpClient*, CONNID connID, const BYTE*, int length) {
  QZLOG("Client Sender:" << m_nKind << " " << connID << " " << length);
  return HR_OK;
}

EnHandleResult CClientBase::OnReceive(ITcpClient*, CONNID connID, const BYTE* data, int length) {
  QZLOG("Client Receiver:" << m_nKind << " " << connID << " " << length);
  if (data == nullptr || length <= 0) return HR_OK;
  std::lock_guard lk(m_recvMutex);
  m_nRecvConn = connID;
  m_receiver.Feed(data, static_cast<std::size_t>(length));
  return HR_OK;
}
