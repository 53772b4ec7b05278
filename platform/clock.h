// The clocks Windows code takes for granted.
#pragma once

#include <cstdint>

// Milliseconds of CLOCK_MONOTONIC cut to 32 bits: compare and subtract tick values
// only with unsigned (wrap-around) arithmetic. Any thread.
std::uint32_t GetTickCount();
// The same clock without the cut. Any thread.
std::uint64_t GetTickCount64();

namespace qz::platform {
// Wall-clock milliseconds since 1970-01-01 UTC (system_clock). Any thread.
std::int64_t WallMillis();
// Milliseconds between 1601-01-01 and 1970-01-01, the offset of Windows file times.
inline constexpr std::int64_t kMillis1601To1970 = 11644473600000LL;
}  // namespace qz::platform
