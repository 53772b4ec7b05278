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
constexpr int kLocalAddressLen = 50;
// Chunks handed to the frame scan at a time.
constexpr int kParseChunk = 1024;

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
    : m_sink(sink),
      m_nKind(kind),
      m_pClient(HP_Create_TcpClient(this)) {}

CClientBase::~CClientBase() {
  Stop();
  m_pClient.reset();
}

// ---- Link ------------------------------------------------------------------------

bool CClientBase::Start(const std::wstring& address, int port) {
  std::lock_guard life(m_lifeMutex);
  return StartLocked(address, port);
}

bool CClientBase::StartLocked(const std::wstring& address, int port) {
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bConnected) return true;
    m_nState = kConnecting;
    m_nConnectTicks = 0;
    m_bStopped = false;
  }
  // The layer takes one attempt at a time: a pending one is cancelled first.
  m_pClient->Stop();
  const bool validPort = port > 0 && port <= 0xFFFF;
  const std::string host = WideToUtf8(address);
  if (validPort && m_pClient->Start(host.c_str(), static_cast<USHORT>(port), TRUE)) {
    QZLOG("Client Start:" << m_nKind << " " << port);
    return true;
  }
  const int code = validPort ? m_pClient->GetLastError() : EINVAL;
  const char* text = validPort ? m_pClient->GetLastErrorDesc() : "Invalid port";
  QZLOG("Client Start Failed:" << m_nKind << " " << code << " " << text);
  return false;
}

void CClientBase::Stop() {
  std::lock_guard life(m_lifeMutex);
  {
    std::lock_guard lk(m_stateMutex);
    // A pending attempt is cancelled as well, so its late close posts nothing.
    if (m_nState == kIdle && !m_bConnected) return;
    m_bConnected = false;
    m_nState = kIdle;
    m_bStopped = true;
  }
  if (m_pClient->Stop() || m_pClient->GetLastError() == ENOTCONN) {
    QZLOG("Client Stop:" << m_nKind);
  } else {
    QZLOG("Client Stop Failed:" << m_nKind << " " << m_pClient->GetLastError() << " "
                                << m_pClient->GetLastErrorDesc());
  }
}

bool CClientBase::CheckConnect(const std::wstring& address, int port) {
  std::lock_guard life(m_lifeMutex);
  int state = kIdle;
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bConnected) return false;
    state = m_nState;
  }
  if (state != kConnecting || TickConnect()) StartLocked(address, port);
  return true;
}

bool CClientBase::TickConnect() {
  std::lock_guard lk(m_stateMutex);
  ++m_nConnectTicks;
  return m_nConnectTicks > kConnectTickLimit;
}

// ---- State -----------------------------------------------------------------------

bool CClientBase::IsConnected() const {
  std::lock_guard lk(m_stateMutex);
  return m_bConnected;
}

bool CClientBase::IsConnecting() const {
  std::lock_guard lk(m_stateMutex);
  return m_nState == kConnecting;
}

int CClientBase::GetState() const {
  std::lock_guard lk(m_stateMutex);
  return m_nState;
}

CONNID CClientBase::GetConnectionID() const {
  std::lock_guard lk(m_stateMutex);
  return m_nConnId;
}

bool CClientBase::Posting() const {
  std::lock_guard lk(m_stateMutex);
  return !m_bStopped;
}

void CClientBase::SetState(int state) {
  std::lock_guard lk(m_stateMutex);
  m_nState = state;
}

// ---- Messages --------------------------------------------------------------------

void CClientBase::SendInitClient() {
  SetState(kInitSent);
  CJWInitClientMsg msg(NextMsgId());
  msg.m_nClientKind = m_nKind;
  SendComMsg(msg);
}

void CClientBase::ResetLink() {
  ResetBoardsUpload();
  std::lock_guard lk(m_stateMutex);
  m_nConnId = 0;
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
  if (m_pClient->Send(frame.data(), static_cast<int>(frame.size())) != FALSE) return true;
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
  m_sink.Post(std::move(ev));
  return 1;
}

// ---- Receiving -------------------------------------------------------------------

void CClientBase::ParseFrames(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0) return;
  std::lock_guard lk(m_recvMutex);
  ParseLocked(data, length);
}

void CClientBase::ParseLocked(const std::uint8_t* data, std::size_t length) {
  m_buffer.insert(m_buffer.end(), data, data + length);
  const std::uint8_t* buf = m_buffer.data();
  const std::size_t total = m_buffer.size();
  std::size_t pos = 0;
  while (pos + kFrameHeaderSize <= total) {
    if (buf[pos] == 0xFE && buf[pos + 1] == 0xFD && buf[pos + 2] != 0) {
      const std::size_t bodyLength = buf[pos + 3] | (static_cast<std::size_t>(buf[pos + 4]) << 8);
      if (pos + kFrameHeaderSize + bodyLength > total) break;
      if (VerifyChecksum(buf + pos + 5, bodyLength + 2)) {
        // The result only matters to callers that test a body directly.
        (void)HandlePacket(buf + pos + kFrameHeaderSize, bodyLength, buf[pos + 2]);
        pos += kFrameHeaderSize + bodyLength;
        continue;
      }
    }
    ++pos;
  }
  // What stays is a frame still arriving (at most one whole frame) or fewer
  // than a header's bytes, so the buffer stays bounded without dropping it.
  m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(pos));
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
  for (int pos = 0; pos < length; pos += kParseChunk) {
    const int chunk = length - pos < kParseChunk ? length - pos : kParseChunk;
    ParseLocked(data + pos, static_cast<std::size_t>(chunk));
  }
  return HR_OK;
}

EnHandleResult CClientBase::OnConnect(ITcpClient* sender, CONNID connID) {
  char address[kLocalAddressLen] = {};
  int length = kLocalAddressLen;
  USHORT port = 0;
  if (sender == nullptr || !sender->GetLocalAddress(address, length, port)) address[0] = '\0';
  QZLOG("Client Connect:" << m_nKind << " " << connID << " " << address);
  {
    // A frame cut short by the previous link must not run into this link's first.
    std::lock_guard lk(m_recvMutex);
    m_buffer.clear();
  }
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bStopped) return HR_OK;
    m_bConnected = true;
    m_nConnId = connID;
    m_nConnectTicks = 0;
  }
  HubEvent ev;
  ev.code = kEvUpstreamConnected;
  ev.connId = connID;
  m_sink.Post(std::move(ev));
  return HR_OK;
}

EnHandleResult CClientBase::OnClose(ITcpClient*, CONNID connID, EnSocketOperation, int errorCode) {
  CONNID held = 0;
  bool post = false;
  {
    std::lock_guard lk(m_stateMutex);
    m_bConnected = false;
    m_nState = kIdle;
    held = m_nConnId;
    post = !m_bStopped;
  }
  if (errorCode != 0) {
    QZLOG("Client Close Failed:" << m_nKind << " " << connID << " " << errorCode);
  } else {
    QZLOG("Client Close:" << m_nKind << " " << connID);
  }
  // Only the connection this client held: a failed reconnect is no second close.
  if (post && held != 0 && held == connID) {
    HubEvent ev;
    ev.code = kEvUpstreamClosed;
    ev.connId = connID;
    m_sink.Post(std::move(ev));
  }
  return HR_OK;
}
