#include "net/serversettings.h"

#include <atomic>

#include "platform/clock.h"

namespace {
// Without a configuration the servers of one process still number their records
// from one counter and share one time base.
std::atomic<int> g_fallbackId{0};
const std::uint32_t g_fallbackStartTick = GetTickCount();
}  // namespace

tagServerLimits CServerSettings::Limits() const {
  return m_pConfig != nullptr ? m_pConfig->GetLimits() : tagServerLimits{};
}

int CServerSettings::XRange() const { return m_pConfig != nullptr ? m_pConfig->GetBoardXRange() : 50800; }
int CServerSettings::YRange() const { return m_pConfig != nullptr ? m_pConfig->GetBoardYRange() : 30480; }

void CServerSettings::SetRanges(int xRange, int yRange, int pressureRange) const {
  if (m_pConfig != nullptr) {
    m_pConfig->SetBoardRange(xRange, yRange, pressureRange);
  }
}

int CServerSettings::DedupX() const { return m_pConfig != nullptr ? m_pConfig->GetMouseX() : 36; }
int CServerSettings::DedupY() const { return m_pConfig != nullptr ? m_pConfig->GetMouseY() : 30; }

int CServerSettings::IndexScale() const {
  return m_pConfig != nullptr ? m_pConfig->GetStrokeIndexScale() : 1000000;
}

bool CServerSettings::ReplyTo0E() const { return m_pConfig == nullptr || m_pConfig->IsReply0EOn(); }

std::string CServerSettings::Reply0ECmd() const {
  return m_pConfig != nullptr ? m_pConfig->GetCmd0EReply() : std::string(CServerConfig::kCmd0EReply);
}

int CServerSettings::NextId() const {
  return m_pConfig != nullptr ? m_pConfig->NextId() : g_fallbackId.fetch_add(1) + 1;
}

std::uint32_t CServerSettings::TickNow() { return GetTickCount(); }

std::uint32_t CServerSettings::StartTick() const {
  return m_pConfig != nullptr ? m_pConfig->GetStartTick() : g_fallbackStartTick;
}

bool CServerSettings::MatchParam(const std::string& text) const {
  return m_pConfig != nullptr && m_pConfig->MatchParam(text);
}
