// One pass of the multi-board view's drawing thread: for every board of every
// region, at most 15 new points from its cursor are read through the board's
// published count,
// keys act, and pen points become line segments in the board's region.
#pragma once

#include <cstddef>
#include <vector>

#include "dialogs/drawregion.h"

struct tagQZBoardInfo;

// The picture the pass draws on. Called on the drawing thread; implementations
// guard their picture against the UI thread's painting.
class IRegionPainter {
 public:
  virtual ~IRegionPainter() = default;
  // A line with the board's pen between two page points.
  virtual void DrawSegment(const tagQZBoardInfo& board, tagPagePoint from, tagPagePoint to) = 0;
  // The region white again with its caption, and a repaint of it asked for.
  virtual void RedrawRegion(const tagQZDrawRegion& region) = 0;
  // Asks the UI thread to repaint the rectangle (client pixels).
  virtual void Repaint(const tagDrawRect& rect) = 0;
};

class CDrawPass {
 public:
  static constexpr int kMaxPointsPerPass = 15;
  static constexpr int kRepaintMargin = 5;
  // Keys: the hard key 8 of a key-down clears; soft keys choose a width or colour.
  static constexpr int kClearHardKey = 8;
  static constexpr int kClearSoftKey = 15;
  static constexpr int kDoubleBitsB = 5;  // a move point with these bits is drawn twice

  // One pass over every region's boards; true when some board had new points.
  // Drawing thread only.
  static bool Run(std::vector<tagQZDrawRegion>& regions, IRegionPainter& painter);
  // The pass for the region's board at the index; false when it had nothing new
  // (no board, shown by the single view, or no new point at its cursor).
  // Drawing thread only.
  static bool RunBoard(tagQZDrawRegion& region, std::size_t index, IRegionPainter& painter);
};
