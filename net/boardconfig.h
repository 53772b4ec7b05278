// The configuration values the board link reads and writes, in one place, so the
// parsers and the registry do not depend on how the configuration stores them.
#pragma once

#include <cstdint>
#include <string>

namespace boardcfg {
// Board ranges every board's mode-and-size command overwrites; a zero range is
// ignored, since points are divided by the ranges. Any thread.
int XRange();
int YRange();
void SetRanges(int xRange, int yRange, int pressureRange);
// The de-duplication distances. Any thread.
int DedupX();
int DedupY();
// Divisor of the stroke index in the first p element of a stroke.
int IndexScale();
// Whether and what to answer a board's command 0x0E.
bool ReplyTo0E();
std::string Reply0ECmd();
// The shared id counter (numbers board records and work clients). Any thread.
int NextId();
// Bounds on one board's pen frames: per second, and points stored. Any thread.
int PenFramesPerSecond();
int BoardPointsMax();
// The program's time base: tick now and the start tick, wrapping ms.
std::uint32_t TickNow();
std::uint32_t StartTick();
}  // namespace boardcfg
