#include "net/reconnectingclient.h"

#include <cerrno>
#include <utility>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/log.h"

namespace {
constexpr int kLocalAddressLen = 50;
}  // namespace

CReconnectingClient::CReconnectingClient(IEventSink& sink, tagLinkRules rules)
    : m_sink(sink), m_rules(std::move(rules)), m_pClient(HP_Create_TcpClient(this)) {}

CReconnectingClient::~CReconnectingClient() {
  Stop();
  m_pClient.reset();
}

std::string CReconnectingClient::LogHead(const char* step) const {
  std::string head = m_rules.strLogName + " " + step;
  if (!m_rules.strLogKind.empty()) head += ":" + m_rules.strLogKind;
  return head;
}

// ---- Link ------------------------------------------------------------------------

bool CReconnectingClient::Start(const std::wstring& address, int port) {
  std::lock_guard life(m_lifeMutex);
  return StartLocked(address, port);
}

bool CReconnectingClient::StartLocked(const std::wstring& address, int port) {
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bConnected) return true;
    m_nState = kConnecting;
    m_nConnectTicks = 0;
    m_bStopped = false;
  }
  // The layer takes one attempt at a time: a pending one is cancelled first (its
  // close is reported like any failed attempt).
  m_pClient->Stop();
  const bool validPort = port > 0 && port <= 0xFFFF;
  const std::string host = WideToUtf8(address);
  if (validPort && m_pClient->Start(host.c_str(), static_cast<USHORT>(port), TRUE)) {
    QZLOG(LogHead("Start") << Sep() << port);
    return true;
  }
  const int code = validPort ? m_pClient->GetLastError() : EINVAL;
  const char* text = validPort ? m_pClient->GetLastErrorDesc() : "Invalid port";
  QZLOG(LogHead("Start Failed") << Sep() << code << " " << text);
  return false;
}

void CReconnectingClient::Stop() {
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
    QZLOG(LogHead("Stop"));
  } else {
    QZLOG(LogHead("Stop Failed") << Sep() << m_pClient->GetLastError() << " " << m_pClient->GetLastErrorDesc());
  }
}

bool CReconnectingClient::CheckConnect(const std::wstring& address, int port) {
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

bool CReconnectingClient::TickConnect() {
  std::lock_guard lk(m_stateMutex);
  ++m_nConnectTicks;
  return m_nConnectTicks > m_rules.nConnectTickLimit;
}

// ---- State -----------------------------------------------------------------------

bool CReconnectingClient::IsConnected() const {
  std::lock_guard lk(m_stateMutex);
  return m_bConnected;
}

bool CReconnectingClient::IsConnecting() const {
  std::lock_guard lk(m_stateMutex);
  return m_nState == kConnecting;
}

int CReconnectingClient::GetState() const {
  std::lock_guard lk(m_stateMutex);
  return m_nState;
}

int CReconnectingClient::GetConnectTicks() const {
  std::lock_guard lk(m_stateMutex);
  return m_nConnectTicks;
}

CONNID CReconnectingClient::GetConnectionID() const {
  std::lock_guard lk(m_stateMutex);
  return m_nConnId;
}

bool CReconnectingClient::Posting() const {
  std::lock_guard lk(m_stateMutex);
  return !m_bStopped;
}

void CReconnectingClient::SetState(int state) {
  std::lock_guard lk(m_stateMutex);
  m_nState = state;
}

void CReconnectingClient::ForgetConnection() {
  std::lock_guard lk(m_stateMutex);
  m_nConnId = 0;
}

// ---- Sending ---------------------------------------------------------------------

bool CReconnectingClient::SendBytes(const void* data, int length) {
  return m_pClient->Send(static_cast<const BYTE*>(data), length) != FALSE;
}

void CReconnectingClient::Post(int code, CONNID connId) {
  HubEvent ev;
  ev.code = code;
  ev.connId = connId;
  m_sink.Post(std::move(ev));
}

// ---- Socket layer callbacks ------------------------------------------------------

EnHandleResult CReconnectingClient::OnConnect(ITcpClient* sender, CONNID connID) {
  char address[kLocalAddressLen] = {};
  int length = kLocalAddressLen;
  USHORT port = 0;
  if (sender == nullptr || !sender->GetLocalAddress(address, length, port)) address[0] = '\0';
  QZLOG(LogHead("Connect") << Sep() << connID << " " << address);
  ResetReceive();
  {
    std::lock_guard lk(m_stateMutex);
    if (m_bStopped) return HR_OK;
    m_bConnected = true;
    m_nConnectTicks = 0;
    m_nConnId = connID;
    if (m_rules.nConnectedState >= 0) m_nState = m_rules.nConnectedState;
  }
  Post(m_rules.nConnectedCode, connID);
  return HR_OK;
}

EnHandleResult CReconnectingClient::OnClose(ITcpClient*, CONNID connID, EnSocketOperation, int errorCode) {
  CONNID held = 0;
  bool post = false;
  {
    std::lock_guard lk(m_stateMutex);
    m_bConnected = false;
    if (m_rules.bIdleOnClose) m_nState = kIdle;
    held = m_nConnId;
    post = !m_bStopped;
  }
  if (errorCode != 0) {
    QZLOG(LogHead("Close Failed") << Sep() << connID << " " << errorCode);
  } else {
    QZLOG(LogHead("Close") << Sep() << connID);
  }
  // With bCloseOnlyHeld a failed reconnect is no second close.
  if (post && (!m_rules.bCloseOnlyHeld || (held != 0 && held == connID))) Post(m_rules.nClosedCode, connID);
  return HR_OK;
}
