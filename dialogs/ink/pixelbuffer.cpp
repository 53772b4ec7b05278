#include "dialogs/ink/pixelbuffer.h"

#include <algorithm>
#include <cstddef>

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::size_t Offset(int x, int y, int width) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}
}  // namespace

CPixelBuffer::CPixelBuffer(int width, int height)
    : m_nWidth(std::max(0, width)),
      m_nHeight(std::max(0, height)),
      m_vecBytes(static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) * 4, 0xFF) {}

std::uint32_t CPixelBuffer::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) {
    return kWhite;
  }
  const std::uint8_t* p = &m_vecBytes[Offset(x, y, m_nWidth)];
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16;
}

void CPixelBuffer::SetPixel(int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) {
    return;
  }
  std::uint8_t* p = &m_vecBytes[Offset(x, y, m_nWidth)];
  p[0] = static_cast<std::uint8_t>(colour & 0xFF);
  p[1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
  p[2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
  p[3] = 0xFF;
}

void CPixelBuffer::FillRect(int left, int top, int right, int bottom, std::uint32_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, m_nWidth);
  bottom = std::min(bottom, m_nHeight);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      SetPixel(x, y, colour);
    }
  }
}
