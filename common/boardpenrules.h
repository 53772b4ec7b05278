// Rules for what a board reports that the board server and the attached-board
// device layer both follow, so a board writes the same strokes on either road.
// Header only; any thread; keeps no state.
#pragma once

#include <cstdint>

namespace boardrules {

// The mode-and-size payload (command 0x61): mode (1), x range (2), y range (2),
// pressure range (2), next sequence (2), reserved (2), apply byte (1),
// reserved (1); 16-bit values big-endian.
inline constexpr int kModeSizeLen = 13;

struct tagModeSize {
  int mode = 0;
  int xRange = 0;
  int yRange = 0;
  int pressureRange = 0;
  int nextSeq = 0;
  int apply = 0;

  // An apply byte of 2 or more announces the board's values without asking for
  // them to be used: the ranges (and mode) stay as they are.
  bool Applies() const { return apply <= 1; }
};

// The fields of a payload of kModeSizeLen bytes.
inline tagModeSize ReadModeSize(const std::uint8_t* payload) {
  auto be16 = [](const std::uint8_t* p) { return (p[0] << 8) | p[1]; };
  tagModeSize m;
  m.mode = payload[0];
  m.xRange = be16(payload + 1);
  m.yRange = be16(payload + 3);
  m.pressureRange = be16(payload + 5);
  m.nextSeq = be16(payload + 7);
  m.apply = payload[11];
  return m;
}

// A position frame of a pen that is down (a move, or the frame that lifts it)
// whose x or y is below 1 carries no position: the pen stays where it was
// last, rather than drawing a line to the area's corner.
inline bool LacksPosition(int x, int y) { return x < 1 || y < 1; }

}  // namespace boardrules
