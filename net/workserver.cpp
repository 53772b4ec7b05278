// The work server's connections: records, accepting, receiving and decoding,
// closing, start and stop.
#include "net/workserver.h"

#include <algorithm>

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"
#include "common/uiexecutor.h"
#include "net/qzboardinfo.h"

CWorkServer* g_pWorkServer = nullptr;

// ---- records -------------------------------------------------------------------

tagClientBoardInfo::tagClientBoardInfo(const std::shared_ptr<tagQZBoardInfo>& board)
    : m_strBoardId(board ? board->m_strBoardId : std::string()), m_pBoard(board) {}

WKClientStruct::WKClientStruct(UINT_PTR socket, CONNID connId, std::string address)
    : m_socket(socket), m_strAddress(std::move(address)), m_dwConnID(connId) {}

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
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strMeetingId == meetingId) {
      return;
    }
    m_strMeetingId = meetingId;
  }
  m_wake.Notify();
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
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strMeetingId == meetingId) {
      return;
    }
    m_strMeetingId = meetingId;
  }
  m_wake.Notify();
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

// ---- server --------------------------------------------------------------------

CWorkServer::CWorkServer(CMeetingRegistry& meetings, IEventSink& events, IUiExecutor& ui, CServerSettings settings)
    : m_settings(settings),
      m_meetings(meetings),
      m_events(events),
      m_ui(ui),
      m_listener(*this),
      m_connections(m_listener, "WKServer", "WKClient", [this](std::uint32_t connId) { CloseUninitialised(connId); }) {
  m_ui.AssertCurrent();
  g_pWorkServer = this;
}

CWorkServer::~CWorkServer() {
  m_ui.AssertCurrent();
  Stop();
  if (g_pWorkServer == this) {
    g_pWorkServer = nullptr;
  }
}

bool CWorkServer::Start(int port) {
  m_ui.AssertCurrent();
  return m_connections.Start(port, std::chrono::seconds(m_settings.Limits().nIdentifyTimeout));
}

void CWorkServer::Stop() {
  m_ui.AssertCurrent();
  // From here on close events leave the map alone; no callback of this server
  // runs any more.
  std::map<CONNID, std::shared_ptr<WKClientStruct>> clients = m_connections.Stop();
  // Every sender leaves its loop and is joined: nothing uses a record once freed.
  for (auto& [id, client] : clients) {
    if (client) {
      StopSender(*client);
    }
  }
  m_senders.JoinAll();
  for (auto& [id, client] : clients) {
    if (client) {
      client->ClearClientBoards();
    }
  }
}

USHORT CWorkServer::GetListenPort() { return m_connections.GetListenPort(); }

void CWorkServer::OnAcceptClient(ITcpServer* sender, CONNID connId, UINT_PTR socket) {
  AddClient(std::make_shared<WKClientStruct>(socket, connId, m_connections.Accepted(sender, connId)));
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
  const CONNID connId = client->m_dwConnID;
  // A registered entry leaves the new record with its defaults.
  std::shared_ptr<WKClientStruct> displaced = m_connections.Put(connId, std::move(client), [this](WKClientStruct& fresh) {
    fresh.m_strNumber = std::to_string(m_settings.NextId());
    fresh.m_nState.store(kWKRegistered);
  });
  // A displaced record is not reachable any more: end its sender outside the lock.
  if (displaced) {
    QZLOG("Warning==>AddClient But Exist Same clientID Client:" << displaced->m_strAddress << " "
                                                               << displaced->m_dwConnID);
    StopSender(*displaced);
  }
}

std::shared_ptr<WKClientStruct> CWorkServer::FindClient(CONNID connId) { return m_connections.Find(connId); }

std::size_t CWorkServer::GetClientCount() { return m_connections.Count(); }

void CWorkServer::OnCloseClient(CONNID connId, int errorCode) { Finish(m_connections.Closed(connId, errorCode)); }

void CWorkServer::RemoveClient(CONNID connId) { Finish(m_connections.Take(connId)); }

void CWorkServer::Finish(const std::shared_ptr<WKClientStruct>& client) {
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

BOOL CWorkServer::DisconnectClient(CONNID connId) { return m_connections.Disconnect(connId); }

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
  m_events.Post(std::move(ev));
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
  m_events.Post(std::move(ev));
  return 1;
}

// ---- sender threads --------------------------------------------------------------

void CWorkServer::StartSender(const std::shared_ptr<WKClientStruct>& client) {
  m_ui.AssertCurrent();
  if (client->m_bSenderStarted) {
    return;
  }
  client->m_bSenderStarted = true;
  WKClientStruct* raw = client.get();
  m_senders.Start(client, [this, raw] { ClientSendThread(*raw); });
}

void CWorkServer::StopSender(WKClientStruct& client) {
  {
    std::lock_guard<std::mutex> lock(client.m_mutex);
    client.m_bClosed = true;
    client.m_nState.store(kWKDetached);
  }
  client.m_wake.Interrupt();
}

int CWorkServer::ClientSendThread(WKClientStruct& client) {
  // A connection still holding much of what it was given gets nothing more until
  // it drained: a reader slower than the boards is paced, never overrun.
  auto drained = [&] { return m_connections.Layer().GetQueuedBytes(client.m_dwConnID) < kPumpQueueBytes; };
  auto stopped = [&] { return client.m_nState.load() != kWKInitialised; };
  while (!stopped()) {
    const bool backlog = !drained();
    const PumpResult result = backlog ? PumpResult{} : PumpBoardsData(client);
    if (result.pending && drained()) {
      continue;  // some board is more than a pass behind: no pause while the reader keeps up
    }
    if (result.refused) {
      client.m_wake.Pause(std::chrono::milliseconds(kIdleSleepMs), stopped);
    } else if (backlog || ((result.sent || result.pending) && !drained())) {
      // The reader is behind: it gets the full pause, whatever the boards write.
      client.m_wake.Pause(std::chrono::milliseconds(kBusySleepMs), stopped);
    } else if (result.sent || result.pending) {
      // Points gather for a moment, so that one message carries many, but the
      // pen's next points are not held back longer than that.
      client.m_wake.Pause(std::chrono::milliseconds(kGatherMs), stopped);
    } else {
      // Pens pause between strokes: the next point wakes the sender at once.
      WaitForPoints(client, std::chrono::milliseconds(m_nIdleWaitMs.load()));
    }
  }
  return 0;
}
