// What the drawing views keep per region and per board: the region's place on
// the screen, its boards, and each board's stroke in progress.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/rect.h"
#include "dialogs/drawcursor.h"

struct tagQZBoardInfo;
struct tagQZDataPacket;

// A rectangle in client pixels, right and bottom exclusive.
using tagDrawRect = tagIntRect;

// Around the pages of both views: (200, 210, 226), red in the low byte.
constexpr std::uint32_t kDrawBackground = 0xE2D2C8;

struct tagPagePoint {
  int x = 0;
  int y = 0;
  bool operator==(const tagPagePoint&) const = default;
};

// One board's stroke in progress in one view. Touched by that view's drawing
// thread only.
struct tagBoardDrawState {
  // Only the newest points are ever used: two for a segment, three for a curve.
  static constexpr std::size_t kKeptPoints = 3;

  bool pending = false;            // a pen-down was seen and its pen-up not yet
  std::vector<tagPagePoint> points;  // newest last, at most kKeptPoints
  tagDrawRect dirty;               // area drawn since the last repaint request
  tagPagePoint lastDrawn;
  unsigned resets = 0;             // the cursor's reset count this stroke belongs to

  void Append(tagPagePoint p);
  // A pen-down: a stroke starts, pending its pen-up, with the point twice.
  void BeginStroke(tagPagePoint p);
  // The cursor's reset count as read after its position: when it moved, the
  // stroke in progress is forgotten.
  void Follow(unsigned cursorResets);
  // Forgets the stroke in progress and the dirty area.
  void Reset();
  void ClearDirty() {
    dirty = {};
    lastDrawn = {};
  }
};

// What a drawing pass reads of one stored point: a copy, so that nothing is
// read twice while the socket thread or another view works on the record.
struct tagDrawSample {
  int status = 0;
  float normFlipY = 1.0f;
  float normX = 1.0f;
  int bitsB = 0;
  int hardKey = 0;
  int softKey = 0;

  // The point's values; a point without a status is read from its packed form
  // when it holds one.
  static tagDrawSample From(const tagQZDataPacket& point);
};

// One region of the multi-board view.
struct tagQZDrawRegion {
  tagQZDrawRegion(int left, int top, int right, int bottom);

  int x1, y1, x2, y2;
  int width, height;
  bool landscape = true;
  // The boards shown (one, or all of them in the single layout) and, beside
  // each, its cursor and its stroke in progress.
  std::vector<std::shared_ptr<tagQZBoardInfo>> boards;
  std::vector<std::shared_ptr<CDrawCursor>> cursors;
  std::vector<tagBoardDrawState> states;

  // The board with a cursor of its own, until the view that lays the region
  // out hands it the board's shared one.
  void AddBoard(std::shared_ptr<tagQZBoardInfo> board);
  tagDrawRect Rect() const { return {x1, y1, x2, y2}; }
};
