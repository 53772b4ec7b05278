// The walk both drawing views' passes take over one board's new points: from
// the view's cursor, at most a pass's worth, up to the board's published
// count; each point read once into a sample; the cursor moved past them at the
// end unless a reset came in the meantime. And the clear both views' clear
// keys make.
#pragma once

#include <algorithm>

#include "dialogs/drawcursor.h"
#include "dialogs/drawregion.h"
#include "net/qzboardinfo.h"

namespace drawwalk {

enum class Next { kGoOn, kStop };

// Hands each new point to step(point, sample, expected), which says whether
// the walk goes on; a step that resets the cursor sets `expected` to the
// position it reset to. The stroke in progress is forgotten when the cursor
// was reset since it began. False when there was no new point. The drawing
// thread of the view that owns the state.
template <typename Step>
bool Walk(tagQZBoardInfo& board, CDrawCursor& cursor, tagBoardDrawState& state, int maxPoints, Step&& step) {
  const int count = board.GetPointCount();
  const int start = cursor.Position();
  // The other view, a clear elsewhere or an opening from the board list may
  // have moved the position since this view's stroke began.
  state.Follow(cursor.Resets());
  if (start < 0 || start >= count) {
    return false;
  }
  state.ClearDirty();
  const int end = std::min(count, start + maxPoints);
  int expected = start;  // the position as this walk last set it
  for (int i = start; i < end; ++i) {
    tagQZDataPacket* point = board.GetPoint(i);
    if (point == nullptr) {
      break;
    }
    if (step(*point, tagDrawSample::From(*point), expected) == Next::kStop) {
      break;
    }
  }
  // A reset from elsewhere (an opening from the board list, the other view)
  // since the walk began wins.
  cursor.Advance(expected, end);
  return true;
}

// A clear key: the board's packet base moves to its newest point, the cursor
// goes there and this view's stroke is forgotten. Returns the new position,
// what the walk expects the cursor at. The drawing thread of the view.
inline int Clear(tagQZBoardInfo& board, CDrawCursor& cursor, tagBoardDrawState& state) {
  board.ResetDrawPos();
  cursor.ResetToBase(board);
  state.Reset();
  const int position = cursor.Position();
  state.resets = cursor.Resets();  // read after the position, as the cursor counts first
  return position;
}

}  // namespace drawwalk
