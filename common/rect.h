// The one rectangle of edges: left and top inside, right and bottom just
// outside, in whatever pixel or page units its user works in. The drawing
// views' repaint areas, the tray menu's items, the ink renderer's dirty area,
// the bench's boxes and the recognition page are all this shape; they keep
// their own names as aliases. A plain value: any thread.
#pragma once

struct tagIntRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const tagIntRect&) const = default;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  // Grows to take (x, y) in; an empty rectangle becomes that one pixel.
  void Grow(int x, int y);
  // The union of both; an empty one adds nothing.
  void Unite(const tagIntRect& other);
  tagIntRect Inflated(int by) const { return {left - by, top - by, right + by, bottom + by}; }
};
