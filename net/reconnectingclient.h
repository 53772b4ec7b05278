// A TCP client link that the hub's threads start, stop and re-check: connects
// asynchronously through the socket layer, counts the checks of a pending attempt
// and restarts it past a limit, posts connect and close to the hub, and posts
// nothing from a Stop until the next Start. What travels on the link (frames or
// text) is the subclass's: it receives bytes in OnReceive and sends with SendBytes.
//
// Threads: Start, Stop and CheckConnect come from the hub's threads and are
// serialised among themselves; the listener methods run on the socket layer's
// thread; the state getters and SendBytes are any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/hpsocket.h"

class IEventSink;

// What tells the upstream clients and the recognition client apart on the link.
struct tagLinkRules {
  std::string strLogName;   // log lines begin with it: "Client", "UserRemoteClient"
  std::string strLogKind;   // follows "<name> <step>:" (the client kind), or empty
  int nConnectTickLimit = 10;
  int nConnectedState = -1;   // the state a connect sets; -1 leaves it
  bool bIdleOnClose = false;  // a close sets the state idle (else a check restarts it)
  bool bCloseOnlyHeld = false;  // only the held connection's close is posted
  int nConnectedCode = 0;     // event codes posted
  int nClosedCode = 0;
};

class CReconnectingClient : public CTcpClientListener {
 public:
  enum State { kIdle = 0, kConnecting = 1 };

  // The sink must outlive the client. Any thread.
  CReconnectingClient(IEventSink& sink, tagLinkRules rules);
  // Subclasses call Stop in their own destructor so that no callback reaches a
  // half-destroyed object.
  ~CReconnectingClient() override;
  CReconnectingClient(const CReconnectingClient&) = delete;
  CReconnectingClient& operator=(const CReconnectingClient&) = delete;

  // ---- Link (hub threads) --------------------------------------------------------
  // Connected: true. Otherwise cancels a pending attempt and begins a new one; true
  // when it began. On failure the state stays connecting, so the checks retry.
  bool Start(const std::wstring& address, int port);
  // Cancels a pending attempt or closes the link; state idle. No event is posted
  // from its start until the next Start, and no callback runs once it returns.
  void Stop();
  // Not connected: starts an attempt when none is running, or when the running one
  // has been checked more than the tick limit; true (it acted). Connected: false.
  bool CheckConnect(const std::wstring& address, int port);
  // Adds one check to the running attempt; true once they exceed the limit.
  bool TickConnect();

  // ---- State (any thread) --------------------------------------------------------
  bool IsConnected() const;
  bool IsConnecting() const;
  int GetState() const;
  int GetConnectTicks() const;
  CONNID GetConnectionID() const;

  // ---- Socket layer callbacks (socket thread) ------------------------------------
  EnHandleResult OnClose(ITcpClient* sender, CONNID connID, EnSocketOperation op, int errorCode) override;
  EnHandleResult OnConnect(ITcpClient* sender, CONNID connID) override;

 protected:
  // A new connection is up: what was received on the previous one is forgotten
  // before anything of this one arrives. Socket thread.
  virtual void ResetReceive() = 0;
  // Hands the bytes to the socket layer; false when it refused them. Any thread.
  bool SendBytes(const void* data, int length);
  // False from a Stop until the next Start. Any thread.
  bool Posting() const;
  void SetState(int state);
  // The held connection id becomes 0. Any thread.
  void ForgetConnection();
  void Post(int code, CONNID connId);
  IEventSink& Sink() { return m_sink; }
  // "<name> <step>:<kind>", the head of this link's log lines; Sep() separates
  // what follows. Any thread.
  std::string LogHead(const char* step) const;
  const char* Sep() const { return m_rules.strLogKind.empty() ? ":" : " "; }

  // Guards the state below; subclasses may keep their own fields under it.
  mutable std::mutex m_stateMutex;

 private:
  bool StartLocked(const std::wstring& address, int port);

  struct ClientDeleter {
    void operator()(ITcpClient* client) const { HP_Destroy_TcpClient(client); }
  };

  IEventSink& m_sink;
  const tagLinkRules m_rules;

  std::mutex m_lifeMutex;  // Start, Stop and CheckConnect against each other

  int m_nState = kIdle;
  bool m_bConnected = false;
  int m_nConnectTicks = 0;
  CONNID m_nConnId = 0;
  bool m_bStopped = false;  // set by Stop until the next Start: nothing is posted

  // Last: destroyed first, after Stop joined its thread.
  std::unique_ptr<ITcpClient, ClientDeleter> m_pClient;
};
