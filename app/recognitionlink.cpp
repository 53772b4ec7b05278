#include "app/recognitionlink.h"

#include "common/serverconfig.h"

void CRecognitionLink::SetTarget(const std::wstring& address, int port) {
  std::lock_guard<std::mutex> lock(m_targetMutex);
  m_strAddress = address;
  m_nPort = port;
}

void CRecognitionLink::Open(const CServerConfig& config) {
  if (!config.IsRemoteUserOn()) return;
  Start(config.GetRemoteIP(), config.GetRemotePort());
  StartReconnect(config.GetRemoteIP(), config.GetRemotePort());
}

void CRecognitionLink::Start(const std::wstring& address, int port) {
  SetTarget(address, port);
  m_bOn = true;
  m_client.Start(address, port);
}

void CRecognitionLink::Stop() {
  m_bOn = false;
  m_client.Stop();
}

void CRecognitionLink::StartReconnect(const std::wstring& address, int port) {
  SetTarget(address, port);
  const Periods periods = m_periods;
  m_reconnect.Start([this, periods] { return CheckLink() ? periods.idle : periods.retry; }, periods.first);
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
