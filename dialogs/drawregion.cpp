#include "dialogs/drawregion.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/jwmsg.h"
#include "common/msgcodec.h"
#include "net/qzboardinfo.h"

void tagBoardDrawState::Append(tagPagePoint p) {
  if (points.size() >= kKeptPoints) {
    points.erase(points.begin());
  }
  points.push_back(p);
}

void tagBoardDrawState::BeginStroke(tagPagePoint p) {
  pending = true;
  points.clear();
  Append(p);
  Append(p);
}

void tagBoardDrawState::Reset() {
  pending = false;
  points.clear();
  ClearDirty();
}

void tagBoardDrawState::Follow(unsigned cursorResets) {
  if (cursorResets != resets) {
    Reset();
    resets = cursorResets;
  }
}

tagDrawSample tagDrawSample::From(const tagQZDataPacket& point) {
  tagDrawSample s;
  s.status = point.m_byStatus;
  s.normFlipY = point.m_fNormFlipY;
  s.normX = point.m_fNormX;
  s.bitsB = point.m_byBitsB;
  s.hardKey = point.m_byHardKey;
  s.softKey = point.m_bySoftKey.load();
  int length = 0;
  const std::uint8_t* bytes = point.CachedBytes(length);
  PackedPenPoint packed;
  if (s.status == 0 && bytes != nullptr &&
      UnpackPenPoint(bytes, static_cast<std::size_t>(length), packed)) {
    // The packed status carries the frame bits above the pen status.
    s.status = packed.m_byStatus & 0x0F;
    s.bitsB = packed.m_byStatus >> 4;
    s.normFlipY = packed.m_fX;
    s.normX = packed.m_fY;
    s.hardKey = packed.m_byKey1;
    s.softKey = packed.m_byKey2;
  }
  return s;
}

tagQZDrawRegion::tagQZDrawRegion(int left, int top, int right, int bottom)
    : x1(left), y1(top), x2(right), y2(bottom), width(std::abs(right - left)), height(std::abs(bottom - top)) {}

void tagQZDrawRegion::AddBoard(std::shared_ptr<tagQZBoardInfo> board) {
  boards.push_back(std::move(board));
  cursors.push_back(std::make_shared<CDrawCursor>());
  states.emplace_back();
}
