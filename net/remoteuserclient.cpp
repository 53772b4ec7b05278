#include "net/remoteuserclient.h"

#include <cerrno>
#include <utility>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/log.h"
#include "net/remoterecgrequest.h"

namespace {
constexpr int kLocalAddressLen = 50;
}  // namespace

CRemoteUserClient::CRemoteUserClient(IEventSink& sink, tagRemoteClientOptions options)
    : m_sink(sink), m_options(options), m_splitter(options.nMaxPending), m_pClient(HP_Create_TcpClient(this)) {}

CRemoteUserClient::~CRemoteUserClient() {
  Stop();
  m_pClient.reset();
}

// ---- Link ------------------------------------------------------------------------

bool CRemoteUserClient::Start(const std::wstring& address, int port) {
  std::lock_guard life(m_lifeMutex);
  return StartLocked(address, port);
}

bool CRemoteUserClient::StartLocked(const std::wstring& address, int port) {
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bConnected) return true;
    m_nState = kConnecting;
    m_nConnectTicks = 0;
    m_bStopped = false;
  }
  // A previous attempt may still be pending: the layer takes one at a time, so it
  // is cancelled first (its close is reported like any failed attempt).
  m_pClient->Stop();
  const std::string host = WideToUtf8(address);
  BOOL ok = FALSE;
  if (port > 0 && port <= 0xFFFF) ok = m_pClient->Start(host.c_str(), static_cast<USHORT>(port), TRUE);
  if (ok) {
    QZLOG("UserRemoteClient Start:" << port);
    return true;
  }
  const int code = port > 0 && port <= 0xFFFF ? m_pClient->GetLastError() : EINVAL;
  const char* text = port > 0 && port <= 0xFFFF ? m_pClient->GetLastErrorDesc() : "Invalid port";
  QZLOG("UserRemoteClient Start Failed:" << code << " " << text);
  return false;
}

void CRemoteUserClient::Stop() {
  std::lock_guard life(m_lifeMutex);
  {
    std::lock_guard lk(m_stateMutex);
    // Idle: nothing runs. Connecting counts too: a pending attempt is cancelled.
    if (m_nState == kIdle && !m_bConnected) return;
    m_bConnected = false;
    m_nState = kIdle;
    m_bStopped = true;
  }
  // The close this causes runs before Stop returns and posts nothing.
  if (m_pClient->Stop() || m_pClient->GetLastError() == ENOTCONN) {
    QZLOG("UserRemoteClient Stop");
  } else {
    QZLOG("UserRemoteClient Stop Failed:" << m_pClient->GetLastError() << " " << m_pClient->GetLastErrorDesc());
  }
}

bool CRemoteUserClient::CheckConnect(const std::wstring& address, int port) {
  std::lock_guard life(m_lifeMutex);
  int state = kIdle;
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bConnected) return false;
    state = m_nState;
  }
  if (state != kConnecting) {
    StartLocked(address, port);
  } else if (TickConnect()) {
    StartLocked(address, port);
  }
  return true;
}

bool CRemoteUserClient::CheckRemoteLink(const std::wstring& address, int port) {
  if (IsConnected() || port <= 0) return true;
  return !CheckConnect(address, port);
}

bool CRemoteUserClient::TickConnect() {
  std::lock_guard lk(m_stateMutex);
  ++m_nConnectTicks;
  return m_nConnectTicks > m_options.nConnectTickLimit;
}

// ---- State -----------------------------------------------------------------------

bool CRemoteUserClient::IsConnected() const {
  std::lock_guard lk(m_stateMutex);
  return m_bConnected;
}

bool CRemoteUserClient::IsConnecting() const {
  std::lock_guard lk(m_stateMutex);
  return m_nState == kConnecting;
}

int CRemoteUserClient::GetState() const {
  std::lock_guard lk(m_stateMutex);
  return m_nState;
}

int CRemoteUserClient::GetConnectTicks() const {
  std::lock_guard lk(m_stateMutex);
  return m_nConnectTicks;
}

CONNID CRemoteUserClient::GetConnectionID() const {
  std::lock_guard lk(m_stateMutex);
  return m_nConnId;
}

std::size_t CRemoteUserClient::GetPendingSize() const {
  std::lock_guard lk(m_recvMutex);
  return m_splitter.Pending().size();
}

bool CRemoteUserClient::Posting() const {
  std::lock_guard lk(m_stateMutex);
  return !m_bStopped;
}

std::string CRemoteUserClient::Masked(std::string_view text) const {
  // Besides the "sign" member, the value itself wherever it shows (a service that
  // echoes it); a very short value would only garble the log.
  constexpr std::size_t kMinLiteral = 8;
  std::string sign;
  {
    std::lock_guard lk(m_stateMutex);
    if (m_strSign.size() >= kMinLiteral) sign = m_strSign;
  }
  return MaskSignText(text, sign);
}

// ---- Sending ---------------------------------------------------------------------

