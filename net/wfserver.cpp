#include "net/wfserver.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "common/hubevents.h"
#include "common/log.h"
#include "common/guidhelper.h"
#include "common/helpers.h"
#include "common/serverconfig.h"
#include "net/boardhub.h"
#include "net/qzboardinfo.h"

CWFServer* g_pWFServer = nullptr;

// ---- listener ------------------------------------------------------------------

EnHandleResult CTcpWFServerListenerImp::OnSend(ITcpServer*, CONNID connID, const BYTE* data, int length) {
  if (m_server.GetDataLog()) {
    QZLOG("WFServer Sender:" << connID << " " << BytesToHex(data, length > 0 ? static_cast<std::size_t>(length) : 0));
  }
  return HR_OK;
}

EnHandleResult CTcpWFServerListenerImp::OnReceive(ITcpServer* sender, CONNID connID, const BYTE* data, int length) {
  if (m_server.GetDataLog()) {
    QZLOG("WFServer Receiver:" << connID << " " << BytesToHex(data, length > 0 ? static_cast<std::size_t>(length) : 0) << " " << length);
  }
  // The record rides on the connection, so the busy path takes no shared lock;
  // the map stays the way for everything else (and for a caller without a sender).
  void* extra = nullptr;
  std::shared_ptr<WFClientStruct> held;
  auto* client = sender != nullptr && sender->GetConnectionExtra(connID, &extra) ? static_cast<WFClientStruct*>(extra)
                                                                                 : nullptr;
  if (client == nullptr) {
    held = m_server.FindClient(connID);
    client = held.get();
  }
  if (client == nullptr || data == nullptr) {
    return HR_OK;
  }
  for (int done = 0; done < length; done += CWFServer::kChunk) {
    const int n = length - done < CWFServer::kChunk ? length - done : CWFServer::kChunk;
    m_server.DispatchBoardData(*client, data + done, n);
  }
  return HR_OK;
}

EnHandleResult CTcpWFServerListenerImp::OnClose(ITcpServer*, CONNID connID, EnSocketOperation, int errorCode) {
  m_server.OnCloseClient(connID, errorCode);
  return HR_OK;
}

EnHandleResult CTcpWFServerListenerImp::OnShutdown(ITcpServer*) { return HR_OK; }

EnHandleResult CTcpWFServerListenerImp::OnPrepareListen(ITcpServer* sender, SOCKET) {
  char address[50] = {};
  int length = static_cast<int>(sizeof address);
  USHORT port = 0;
  sender->GetListenAddress(address, length, port);
  return HR_OK;
}

EnHandleResult CTcpWFServerListenerImp::OnAccept(ITcpServer* sender, CONNID connID, UINT_PTR clientSocket) {
  m_server.OnAcceptClient(sender, connID, clientSocket);
  return HR_OK;
}

// ---- server --------------------------------------------------------------------

CWFServer::CWFServer(IBoardHub* hub, IEventSink* events)
    : m_strName(CGuidHelper::NewGuidString().substr(30)),
      m_listener(*this),
      m_pHub(hub),
      m_pEvents(events),
      m_reaper([this](std::uint32_t connId) { CloseUnidentified(connId); }) {
  m_pServer = HP_Create_TcpServer(&m_listener);
  g_pWFServer = this;
}

CWFServer::~CWFServer() {
  Stop();
  HP_Destroy_TcpServer(m_pServer);
  m_pServer = nullptr;
  if (g_pWFServer == this) {
    g_pWFServer = nullptr;
  }
}

bool CWFServer::Start(int port) {
  if (m_bRunning.load()) {
    return true;
  }
  if (m_pServer->Start("0.0.0.0", static_cast<USHORT>(port))) {
    m_bRunning.store(true);
    m_reaper.Start(std::chrono::seconds(CurrentServerLimits().nIdentifyTimeout));
    QZLOG("WFServer Start:" << port);
    return true;
  }
  QZLOG("WFServer Start Failed:" << m_pServer->GetLastError() << " " << m_pServer->GetLastErrorDesc());
  return false;
}

void CWFServer::Stop() {
  // Cleared first: the closes that stopping causes then remove nothing, and Stop
  // reports each board itself. A close already past this test removes its record
  // under the map lock, so no board is reported twice.
  if (!m_bRunning.exchange(false)) {
    return;
  }
  m_reaper.Stop();
  if (m_pServer->Stop()) {
    QZLOG("WFServer Stop");
  } else {
    QZLOG("WFServer Stop Failed:" << m_pServer->GetLastError() << " " << m_pServer->GetLastErrorDesc());
  }
  std::map<CONNID, std::shared_ptr<WFClientStruct>> clients;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    clients.swap(m_mapClients);
  }
  for (auto& [connId, client] : clients) {
    if (client->m_bIdentified && m_pHub != nullptr) {
      m_pHub->BoardOffline(connId, client->m_strBoardId);
    }
  }
}

USHORT CWFServer::GetListenPort() {
  if (!m_bRunning.load()) {
    return 0;
  }
  char address[50] = {};
  int length = static_cast<int>(sizeof address);
  USHORT port = 0;
  return m_pServer->GetListenAddress(address, length, port) ? port : 0;
}

