#include "dialogs/drawpass.h"

#include <algorithm>

#include "dialogs/drawlayout.h"
#include "net/qzboardinfo.h"

namespace {
// The width and colour keys' values: soft keys 9 to 14.
struct SoftKeyAction {
  int key;
  int width;               // 0: leaves the width
  std::int64_t colour;     // -1: leaves the colour
};
constexpr SoftKeyAction kSoftKeys[] = {
    {9, 5, -1}, {10, 3, -1}, {11, 1, -1}, {12, 0, 0x0000FF}, {13, 0, 0x000000}, {14, 0, 0xFFFFFF},
};

void ApplySoftKey(tagQZBoardInfo& board, int key) {
  for (const SoftKeyAction& a : kSoftKeys) {
    if (a.key != key) {
      continue;
    }
    if (a.width > 0) {
      board.m_nPenWidth.store(a.width);
    }
    if (a.colour >= 0) {
      board.m_dwDrawColor.store(static_cast<std::uint32_t>(a.colour));
    }
  }
}

// Both counts restart at the current point; this view's stroke is forgotten.
int ClearBoard(tagQZBoardInfo& board, CDrawCursor& cursor, tagBoardDrawState& state) {
  board.ResetDrawPos();
  cursor.ResetToBase(board);
  state.Reset();
  const int position = cursor.Position();
  state.resets = cursor.Resets();
  return position;
}

void DrawNewest(const tagQZBoardInfo& board, tagBoardDrawState& state, IRegionPainter& painter) {
  const std::size_t n = state.points.size();
  const tagPagePoint from = state.points[n - 2];
  const tagPagePoint to = state.points[n - 1];
  painter.DrawSegment(board, from, to);
  state.dirty.Grow(from.x, from.y);
  state.dirty.Grow(to.x, to.y);
}
}  // namespace

bool CDrawPass::Run(std::vector<tagQZDrawRegion>& regions, IRegionPainter& painter) {
  bool any = false;
  for (tagQZDrawRegion& region : regions) {
    for (std::size_t i = 0; i < region.boards.size(); ++i) {
      any = RunBoard(region, i, painter) || any;
    }
  }
  return any;
}

bool CDrawPass::RunBoard(tagQZDrawRegion& region, std::size_t index, IRegionPainter& painter) {
  tagQZBoardInfo* board = region.boards[index].get();
  if (board == nullptr || region.cursors[index]->InSingleView()) {
    return false;
  }
  CDrawCursor& cursor = *region.cursors[index];
  const int count = board->GetPointCount();
  const int start = cursor.Position();
  tagBoardDrawState& state = region.states[index];
  // The single view, a clear elsewhere or an opening from the network list may
  // have moved the position since this view's stroke began.
  state.Follow(cursor.Resets());
  if (start < 0 || start >= count) {
    return false;
  }
  state.ClearDirty();
  const int end = std::min(count, start + kMaxPointsPerPass);
  int expected = start;  // the position as this pass last set it
  for (int i = start; i < end; ++i) {
    const tagQZDataPacket* point = board->GetPoint(i);
    if (point == nullptr) {
      break;
    }
    const tagDrawSample s = tagDrawSample::From(*point);
    if (s.status == kPenKeyDown && s.hardKey == kClearHardKey) {
      expected = ClearBoard(*board, cursor, state);
      painter.RedrawRegion(region);
      break;  // the rest of this pass's points are passed over
    }
    if (s.status == kPenKeyOther) {
      if (s.softKey == kClearSoftKey) {
        expected = ClearBoard(*board, cursor, state);
        painter.RedrawRegion(region);
      } else {
        ApplySoftKey(*board, s.softKey);
      }
      continue;
    }
    if (s.status != kPenDown && s.status != kPenMove && s.status != kPenUp) {
      continue;
    }
    const tagPagePoint p =
        CDrawLayout::MapPoint(region.x1, region.y1, region.width, region.height, region.landscape, s.normFlipY, s.normX);
    state.dirty.Grow(p.x, p.y);
    if (s.status == kPenDown) {
      state.pending = true;
      state.points.clear();
      state.Append(p);
      state.Append(p);
    } else if (!state.pending) {
      continue;
    } else {
      const int times = s.status == kPenUp || s.bitsB == kDoubleBitsB ? 2 : 1;
      for (int t = 0; t < times; ++t) {
        state.Append(p);
        DrawNewest(*board, state, painter);
      }
      if (s.status == kPenUp) {
        state.pending = false;
      }
    }
    state.lastDrawn = p;
  }
  // A reset from elsewhere (an opening from the board list) since this pass began wins.
  cursor.Advance(expected, end);
  if (!state.dirty.IsEmpty()) {
    painter.Repaint(state.dirty.Inflated(kRepaintMargin));
  }
  return true;
}
