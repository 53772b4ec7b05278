#include "net/boardconfig.h"

#include <atomic>

#include "platform/clock.h"

// Placeholder values until the configuration object is in the tree.
namespace {
std::atomic<int> g_xRange{50800};
std::atomic<int> g_yRange{30480};
std::atomic<int> g_pRange{8192};
std::atomic<int> g_nextId{0};
const std::uint32_t g_startTick = GetTickCount();
}  // namespace

namespace boardcfg {
int XRange() { return g_xRange.load(std::memory_order_relaxed); }
int YRange() { return g_yRange.load(std::memory_order_relaxed); }
void SetRanges(int xRange, int yRange, int pressureRange) {
  if (xRange > 0) g_xRange.store(xRange, std::memory_order_relaxed);
  if (yRange > 0) g_yRange.store(yRange, std::memory_order_relaxed);
  if (pressureRange > 0) g_pRange.store(pressureRange, std::memory_order_relaxed);
}
int DedupX() { return 36; }
int DedupY() { return 30; }
int IndexScale() { return 1000000; }
bool ReplyTo0E() { return true; }
std::string Reply0ECmd() { return "FEFE0F00000000"; }
int NextId() { return g_nextId.fetch_add(1) + 1; }
std::uint32_t TickNow() { return GetTickCount(); }
std::uint32_t StartTick() { return g_startTick; }
}  // namespace boardcfg
