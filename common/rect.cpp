#include "common/rect.h"

#include <algorithm>

void tagIntRect::Grow(int x, int y) {
  if (Width() > 0 || Height() > 0) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
  } else {
    *this = {x, y, x + 1, y + 1};
  }
}

void tagIntRect::Unite(const tagIntRect& other) {
  if (other.IsEmpty()) {
    return;
  }
  if (IsEmpty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}
