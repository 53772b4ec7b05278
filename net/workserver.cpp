// The work server's connections: records, accepting, receiving and decoding,
// closing, start and stop.
#include "net/workserver.h"

#include <algorithm>

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"
#include "common/serverconfig.h"
#include "common/globals.h"
#include "net/qzboardinfo.h"
#include "net/workhub.h"

CWorkServer* g_pWorkServer = nullptr;

// ---- records -------------------------------------------------------------------

tagClientBoardInfo::tagClientBoardInfo(const std::shared_ptr<tagQZBoardInfo>& board)
    : m_strBoardId(board ? board->m_strBoardId : std::string()), m_pBoard(board) {}

WKClientStruct::WKClientStruct(UINT_PTR socket, CONNID connId, std::string address)
    : m_socket(socket), m_strAddress(std::move(address)), m_dwConnID(connId) {}

WKClientStruct::~WKClientStruct() {
  m_nState.store(kWKDetached);
  {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
  }
  m_wake.notify_all();
  if (m_sender.joinable()) {
    m_sender.join();
  }
}

std::shared_ptr<tagClientBoardInfo> WKClientStruct::AddClientBoard(const std::shared_ptr<tagQZBoardInfo>& board) {
  if (!board) {
    return nullptr;
  }
  auto record = std::make_shared<tagClientBoardInfo>(board);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecBoards.push_back(record);
  m_mapBoards[record->m_strBoardId] = record;
  return record;
}

std::shared_ptr<tagClientBoardInfo> WKClientStruct::FindClientBoard(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapBoards.find(boardId);
  return it == m_mapBoards.end() ? nullptr : it->second;
}

void WKClientStruct::ClearClientBoards() {
  std::lock_guard<std::mutex> lock(m_mutex);
  while (!m_vecBoards.empty()) {
    m_vecBoards.pop_back();
  }
  m_mapBoards.clear();
}

std::vector<std::shared_ptr<tagClientBoardInfo>> WKClientStruct::GetClientBoards() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecBoards;
}

std::string WKClientStruct::GetMeetingId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strMeetingId;
}

void WKClientStruct::SetMeetingId(const std::string& meetingId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strMeetingId = meetingId;
}

std::string WKClientStruct::GetParkedMeetingId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strParkedMeetingId;
}

void WKClientStruct::Park() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A client parked already keeps the meeting it was parked from.
  if (!m_strMeetingId.empty()) {
    m_strParkedMeetingId = m_strMeetingId;
    m_strMeetingId.clear();
  }
}

void WKClientStruct::Resume(const std::string& meetingId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strMeetingId = meetingId;
}

void WKClientStruct::ClearMeetingIds() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strMeetingId.clear();
  m_strParkedMeetingId.clear();
}

// ---- listener ------------------------------------------------------------------

EnHandleResult CTcpWorkServerListenerImp::OnSend(ITcpServer*, CONNID connID, const BYTE* data, int length) {
  // The bytes read as text: up to the first zero byte, never past the frame.
  const std::size_t n = length > 0 && data != nullptr
                            ? static_cast<std::size_t>(std::find(data, data + length, 0) - data)
                            : 0;
  QZLOG("WKServer Sender:" << connID << " " << std::string(reinterpret_cast<const char*>(data), n));
  return HR_OK;
}

EnHandleResult CTcpWorkServerListenerImp::OnReceive(ITcpServer*, CONNID connID, const BYTE* data, int length) {
  QZLOG("WKServer Receiver:" << connID << " " << length);
  for (int done = 0; done < length; done += CWorkServer::kReceiveChunk) {
    const int n = std::min(length - done, CWorkServer::kReceiveChunk);
    m_server.ParseClientFrames(connID, data + done, n);
  }
  return HR_OK;
}

EnHandleResult CTcpWorkServerListenerImp::OnClose(ITcpServer*, CONNID connID, EnSocketOperation, int errorCode) {
  m_server.OnCloseClient(connID, errorCode);
  return HR_OK;
}

EnHandleResult CTcpWorkServerListenerImp::OnShutdown(ITcpServer*) { return HR_OK; }

EnHandleResult CTcpWorkServerListenerImp::OnPrepareListen(ITcpServer* sender, SOCKET) {
  char address[50] = {};
  int length = static_cast<int>(sizeof address);
  USHORT port = 0;
  sender->GetListenAddress(address, length, port);
  return HR_OK;
}

EnHandleResult CTcpWorkServerListenerImp::OnAccept(ITcpServer* sender, CONNID connID, UINT_PTR clientSocket) {
  m_server.OnAcceptClient(sender, connID, clientSocket);
  return HR_OK;
}

// ---- server --------------------------------------------------------------------

CWorkServer::CWorkServer(IWorkHub* hub)
    : m_listener(*this), m_pHub(hub), m_reaper([this](std::uint32_t connId) { CloseUninitialised(connId); }) {
  m_pServer = HP_Create_TcpServer(&m_listener);
  g_pWorkServer = this;
}

