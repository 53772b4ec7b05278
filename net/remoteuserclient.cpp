#include "net/remoteuserclient.h"

#include <utility>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/log.h"
#include "net/remoterecgrequest.h"

CRemoteUserClient::CRemoteUserClient(IEventSink& sink, tagRemoteClientOptions options)
    : CReconnectingClient(sink, tagLinkRules{"UserRemoteClient", "", options.nConnectTickLimit, kConnected,
                                             /*bIdleOnClose=*/false, /*bCloseOnlyHeld=*/false, kEvRemoteConnected,
                                             kEvRemoteClosed}),
      m_splitter(options.nMaxPending) {}

// The close this causes runs before Stop returns and posts nothing.
CRemoteUserClient::~CRemoteUserClient() { Stop(); }

bool CRemoteUserClient::CheckRemoteLink(const std::wstring& address, int port) {
  if (IsConnected() || port <= 0) return true;
  return !CheckConnect(address, port);
}

// ---- State -----------------------------------------------------------------------

std::size_t CRemoteUserClient::GetPendingSize() const {
  std::lock_guard lk(m_recvMutex);
  return m_splitter.Pending().size();
}

std::string CRemoteUserClient::Masked(std::string_view text) const {
  // Besides the "sign" member, the value itself wherever it shows (a service that
  // echoes it), however short: a garbled log line costs less than a leaked sign.
  std::string sign;
  {
    std::lock_guard lk(m_stateMutex);
    sign = m_strSign;
  }
  return MaskSignText(text, sign);
}

// ---- Sending ---------------------------------------------------------------------

bool CRemoteUserClient::SendCmd(const std::string& text) {
  if (!IsConnected()) return false;
  if (!text.empty() && SendBytes(text.data(), static_cast<int>(text.size()))) return true;
  QZLOG("UserClient Sender Failed: " << GetConnectionID() << " " << Masked(text));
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

void CRemoteUserClient::ResetReceive() {
  // A reply cut short by the previous link must not swallow this link's first.
  std::lock_guard lk(m_recvMutex);
  m_splitter.Clear();
}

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
    Sink().Post(std::move(ev));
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
