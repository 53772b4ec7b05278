// Board records filled the way the board server fills them, for the drawing
// views' tests: points are written into the next slot and then published.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/qzboardinfo.h"

namespace scripted {

inline std::shared_ptr<tagQZBoardInfo> Board(const std::string& id, std::uint32_t colour = 0) {
  auto board = std::make_shared<tagQZBoardInfo>(id);
  board->m_dwColor = colour;
  board->m_dwDrawColor = colour;
  board->m_nState = kBoardOnline;
  return board;
}

// A pen point at normalised (flipped y, x); publishes it and returns its index.
inline int Pen(tagQZBoardInfo& board, std::uint8_t status, float normFlipY, float normX, std::uint8_t bitsB = 0) {
  tagQZDataPacket* p = board.NextPointSlot();
  p->m_byStatus = status;
  p->m_fNormFlipY = normFlipY;
  p->m_fNormX = normX;
  p->m_byBitsB = bitsB;
  return board.AddPoint(p);
}

inline int Key(tagQZBoardInfo& board, std::uint8_t status, std::uint8_t hardKey, std::uint8_t softKey) {
  tagQZDataPacket* p = board.NextPointSlot();
  p->m_byStatus = status;
  p->m_byHardKey = hardKey;
  p->m_bySoftKey = softKey;
  return board.AddPoint(p);
}

}  // namespace scripted