CWorkServer::~CWorkServer() {
  Stop();
  HP_Destroy_TcpServer(m_pServer);
  m_pServer = nullptr;
  if (g_pWorkServer == this) {
    g_pWorkServer = nullptr;
  }
}

bool CWorkServer::Start(int port) {
  if (m_bRunning.load()) {
    return true;
  }
  if (m_pServer->Start("0.0.0.0", static_cast<USHORT>(port))) {
    m_bRunning.store(true);
    m_reaper.Start(std::chrono::seconds(CurrentServerLimits().nIdentifyTimeout));
    QZLOG("WKServer Start:" << port);
    return true;
  }
  QZLOG("WKServer Start Failed:" << m_pServer->GetLastError() << m_pServer->GetLastErrorDesc());
  return false;
}

void CWorkServer::Stop() {
  if (!m_bRunning.exchange(false)) {
    return;
  }
  m_reaper.Stop();
  // From here on close events leave the map alone; when the layer's Stop returns
  // no callback of this server runs any more.
  if (m_pServer->Stop()) {
    QZLOG("WKServer Stop");
  } else {
    QZLOG("WKServer Stop Failed:" << m_pServer->GetLastError() << m_pServer->GetLastErrorDesc());
  }
  std::map<CONNID, std::shared_ptr<WKClientStruct>> clients;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    clients.swap(m_mapClients);
  }
  // Every sender leaves its loop and is joined: nothing uses a record once freed.
  for (auto& [id, client] : clients) {
    if (client) {
      StopSender(*client);
    }
  }
  for (auto& [id, client] : clients) {
    if (client) {
      client->ClearClientBoards();
    }
  }
}

USHORT CWorkServer::GetListenPort() {
  if (!m_bRunning.load()) {
    return 0;
  }
  char address[50] = {};
  int length = static_cast<int>(sizeof address);
  USHORT port = 0;
  return m_pServer->GetListenAddress(address, length, port) ? port : 0;
}

void CWorkServer::OnAcceptClient(ITcpServer* sender, CONNID connId, UINT_PTR socket) {
  char address[50] = {};
  int length = static_cast<int>(sizeof address);
  USHORT port = 0;
  sender->GetRemoteAddress(connId, address, length, port);
  address[sizeof address - 1] = '\0';
  QZLOG("WKServer Accept:" << connId << " " << address);
  AddClient(std::make_shared<WKClientStruct>(socket, connId, address));
  m_reaper.Watch(connId);
}

void CWorkServer::CloseUninitialised(CONNID connId) {
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  // Silent sockets would otherwise hold descriptors that real clients need.
  QZLOG("Warning==>WKServer Idle Close:" << connId << " " << client->m_strAddress);
  DisconnectClient(connId);
}

void CWorkServer::AddClient(std::shared_ptr<WKClientStruct> client) {
  if (!client) {
    return;
  }
  WKClientStruct* raw = client.get();
  client->m_pReceiver = std::make_unique<CFrameReceiver>(
      [this, raw](std::uint8_t type, const std::uint8_t* body, std::size_t length) {
        DispatchClientMsg(*raw, body, static_cast<int>(length), type);
      });
  std::shared_ptr<WKClientStruct> displaced;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto it = m_mapClients.find(client->m_dwConnID);
    if (it != m_mapClients.end()) {
      if (it->second) {
        QZLOG("Warning==>AddClient But Exist Same clientID Client:" << it->second->m_strAddress << " "
                                                                   << it->second->m_dwConnID);
      }
      displaced = std::move(it->second);
      it->second = std::move(client);
    } else {
      client->m_strNumber = std::to_string(g_pServerConfig != nullptr ? g_pServerConfig->NextId() : 0);
      client->m_nState.store(kWKRegistered);
      m_mapClients.emplace(client->m_dwConnID, std::move(client));
    }
  }
  // A displaced record is not reachable any more: end its sender outside the lock.
  if (displaced) {
    StopSender(*displaced);
  }
}

std::shared_ptr<WKClientStruct> CWorkServer::FindClient(CONNID connId) {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapClients.find(connId);
  return it == m_mapClients.end() ? nullptr : it->second;
}

std::size_t CWorkServer::GetClientCount() {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_mapClients.size();
}

void CWorkServer::OnCloseClient(CONNID connId, int errorCode) {
  if (errorCode != 0) {
    QZLOG("WKClient Close Failed:" << connId << " " << errorCode);
  } else {
    QZLOG("WKClient Close:" << connId);
  }
  m_reaper.Forget(connId);
  if (m_bRunning.load()) {
    RemoveClient(connId);
  }
}

void CWorkServer::RemoveClient(CONNID connId) {
  std::shared_ptr<WKClientStruct> client;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto it = m_mapClients.find(connId);
    if (it == m_mapClients.end()) {
      return;
    }
    client = std::move(it->second);
    m_mapClients.erase(it);
  }
  if (!client) {
    return;
  }
  // A repeated init may have changed the kind: the connection leaves whatever
  // it joined, as a meeting client first (that parks the data clients).
  DetachMeetingClient(*client);
  DetachDataClient(*client);
  // Whatever its kind, no sender may run or start once the record is gone.
  StopSender(*client);
  client->ClearClientBoards();
}

