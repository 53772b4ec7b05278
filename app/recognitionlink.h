// The hub's link to the recognition service: the client, the switch that drops
// what was queued for the UI thread before a stop, and the reconnect thread that
// restarts the link. The service's address comes in with Start and
// StartReconnect, or from the settings with Open, which reads nothing else.
//
// Threads: Open, Start, Stop, StartReconnect, StopReconnect and
// SetReconnectPeriods from the UI thread; the reconnect step on its own thread;
// the rest any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "common/periodicworker.h"
#include "net/remoteuserclient.h"

class CServerConfig;
class IEventSink;
class IUiExecutor;

class CRecognitionLink {
 public:
  struct Periods {
    CPeriodicWorker::Millis first{3000}, idle{10000}, retry{1000};
  };

  // The sink and ui (the UI thread, which the UI-thread methods assert) must
  // outlive the link. UI thread.
  CRecognitionLink(IEventSink& sink, IUiExecutor& ui);
  CRecognitionLink(const CRecognitionLink&) = delete;
  CRecognitionLink& operator=(const CRecognitionLink&) = delete;

  // The start-up step: while the settings switch the recognition link on
  // (State bit 4), Start and StartReconnect to RemoteIP and RemotePort; nothing
  // otherwise. Stop and StopReconnect undo it.
  void Open(const CServerConfig& config);
  // Switches the link on and starts connecting to the address.
  void Start(const std::wstring& address, int port);
  // Switches the link off (replies and link events already queued are dropped
  // by the handlers) and stops the client.
  void Stop();
  // Every idle period while connected (or without a port), every retry period
  // while connecting: one check of the link to the address.
  void StartReconnect(const std::wstring& address, int port);
  void StopReconnect();
  bool IsReconnectRunning() const { return m_reconnect.IsRunning(); }
  // Tests shorten them; before StartReconnect.
  void SetReconnectPeriods(const Periods& periods);

  // The reconnect thread's step: true when no attempt was needed.
  bool CheckLink();
  bool IsOn() const { return m_bOn.load(); }
  CRemoteUserClient& Client() { return m_client; }

 private:
  void SetTarget(const std::wstring& address, int port);

  IUiExecutor& m_ui;
  CRemoteUserClient m_client;
  std::atomic<bool> m_bOn{false};
  Periods m_periods;  // UI thread
  mutable std::mutex m_targetMutex;
  std::wstring m_strAddress;  // under m_targetMutex
  int m_nPort = 0;            // under m_targetMutex
  // Last: joined before the client it checks goes.
  CPeriodicWorker m_reconnect{"RemoteReconnect"};
};
