#include "net/wfserver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "boardproto/boardcmd.h"
#include "common/hubevents.h"
#include "common/log.h"
#include "common/guidhelper.h"
#include "common/helpers.h"
#include "common/serverconfig.h"
#include "common/uiexecutor.h"
#include "net/boardhub.h"
#include "net/qzboardinfo.h"

CWFServer* g_pWFServer = nullptr;

// ---- listener ------------------------------------------------------------------

EnHandleResult CTcpWFServerListenerImp::OnSend(ITcpServer*, CONNID connID, const BYTE* data, int length) {
  if (m_server.GetDataLog()) {
    // A network frame's password stays out of the log.
    QZLOG("WFServer Sender:" << connID << " "
                             << boardcmd::SendLogHex(data, length > 0 ? static_cast<std::size_t>(length) : 0));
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

// ---- server --------------------------------------------------------------------

CWFServer::CWFServer(IBoardHub* hub, IEventSink* events, IUiExecutor& ui, CServerSettings settings, ISendTestCounter* tests)
    : m_strName(CGuidHelper::NewGuidString().substr(30)),
      m_settings(settings),
      m_pHub(hub),
      m_pEvents(events),
      m_pTests(tests),
      m_ui(ui),
      m_listener(*this),
      m_connections(m_listener, "WFServer", "WFClient", [this](std::uint32_t connId) { CloseUnidentified(connId); }) {
  m_ui.AssertCurrent();
  m_connections.Layer().SetReceivePath(HP_ReceivePath::kAuto);
  g_pWFServer = this;
}

int CWFServer::DefaultIoThreads(HP_ReceivePath path) {
  const int cores = HP_UsableCores();
  if (path == HP_ReceivePath::kUring) return cores >= 4 ? 2 : 1;
  return std::clamp(cores / 8, 1, kMaxServerIoThreads);
}

bool CWFServer::SetIoThreads(int count) {
  m_ui.AssertCurrent();
  if (m_connections.Layer().SetWorkerThreadCount(count) != TRUE) return false;
  m_bIoThreadsSet = true;
  return true;
}

bool CWFServer::SetReceivePath(HP_ReceivePath path) {
  m_ui.AssertCurrent();
  return m_connections.Layer().SetReceivePath(path) == TRUE;
}

CWFServer::~CWFServer() {
  m_ui.AssertCurrent();
  Stop();
  if (g_pWFServer == this) {
    g_pWFServer = nullptr;
  }
}

bool CWFServer::Start(int port) {
  m_ui.AssertCurrent();
  if (m_connections.IsRunning()) return true;
  ITcpServer& layer = m_connections.Layer();
  if (!m_bIoThreadsSet) layer.SetWorkerThreadCount(DefaultIoThreads(HP_ResolveReceivePath(layer.GetReceivePath())));
  m_pointPages.Start();
  if (!m_connections.Start(port, std::chrono::seconds(m_settings.Limits().nIdentifyTimeout))) {
    m_pointPages.Stop();
    return false;
  }
  QZLOG("WFServer Receive Path:" << HP_ReceivePathName(layer.GetReceivePath()) << " " << layer.GetWorkerThreadCount());
  return true;
}

void CWFServer::Stop() {
  m_ui.AssertCurrent();
  // The closes that stopping causes remove nothing: Stop reports each board
  // itself, and a close that came first took its record, so none is reported twice.
  for (auto& [connId, client] : m_connections.Stop()) {
    if (client->m_bIdentified && m_pHub != nullptr) {
      m_pHub->BoardOffline(connId, client->m_strBoardId);
    }
  }
  m_pointPages.Stop();
}

USHORT CWFServer::GetListenPort() { return m_connections.GetListenPort(); }

void CWFServer::OnAcceptClient(ITcpServer* sender, CONNID connId, UINT_PTR socket) {
  auto client = std::make_shared<WFClientStruct>(socket, connId, m_connections.Accepted(sender, connId));
  // Lives until this connection's OnClose (RemoveClient) or Stop, after its last
  // receive: the connection may point at it.
  if (sender != nullptr) {
    sender->SetConnectionExtra(connId, client.get());
  }
  AddClient(std::move(client));
}

void CWFServer::CloseUnidentified(CONNID connId) {
  std::shared_ptr<WFClientStruct> client = FindClient(connId);
  if (!client) {
    return;
  }
  // Silent sockets would otherwise hold descriptors that real boards need.
  QZLOG("Warning==>WFServer Idle Close:" << connId << " " << client->m_strAddress);
  m_connections.Disconnect(connId);
}

void CWFServer::OnCloseClient(CONNID connId, int errorCode) { Finish(m_connections.Closed(connId, errorCode)); }

void CWFServer::AddClient(std::shared_ptr<WFClientStruct> client) {
  if (!client) {
    return;
  }
  const CONNID connId = client->m_dwConnID;
  std::shared_ptr<WFClientStruct> old = m_connections.Put(connId, client, [](WFClientStruct&) {});
  if (old) {
    QZLOG("Error==>AddClient But Exist Same clientID Client:" << old->m_strAddress << " " << old->m_dwConnID << ":"
                                                               << client->m_strAddress << " " << client->m_dwConnID);
  }
}

void CWFServer::RemoveClient(CONNID connId) { Finish(m_connections.Take(connId)); }

void CWFServer::Finish(const std::shared_ptr<WFClientStruct>& client) {
  if (client && client->m_bIdentified && m_pHub != nullptr) {
    m_pHub->BoardOffline(client->m_dwConnID, client->m_strBoardId);
  }
}

std::shared_ptr<WFClientStruct> CWFServer::FindClient(CONNID connId) { return m_connections.Find(connId); }

std::size_t CWFServer::GetClientCount() { return m_connections.Count(); }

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
  m_connections.Layer().Send(connId, bytes.data(), static_cast<int>(bytes.size()), 0);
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

BOOL CWFServer::DisconnectClient(CONNID connId) { return m_connections.Disconnect(connId); }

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
