// Where the multi-board view puts its regions, and where a pen point lands in
// a region or page. Plain arithmetic; any thread.
#pragma once

#include <memory>
#include <vector>

#include "dialogs/drawregion.h"

struct tagQZBoardInfo;

class CDrawLayout {
 public:
  // Width to height of a page: 1404 : 992 lying, 992 : 1404 standing.
  static constexpr float kLandscapeAspect = 1.4153225f;
  static constexpr float kPortraitAspect = 0.7065527f;
  static constexpr int kGap = 4;  // pixels of background around a region in its cell
  // Mapped positions are held within this many pixels of the origin, whatever a
  // board reports.
  static constexpr int kMaxCoord = 32767;

  // One page-shaped region per board in a grid of near-square cells (one region
  // for all boards when single), filled column by column; nothing without boards.
  static std::vector<tagQZDrawRegion> Layout(int clientWidth, int clientHeight,
                                             const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards, bool single,
                                             bool landscape);

  // The page position of a point in the rectangle (x1, y1, width, height): the
  // board's x runs along a lying page, its flipped y along a standing one.
  static tagPagePoint MapPoint(int x1, int y1, int width, int height, bool landscape, float normFlipY, float normX);
};
