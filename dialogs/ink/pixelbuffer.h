// The ink engine's drawing target: a plain 32-bit pixel picture of its own, so
// that strokes come out the same on every platform and tests read exact pixels.
//
// Colours are 24-bit values with red in the low byte, then green, then blue.
// In memory each pixel is the bytes red, green, blue, 0xFF, which a toolkit can
// show directly as a byte-ordered RGBX picture.
//
// Threads: not locked. The owner serialises drawing and reading (the drawing
// views hold their picture lock around both).
#pragma once

#include <cstdint>
#include <vector>

class CPixelBuffer {
 public:
  // A picture of width x height pixels (negative sizes count as 0), all white.
  CPixelBuffer(int width, int height);

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  // Bytes per row of Data().
  int Stride() const { return m_nWidth * 4; }

  // The colour at (x, y); a place outside the picture reads as white.
  std::uint32_t GetPixel(int x, int y) const;
  // Sets one pixel; a place outside the picture is ignored.
  void SetPixel(int x, int y, std::uint32_t colour);
  // Fills the rectangle [left, right) x [top, bottom), cut to the picture.
  void FillRect(int left, int top, int right, int bottom, std::uint32_t colour);
  void Fill(std::uint32_t colour) { FillRect(0, 0, m_nWidth, m_nHeight, colour); }

  const std::uint8_t* Data() const { return m_vecBytes.data(); }
  std::uint8_t* Data() { return m_vecBytes.data(); }

 private:
  int m_nWidth;
  int m_nHeight;
  std::vector<std::uint8_t> m_vecBytes;
};
