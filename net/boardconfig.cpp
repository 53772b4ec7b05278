#include "net/boardconfig.h"

#include <atomic>

#include "common/globals.h"
#include "common/serverconfig.h"
#include "platform/clock.h"

// Without a configuration object (tools that run a board server alone) the
// documented defaults apply.
namespace {
std::atomic<int> g_fallbackId{0};
const std::uint32_t g_fallbackStartTick = GetTickCount();
}  // namespace

namespace boardcfg {
int XRange() { return g_pServerConfig != nullptr ? g_pServerConfig->GetBoardXRange() : 50800; }
int YRange() { return g_pServerConfig != nullptr ? g_pServerConfig->GetBoardYRange() : 30480; }
void SetRanges(int xRange, int yRange, int pressureRange) {
  if (g_pServerConfig != nullptr) {
    g_pServerConfig->SetBoardRange(xRange, yRange, pressureRange);
  }
}
int DedupX() { return g_pServerConfig != nullptr ? g_pServerConfig->GetMouseX() : 36; }
int DedupY() { return g_pServerConfig != nullptr ? g_pServerConfig->GetMouseY() : 30; }
int IndexScale() { return g_pServerConfig != nullptr ? g_pServerConfig->GetStrokeIndexScale() : 1000000; }
bool ReplyTo0E() { return g_pServerConfig == nullptr || g_pServerConfig->IsReply0EOn(); }
std::string Reply0ECmd() {
  return g_pServerConfig != nullptr ? g_pServerConfig->GetCmd0EReply() : std::string(CServerConfig::kCmd0EReply);
}
int NextId() { return g_pServerConfig != nullptr ? g_pServerConfig->NextId() : g_fallbackId.fetch_add(1) + 1; }
int PenFramesPerSecond() { return CurrentServerLimits().nPenFramesPerSecond; }
int BoardPointsMax() { return CurrentServerLimits().nBoardPointsMax; }
std::uint32_t TickNow() { return GetTickCount(); }
std::uint32_t StartTick() { return g_pServerConfig != nullptr ? g_pServerConfig->GetStartTick() : g_fallbackStartTick; }
}  // namespace boardcfg
