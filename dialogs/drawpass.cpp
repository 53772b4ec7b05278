#include "dialogs/drawpass.h"


#include "dialogs/drawlayout.h"
#include "dialogs/drawwalk.h"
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
  tagBoardDrawState& state = region.states[index];
  const bool any = drawwalk::Walk(
      *board, cursor, state, kMaxPointsPerPass, [&](tagQZDataPacket&, const tagDrawSample& s, int& expected) {
        if (s.status == kPenKeyDown && s.hardKey == kClearHardKey) {
          expected = drawwalk::Clear(*board, cursor, state);
          painter.RedrawRegion(region);
          return drawwalk::Next::kStop;  // the rest of this pass's points are passed over
        }
        if (s.status == kPenKeyOther) {
          if (s.softKey == kClearSoftKey) {
            expected = drawwalk::Clear(*board, cursor, state);
            painter.RedrawRegion(region);
          } else {
            ApplySoftKey(*board, s.softKey);
          }
          return drawwalk::Next::kGoOn;
        }
        if (s.status != kPenDown && s.status != kPenMove && s.status != kPenUp) {
          return drawwalk::Next::kGoOn;
        }
        const tagPagePoint p = CDrawLayout::MapPoint(region.x1, region.y1, region.width, region.height,
                                                     region.landscape, s.normFlipY, s.normX);
        state.dirty.Grow(p.x, p.y);
        if (s.status == kPenDown) {
          state.BeginStroke(p);
        } else if (!state.pending) {
          return drawwalk::Next::kGoOn;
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
        return drawwalk::Next::kGoOn;
      });
  if (any && !state.dirty.IsEmpty()) {
    painter.Repaint(state.dirty.Inflated(kRepaintMargin));
  }
  return any;
}
