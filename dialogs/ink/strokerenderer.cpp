#include "dialogs/ink/strokerenderer.h"

#include <algorithm>
#include <new>

#include "dialogs/ink/pixelbuffer.h"

namespace {
constexpr int kShift = CNibMask::kShift;
constexpr int kPhaseMask = CNibMask::kPhases - 1;
constexpr std::array<std::uint32_t, 3> kChannelMasks = {0xFF0000u, 0xFF00u, 0xFFu};

std::unique_ptr<CNibMask> TryBuildNib(int diameter) {
  try {
    return std::make_unique<CNibMask>(diameter);
  } catch (const std::bad_alloc&) {
    return nullptr;  // rebuilt when the size is chosen
  }
}
}  // namespace

CStrokeRenderer::CStrokeRenderer(int width, int height) : m_nWidth(std::max(0, width)), m_nHeight(std::max(0, height)) {
  for (int n = CNibMask::kMinDiameter; n <= CNibMask::kMaxDiameter; ++n) {
    m_nibs[static_cast<std::size_t>(n - 1)] = TryBuildNib(n);
  }
  m_canvas = {0, 0, m_nWidth, m_nHeight};
  SetClip(0, 0, m_nWidth, m_nHeight);
  SetColor(0);
  SetBrushSize(kDefaultBrushSize);
}

CStrokeRenderer::~CStrokeRenderer() = default;

void CStrokeRenderer::SetColor(std::uint32_t colour) {
  m_dwColor = colour;
  for (std::size_t c = 0; c < 3; ++c) {
    m_channels[c] = static_cast<int>(colour & kChannelMasks[c]);
  }
}

void CStrokeRenderer::SetBrushSize(int size) {
  size = std::clamp(size, CNibMask::kMinDiameter, CNibMask::kMaxDiameter);
  std::unique_ptr<CNibMask>& slot = m_nibs[static_cast<std::size_t>(size - 1)];
  if (slot == nullptr) {
    slot = TryBuildNib(size);
    if (slot == nullptr) {
      return;  // keeps the nib it has
    }
  }
  m_pNib = slot.get();
  m_nInterval = m_pNib->StampInterval();
  m_nSize = m_pNib->Size();
  m_nRadius = m_pNib->Radius();
  // Centres the nib on the incoming point.
  m_nOriginX = (m_canvas.left - m_nRadius) * CNibMask::kPhases;
  m_nOriginY = (m_canvas.top - m_nRadius) * CNibMask::kPhases;
}

void CStrokeRenderer::SetClip(int left, int top, int right, int bottom) {
  m_clip.left = std::max(m_canvas.left + left, m_canvas.left);
  m_clip.top = std::max(m_canvas.top + top, m_canvas.top);
  m_clip.right = std::min(m_canvas.left + right, m_canvas.right);
  m_clip.bottom = std::min(m_canvas.top + bottom, m_canvas.bottom);
  if (m_clip.right <= m_clip.left || m_clip.bottom <= m_clip.top) {
    m_clip = {};
  }
  m_nClipLeft = m_clip.left;
  m_nClipTop = m_clip.top;
  m_nClipRight = m_clip.right - 1;
}

void CStrokeRenderer::MoveTo(int x, int y) { Stamp(x + m_nOriginX, y + m_nOriginY); }

int CStrokeRenderer::LineTo(int x, int y) { return DrawLine(m_nCurX, m_nCurY, x + m_nOriginX, y + m_nOriginY, false); }

int CStrokeRenderer::DrawLine(int x0, int y0, int x1, int y1, bool stampStart) {
  const int dx = std::abs(x1 - x0);
  const int sx = x1 >= x0 ? 1 : -1;
  const int dy = std::abs(y1 - y0);
  const int sy = y1 >= y0 ? 1 : -1;
  if (stampStart) {
    Stamp(x0, y0);
  }
  // Walks the major axis; the minor one follows the error term. The stamp
  // counter starts one short, so the first stamp falls one interval along.
  const bool xMajor = dy <= dx;
  const int major = xMajor ? dx : dy;
  const int minor = xMajor ? dy : dx;
  int error = 2 * minor - major;
  int counter = m_nInterval - 1;
  int x = xMajor ? x0 + sx : x0;
  int y = xMajor ? y0 : y0 + sy;
  for (int step = 0; step < major; ++step) {
    if (error > 0) {
      error += 2 * (minor - major);
      if (xMajor) {
        y += sy;
      } else {
        x += sx;
      }
    } else {
      error += 2 * minor;
    }
    if (counter <= 0) {
      counter = m_nInterval;
      Stamp(x, y);
    }
    if (xMajor) {
      x += sx;
    } else {
      y += sy;
    }
    --counter;
  }
  return major;
}

void CStrokeRenderer::Stamp(int x, int y) {
  m_nCurX = x;
  m_nCurY = y;
  if (m_pNib == nullptr) {
    return;
  }
  const int px = x >> kShift;
  const int py = y >> kShift;
  const std::uint8_t* grid = m_pNib->Grid(x & kPhaseMask, y & kPhaseMask);
  const int left = std::max(px, m_clip.left);
  const int top = std::max(py, m_clip.top);
  const int right = std::min(px + m_nSize, m_clip.right);
  const int bottom = std::min(py + m_nSize, m_clip.bottom);
  if (right <= left || bottom <= top) {
    return;
  }
  // Cells cut off on the left and right of each row, and the rows above the clip.
  const int skipLeft = px < m_nClipLeft ? m_nClipLeft - px : 0;
  const int skipRow = skipLeft + std::max(0, px + m_nSize - 1 - m_nClipRight);
  int cell = skipLeft + (py < m_nClipTop ? m_nClipTop - py : 0) * m_nSize;
  for (int row = top; row < bottom; ++row) {
    int index = row * m_nWidth + left;
    for (int col = left; col < right; ++col, ++index) {
      const int v = grid[cell++];
      if (v == 0) {
        continue;
      }
      if (v >= 255) {
        WritePixel(index, m_dwColor);
        continue;
      }
      const std::uint32_t old = ReadPixel(index);
      if (old != m_dwColor) {
        WritePixel(index, Blend(old, v));
      }
    }
    cell += skipRow;
  }
}

std::uint32_t CStrokeRenderer::Blend(std::uint32_t old, int coverage) const {
  // Per channel, masked in place: old + floor((brush - old) x v / 256). The
  // difference times the coverage needs more than 32 bits for the top channel.
  std::uint32_t out = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    const long long o = static_cast<long long>(old & kChannelMasks[c]);
    const long long diff = (static_cast<long long>(m_channels[c]) - o) * coverage;
    out |= static_cast<std::uint32_t>(o + (diff >> 8)) & kChannelMasks[c];
  }
  return out;
}

std::uint32_t CStrokeRenderer::ReadPixel(int index) const {
  if (m_pTarget == nullptr || m_nWidth <= 0) {
    return m_dwColor;  // nothing to blend with
  }
  return m_pTarget->GetPixel(index % m_nWidth, index / m_nWidth);
}

void CStrokeRenderer::WritePixel(int index, std::uint32_t colour) {
  if (m_pTarget == nullptr || m_nWidth <= 0) {
    return;
  }
  m_pTarget->SetPixel(index % m_nWidth, index / m_nWidth, colour);
}
