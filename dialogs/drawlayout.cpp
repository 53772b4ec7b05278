#include "dialogs/drawlayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
// Truncates toward zero; values a board could make unbounded (a zero range, a
// position beyond it) are held to the layout's limits.
int ToCoord(float v) {
  if (!std::isfinite(v)) {
    return 0;
  }
  const float limit = static_cast<float>(CDrawLayout::kMaxCoord);
  return static_cast<int>(std::clamp(v, -limit, limit));
}
}  // namespace

std::vector<tagQZDrawRegion> CDrawLayout::Layout(int clientWidth, int clientHeight,
                                                 const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards,
                                                 bool single, bool landscape) {
  std::vector<tagQZDrawRegion> regions;
  const int n = static_cast<int>(boards.size());
  if (n < 1) {
    return regions;
  }
  const int cells = single ? 1 : n;
  int columns = 1;
  while (columns * columns < cells) {
    ++columns;
  }
  const int rows = (cells + columns - 1) / columns;
  const int cellWidth = clientWidth / columns;
  const int cellHeight = clientHeight / rows;

  // The cell's real shape decides which side the page fills: comparing whole
  // numbers would make a region taller than its cell.
  const float aspect = landscape ? kLandscapeAspect : kPortraitAspect;
  int w = 0;
  int h = 0;
  if (cellHeight > 0 && static_cast<float>(cellWidth) / static_cast<float>(cellHeight) < aspect) {
    w = cellWidth - kGap;
    h = static_cast<int>(static_cast<float>(cellWidth - kGap) / aspect);
  } else {
    h = cellHeight - kGap;
    w = static_cast<int>(static_cast<float>(cellHeight - kGap) * aspect);
  }
  const int mx = (cellWidth - w) / 2;
  const int my = (cellHeight - h) / 2;

  if (single) {
    regions.emplace_back(mx, my, mx + w, my + h);
    regions.back().landscape = landscape;
    for (const auto& board : boards) {
      regions.back().AddBoard(board);
    }
    return regions;
  }
  std::size_t next = 0;
  for (int c = 0; c < columns && next < boards.size(); ++c) {
    for (int r = 0; r < rows && next < boards.size(); ++r) {
      const int left = c * cellWidth + mx;
      const int top = r * cellHeight + my;
      regions.emplace_back(left, top, left + w, top + h);
      regions.back().landscape = landscape;
      regions.back().AddBoard(boards[next++]);
    }
  }
  return regions;
}

tagPagePoint CDrawLayout::MapPoint(int x1, int y1, int width, int height, bool landscape, float normFlipY,
                                   float normX) {
  const auto fx = static_cast<float>(x1);
  const auto fy = static_cast<float>(y1);
  const auto fw = static_cast<float>(width);
  const auto fh = static_cast<float>(height);
  if (landscape) {
    return {ToCoord(fx + normX * fw), ToCoord(fy + (1.0f - normFlipY) * fh)};
  }
  return {ToCoord(fx + normFlipY * fw), ToCoord(fy + normX * fh)};
}
