#include "app/recognitionlink.h"

#include "common/serverconfig.h"
#include "common/uiexecutor.h"

CRecognitionLink::CRecognitionLink(IEventSink& sink, IUiExecutor& ui) : m_ui(ui), m_client(sink) {
  m_ui.AssertCurrent();
}

void CRecognitionLink::SetTarget(const std::wstring& address, int port) {
  std::lock_guard<std::mutex> lock(m_targetMutex);
  m_strAddress = address;
  m_nPort = port;
}

void CRecognitionLink::Open(const CServerConfig& config) {
  m_ui.AssertCurrent();
  if (!config.IsRemoteUserOn()) return;
  Start(config.GetRemoteIP(), config.GetRemotePort());
  StartReconnect(config.GetRemoteIP(), config.GetRemotePort());
}

void CRecognitionLink::Start(const std::wstring& address, int port) {
  m_ui.AssertCurrent();
  SetTarget(address, port);
  m_bOn = true;
  m_client.Start(address, port);
}

void CRecognitionLink::Stop() {
  m_ui.AssertCurrent();
  m_bOn = false;
  m_client.Stop();
}

void CRecognitionLink::StartReconnect(const std::wstring& address, int port) {
  m_ui.AssertCurrent();
  SetTarget(address, port);
  const Periods periods = m_periods;
  m_reconnect.Start([this, periods] { return CheckLink() ? periods.idle : periods.retry; }, periods.first);
}

void CRecognitionLink::StopReconnect() {
  m_ui.AssertCurrent();
  m_reconnect.Stop();
}

void CRecognitionLink::SetReconnectPeriods(const Periods& periods) {
  m_ui.AssertCurrent();
  m_periods = periods;
}

bool CRecognitionLink::CheckLink() {
  std::wstring address;
  int port = 0;
  {
    std::lock_guard<std::mutex> lock(m_targetMutex);
    address = m_strAddress;
    port = m_nPort;
  }
  return m_client.CheckRemoteLink(address, port);
}