bool CRemoteUserClient::SendCmd(const std::string& text) {
  CONNID conn = 0;
  {
    std::lock_guard lk(m_stateMutex);
    if (!m_bConnected) return false;
    conn = m_nConnId;
  }
  if (!text.empty() &&
      m_pClient->Send(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size())) != FALSE) {
    return true;
  }
  QZLOG("UserClient Sender Failed: " << conn << " " << Masked(text));
  return false;
}

bool CRemoteUserClient::SendInit(int pid, std::int64_t time, const std::string& sign) {
  bool warn = false;
  {
    std::lock_guard lk(m_stateMutex);
    m_strSign = sign;
    warn = sign.empty() && !m_bSignWarned;
    if (warn) m_bSignWarned = true;
  }
  if (warn) QZLOG("Warning==>UserRemoteClient Sign: [Recognition] Sign is empty, init goes unsigned");
  return SendCmd(FrameRecgText(BuildInitJson(NextMsgId(), pid, time, sign)));
}

bool CRemoteUserClient::SendRecg(int mode, const std::string& lang, const std::string& subject,
                                 const std::string& extend, const std::string& task, const std::string& id,
                                 const std::string& inputFile) {
  return SendCmd(FrameRecgText(BuildRecgJson(NextMsgId(), mode, lang, subject, extend, task, id, inputFile)));
}

bool CRemoteUserClient::SendRecgRequest(tagQZRemoteRecgRequestProcStruct* request) {
  if (request == nullptr || request->m_vecItems.empty()) return false;
  request->m_strUuid = NextMsgId();
  return SendCmd(FrameRecgText(BuildBatchRequestJson(*request, request->m_strUuid)));
}

// ---- Receiving -------------------------------------------------------------------

void CRemoteUserClient::SplitFrames(CONNID connId, std::string_view text) {
  std::vector<std::string> replies;
  {
    std::lock_guard lk(m_recvMutex);
    replies = m_splitter.Feed(text);
  }
  for (std::string& reply : replies) {
    // Logged whole: a sign that a chunk boundary cut in two is only found and
    // masked in the reassembled reply.
    QZLOG("UserRemoteClient Receiver:" << connId << " " << Masked(reply));
    if (!Posting()) return;
    auto msg = std::make_unique<CPVServerMsg>(NextMsgId());
    msg->m_strText = std::move(reply);
    HubEvent ev;
    ev.code = kEvRemoteText;
    ev.msg = std::make_unique<tagMsgEvent>(connId, std::move(msg));
    m_sink.Post(std::move(ev));
  }
}

// ---- Socket layer callbacks ------------------------------------------------------

EnHandleResult CRemoteUserClient::OnSend(ITcpClient*, CONNID connID, const BYTE* data, int length) {
  QZLOG("UserRemoteClient Sender:" << connID << " "
                                   << Masked(std::string_view(reinterpret_cast<const char*>(data),
                                                              static_cast<std::size_t>(length > 0 ? length : 0))));
  return HR_OK;
}

EnHandleResult CRemoteUserClient::OnReceive(ITcpClient*, CONNID connID, const BYTE* data, int length) {
  const std::string_view text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length > 0 ? length : 0));
  // A chunk is never logged: SplitFrames logs each reply once it is whole and masked.
  if (Posting()) SplitFrames(connID, text);
  return HR_OK;
}

EnHandleResult CRemoteUserClient::OnConnect(ITcpClient* sender, CONNID connID) {
  char address[kLocalAddressLen] = {};
  int length = kLocalAddressLen;
  USHORT port = 0;
  if (sender == nullptr || !sender->GetLocalAddress(address, length, port)) address[0] = '\0';
  QZLOG("UserRemoteClient Connect:" << connID << " " << address);
  {
    // A reply cut short by the previous link must not swallow this link's first.
    std::lock_guard lk(m_recvMutex);
    m_splitter.Clear();
  }
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bStopped) return HR_OK;
    m_bConnected = true;
    m_nConnectTicks = 0;
    m_nState = kConnected;
    m_nConnId = connID;
  }
  HubEvent ev;
  ev.code = kEvRemoteConnected;
  ev.connId = connID;
  m_sink.Post(std::move(ev));
  return HR_OK;
}

EnHandleResult CRemoteUserClient::OnClose(ITcpClient*, CONNID connID, EnSocketOperation, int errorCode) {
  bool post = false;
  {
    std::lock_guard lk(m_stateMutex);
    // The state stays as it was: a dropped link is restarted at the next check.
    m_bConnected = false;
    post = !m_bStopped;
  }
  if (errorCode != 0) {
    QZLOG("UserRemoteClient Close Failed:" << connID << " " << errorCode);
  } else {
    QZLOG("UserRemoteClient Close:" << connID);
  }
  if (post) {
    HubEvent ev;
    ev.code = kEvRemoteClosed;
    ev.connId = connID;
    m_sink.Post(std::move(ev));
  }
  return HR_OK;
}