BOOL CWorkServer::DisconnectClient(CONNID connId) { return m_pServer->Disconnect(connId, TRUE); }

// ---- receiving -----------------------------------------------------------------

std::shared_ptr<WKClientStruct> CWorkServer::ParseClientFrames(CONNID connId, const BYTE* data, int length) {
  std::shared_ptr<WKClientStruct> client = FindClient(connId);
  if (!client || length <= 0 || !client->m_pReceiver) {
    return client;
  }
  client->m_pReceiver->Feed(data, static_cast<std::size_t>(length));
  return client;
}

namespace {
// The types a work client sends that the hub acts upon.
bool IsPostedType(int type) {
  switch (type) {
    case kJWInitClient:
    case kJWInitMeeting:
    case kJWBoardsDataPacketReply:
    case kJWAddDownBoards:
    case kJWUnitMeeting:
    case kJWPush:
    case kJWRecgReq:
    case kQZTMPaper:
      return true;
    default:
      return false;
  }
}
}  // namespace

int CWorkServer::DispatchClientMsg(WKClientStruct& client, const BYTE* body, int length, int type) {
  if (type == kQZTMPaper) {
    return DispatchPaperMsg(client, body, length, type);
  }
  if (!IsPostedType(type)) {
    return 0;
  }
  // Bounded decoding: oversized claims, wrong forms and a body type code other
  // than the frame's all come back as null.
  std::unique_ptr<CQZComMsg> msg = DecodeMsgBody(static_cast<std::uint8_t>(type), body,
                                                 length > 0 ? static_cast<std::size_t>(length) : 0);
  if (!msg) {
    QZLOG("WKServer Frame Dropped:" << client.m_dwConnID << " " << type << " " << length);
    return -1;
  }
  HubEvent ev;
  ev.code = kEvWorkClientMsg;
  ev.msg = std::make_unique<tagMsgEvent>(client.m_dwConnID, std::move(msg));
  m_pHub->Events().Post(std::move(ev));
  return 1;
}

int CWorkServer::DispatchPaperMsg(WKClientStruct& client, const BYTE* body, int length, int type) {
  if (type != kQZTMPaper) {
    return 0;
  }
  // The card's blob lengths must be non-negative and add up to the declared
  // total and to the frame; anything else is refused by the decoder.
  std::unique_ptr<CQZComMsg> msg =
      DecodeMsgBody(kQZTMPaper, body, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (!msg) {
    QZLOG("WKServer Frame Dropped:" << client.m_dwConnID << " " << type << " " << length);
    return -1;
  }
  HubEvent ev;
  ev.code = kEvWorkClientMsg;
  ev.msg = std::make_unique<tagMsgEvent>(client.m_dwConnID, std::move(msg));
  m_pHub->Events().Post(std::move(ev));
  return 1;
}

// ---- sender threads --------------------------------------------------------------

void CWorkServer::StartSender(WKClientStruct& client) {
  // Caller holds client.m_mutex and checked that the client is not closed.
  if (client.m_sender.joinable()) {
    return;
  }
  WKClientStruct* raw = &client;
  client.m_sender = std::thread([this, raw] { ClientSendThread(*raw); });
}

void CWorkServer::StopSender(WKClientStruct& client) {
  std::thread sender;
  {
    std::lock_guard<std::mutex> lock(client.m_mutex);
    client.m_bClosed = true;
    client.m_nState.store(kWKDetached);
    sender = std::move(client.m_sender);
  }
  {
    // Taken so that a sender between its state test and its wait sees the change.
    std::lock_guard<std::mutex> lock(client.m_wakeMutex);
  }
  client.m_wake.notify_all();
  if (sender.joinable()) {
    sender.join();
  }
}

int CWorkServer::ClientSendThread(WKClientStruct& client) {
  int idlePasses = 0;
  // A connection still holding much of what it was given gets nothing more until
  // it drained: a reader slower than the boards is paced, never overrun.
  auto drained = [&] { return m_pServer->GetQueuedBytes(client.m_dwConnID) < kPumpQueueBytes; };
  while (client.m_nState.load() == kWKInitialised) {
    const bool backlog = !drained();
    const PumpResult result = backlog ? PumpResult{} : PumpBoardsData(client);
    if (result.pending) {
      idlePasses = 0;
      if (drained()) {
        continue;  // some board is more than a pass behind: no pause while the reader keeps up
      }
    }
    // Pens pause between frames: right after sending, an empty pass keeps the short
    // pause for a while, so the next points do not wait for the idle period.
    idlePasses = result.sent || result.pending || backlog ? 0 : idlePasses + 1;
    const int waitMs = idlePasses <= kActiveIdlePasses ? kBusySleepMs : kIdleSleepMs;
    std::unique_lock<std::mutex> lock(client.m_wakeMutex);
    client.m_wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [&] { return client.m_nState.load() != kWKInitialised; });
  }
  return 0;
}