void CWFServer::OnAcceptClient(ITcpServer* sender, CONNID connId, UINT_PTR socket) {
  char address[50] = {};
  int length = static_cast<int>(sizeof address);
  USHORT port = 0;
  if (!sender->GetRemoteAddress(connId, address, length, port)) {
    address[0] = '\0';
  }
  address[sizeof address - 1] = '\0';
  QZLOG("WFServer Accept:" << connId << " " << address);
  auto client = std::make_shared<WFClientStruct>(socket, connId, address);
  // Lives until this connection's OnClose (RemoveClient) or Stop, after its last
  // receive: the connection may point at it.
  sender->SetConnectionExtra(connId, client.get());
  AddClient(std::move(client));
  m_reaper.Watch(connId);
}

void CWFServer::CloseUnidentified(CONNID connId) {
  std::shared_ptr<WFClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  // Silent sockets would otherwise hold descriptors that real boards need.
  QZLOG("Warning==>WFServer Idle Close:" << connId << " " << client->m_strAddress);
  m_pServer->Disconnect(connId, TRUE);
}

void CWFServer::OnCloseClient(CONNID connId, int errorCode) {
  if (errorCode != 0) {
    QZLOG("WFClient Close Failed:" << connId << " " << errorCode);
  } else {
    QZLOG("WFClient Close:" << connId);
  }
  m_reaper.Forget(connId);
  if (m_bRunning.load()) {
    RemoveClient(connId);
  }
}

void CWFServer::AddClient(std::shared_ptr<WFClientStruct> client) {
  if (!client) {
    return;
  }
  std::shared_ptr<WFClientStruct> old;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto& slot = m_mapClients[client->m_dwConnID];
    old.swap(slot);
    slot = client;
  }
  if (old) {
    QZLOG("Error==>AddClient But Exist Same clientID Client:" << old->m_strAddress << " " << old->m_dwConnID << ":"
                                                               << client->m_strAddress << " " << client->m_dwConnID);
  }
}

void CWFServer::RemoveClient(CONNID connId) {
  std::shared_ptr<WFClientStruct> client;
  {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto it = m_mapClients.find(connId);
    if (it == m_mapClients.end()) {
      return;
    }
    client = std::move(it->second);
    m_mapClients.erase(it);
  }
  if (client->m_bIdentified && m_pHub != nullptr) {
    m_pHub->BoardOffline(connId, client->m_strBoardId);
  }
}

std::shared_ptr<WFClientStruct> CWFServer::FindClient(CONNID connId) {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  auto it = m_mapClients.find(connId);
  return it == m_mapClients.end() ? nullptr : it->second;
}

std::size_t CWFServer::GetClientCount() {
  std::lock_guard<std::mutex> lock(m_mapMutex);
  return m_mapClients.size();
}

void CWFServer::DispatchBoardData(CONNID connId, const BYTE* data, int length) {
  std::shared_ptr<WFClientStruct> client = FindClient(connId);
  if (client) {
    DispatchBoardData(*client, data, length);
  }
}

void CWFServer::DispatchBoardData(WFClientStruct& client, const BYTE* data, int length) {
  if (data == nullptr || length <= 0) {
    return;
  }
  if (client.m_bIdentified) {
    ParseBoardFrames(client, data, length);
  } else {
    ParseIdentifyFrames(client, data, length);
  }
}

void CWFServer::SendCmd(CONNID connId, const std::string& cmd) {
  if (!FindClient(connId)) {
    return;
  }
  SendData(connId, cmd);
}

void CWFServer::SendData(CONNID connId, const std::string& hex) {
  if (hex.empty() || hex.size() % 2 != 0) {
    return;
  }
  std::vector<BYTE> bytes = HexToBytes(hex);
  if (bytes.empty()) {
    return;  // not hexadecimal: nothing meaningful to send
  }
  m_pServer->Send(connId, bytes.data(), static_cast<int>(bytes.size()), 0);
}

void CWFServer::SendCmd58(CONNID connId, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "FEFE5800020000%04X", static_cast<unsigned>(value) & 0xFFFFu);
  SendCmd(connId, text);
}

void CWFServer::SendCmd61(CONNID connId, int mode, int value) {
  char text[48];
  std::snprintf(text, sizeof text, "FEFE6100050000%02d%04X0000", mode, static_cast<unsigned>(value) & 0xFFFFu);
  SendCmd(connId, text);
}

BOOL CWFServer::DisconnectClient(CONNID connId) { return m_pServer->Disconnect(connId, TRUE); }

std::string CWFServer::MakeSeqId() { return m_strName + ":" + std::to_string(m_nSeq.fetch_add(1) + 1); }

bool CWFServer::CheckFrameSum(const BYTE* data, int length) {
  std::uint32_t sum = 0;
  for (int i = 0; i + 1 < length; i += 2) {
    sum += (static_cast<std::uint32_t>(data[i]) << 8) | data[i + 1];
  }
  if (length % 2 != 0) {
    sum += static_cast<std::uint32_t>(data[length - 1]) << 8;
  }
  while (sum >> 16) {
    sum = (sum & 0xFFFFu) + (sum >> 16);
  }
  return static_cast<std::uint16_t>(~sum) == 0;
}
