// What the board server and the work server share: the socket layer's server
// object, the running flag, the map of open connections' records and the idle
// reaper, with the start, stop, accept and close steps around them. Each server
// keeps what it does with a record (parsing, reporting boards, sender threads)
// and composes one of these. The map's lock is held only around the map itself,
// never across a call into the socket layer or back into the owner.
//
// Threads: Start and Stop from the owner's controlling thread (the UI thread);
// everything else any thread unless noted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "common/log.h"
#include "net/idlereaper.h"
#include "platform/hpsocket.h"

// The listener steps both servers take alike: accept and close go to the
// server's OnAcceptClient and OnCloseClient; shutdown and listen need nothing.
// The socket layer's threads.
template <class Server>
class CConnectionListener : public CTcpServerListener {
 public:
  explicit CConnectionListener(Server& server) : m_server(server) {}
  EnHandleResult OnClose(ITcpServer*, CONNID connID, EnSocketOperation, int errorCode) override {
    m_server.OnCloseClient(connID, errorCode);
    return HR_OK;
  }
  EnHandleResult OnShutdown(ITcpServer*) override { return HR_OK; }
  EnHandleResult OnPrepareListen(ITcpServer*, SOCKET) override { return HR_OK; }
  EnHandleResult OnAccept(ITcpServer* sender, CONNID connID, UINT_PTR clientSocket) override {
    m_server.OnAcceptClient(sender, connID, clientSocket);
    return HR_OK;
  }

 protected:
  Server& m_server;
};

template <class Client>
class CConnectionServer {
 public:
  using ClientMap = std::map<CONNID, std::shared_ptr<Client>>;

  // logName heads the server's log lines ("WFServer"), clientLogName a
  // connection's close ("WFClient"). The listener must outlive this object;
  // idleClose runs on the reaper's thread for a connection silent too long.
  CConnectionServer(ITcpServerListener& listener, std::string logName, std::string clientLogName,
                    CIdleReaper::CloseFn idleClose)
      : m_strLogName(std::move(logName)),
        m_strClientLogName(std::move(clientLogName)),
        m_pServer(HP_Create_TcpServer(&listener)),
        m_reaper(std::move(idleClose)) {}
  // The owner stops first, so no callback runs while the layer's object goes.
  ~CConnectionServer() {
    m_reaper.Stop();
    HP_Destroy_TcpServer(m_pServer);
  }
  CConnectionServer(const CConnectionServer&) = delete;
  CConnectionServer& operator=(const CConnectionServer&) = delete;

  // Listens on 0.0.0.0:port (0: an ephemeral port) and starts the idle reaper,
  // which closes a connection that did not introduce itself within
  // identifyTimeout; true when listening.
  bool Start(int port, std::chrono::seconds identifyTimeout) {
    if (m_bRunning.load()) return true;
    if (m_pServer->Start("0.0.0.0", static_cast<USHORT>(port))) {
      m_bRunning.store(true);
      m_reaper.Start(identifyTimeout);
      QZLOG(m_strLogName << " Start:" << port);
      return true;
    }
    QZLOG(m_strLogName << " Start Failed:" << m_pServer->GetLastError() << " " << m_pServer->GetLastErrorDesc());
    return false;
  }

  // Stops the reaper, stops listening and closes every connection; once it
  // returns no callback runs. Hands back the records that were open for the
  // owner to finish (empty when it was not running). The flag is cleared first:
  // the closes that stopping causes remove nothing, and a close already past its
  // test removed its record under the map lock, so every record is finished
  // exactly once.
  ClientMap Stop() {
    ClientMap clients;
    if (!m_bRunning.exchange(false)) return clients;
    m_reaper.Stop();
    if (m_pServer->Stop()) {
      QZLOG(m_strLogName << " Stop");
    } else {
      QZLOG(m_strLogName << " Stop Failed:" << m_pServer->GetLastError() << " " << m_pServer->GetLastErrorDesc());
    }
    std::lock_guard<std::mutex> lock(m_mapMutex);
    clients.swap(m_mapClients);
    return clients;
  }

  bool IsRunning() const { return m_bRunning.load(); }

  // The port the server listens on (0 when not listening).
  USHORT GetListenPort() {
    if (!m_bRunning.load()) return 0;
    char address[50] = {};
    int length = static_cast<int>(sizeof address);
    USHORT port = 0;
    return m_pServer->GetListenAddress(address, length, port) ? port : 0;
  }

  // A connection was accepted: logged with its remote address ("" when unknown),
  // which is returned, and watched until it introduces itself. The connection's
  // socket thread.
  std::string Accepted(ITcpServer* sender, CONNID connId) {
    char address[50] = {};
    int length = static_cast<int>(sizeof address);
    USHORT port = 0;
    if (sender == nullptr || !sender->GetRemoteAddress(connId, address, length, port)) address[0] = '\0';
    address[sizeof address - 1] = '\0';
    QZLOG(m_strLogName << " Accept:" << connId << " " << address);
    m_reaper.Watch(connId);
    return address;
  }

  // A connection closed: logged, no longer watched, and its record leaves the map
  // unless the server is stopping (Stop hands those back). The removed record, or
  // null. The connection's socket thread.
  std::shared_ptr<Client> Closed(CONNID connId, int errorCode) {
    if (errorCode != 0) {
      QZLOG(m_strClientLogName << " Close Failed:" << connId << " " << errorCode);
    } else {
      QZLOG(m_strClientLogName << " Close:" << connId);
    }
    m_reaper.Forget(connId);
    return m_bRunning.load() ? Take(connId) : nullptr;
  }

  // The connection introduced itself: the idle reaper lets it be.
  void Introduced(CONNID connId) { m_reaper.Forget(connId); }

  // Puts the record under its connection id and returns the record it displaced
  // (null when the id was free). onNew(record) runs under the map lock when the
  // id was free, before anyone else can see the record.
  template <class OnNew>
  std::shared_ptr<Client> Put(CONNID connId, std::shared_ptr<Client> client, OnNew&& onNew) {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto it = m_mapClients.find(connId);
    if (it == m_mapClients.end()) {
      onNew(*client);
      m_mapClients.emplace(connId, std::move(client));
      return nullptr;
    }
    return std::exchange(it->second, std::move(client));
  }
  // Removes the record of the connection; null when there was none.
  std::shared_ptr<Client> Take(CONNID connId) {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto it = m_mapClients.find(connId);
    if (it == m_mapClients.end()) return nullptr;
    std::shared_ptr<Client> client = std::move(it->second);
    m_mapClients.erase(it);
    return client;
  }
  std::shared_ptr<Client> Find(CONNID connId) {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    auto it = m_mapClients.find(connId);
    return it == m_mapClients.end() ? nullptr : it->second;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_mapClients.size();
  }

  // Forced close; the close arrives later.
  BOOL Disconnect(CONNID connId) { return m_pServer->Disconnect(connId, TRUE); }
  // The socket layer's object, for what only one server asks of it.
  ITcpServer& Layer() { return *m_pServer; }

 private:
  const std::string m_strLogName;
  const std::string m_strClientLogName;
  std::mutex m_mapMutex;
  ClientMap m_mapClients;
  ITcpServer* const m_pServer;  // owned
  std::atomic<bool> m_bRunning{false};
  // Last: its thread calls back into the owner until it is stopped.
  CIdleReaper m_reaper;
};
