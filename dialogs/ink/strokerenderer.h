// Draws a pen path into a pixel picture: walks the line between successive
// points in 1/8-pixel steps (Bresenham) and stamps a round, anti-aliased nib at
// fixed intervals, blending each covered pixel towards the brush colour.
//
// Points are sub-pixels (pixel x 8). The renderer keeps its current point, nib
// and colours between strokes.
//
// Threads: not locked; the drawing view's thread is its one caller while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/rect.h"
#include "dialogs/ink/nibmask.h"

class CPixelBuffer;

class CStrokeRenderer {
 public:
  static constexpr std::uint32_t kWhite = 0xFFFFFF;
  static constexpr int kDefaultBrushSize = 3;

  // A renderer for a canvas of width x height pixels, with every nib built, a
  // black brush of size 3 and no target.
  CStrokeRenderer(int width, int height);
  CStrokeRenderer(const CStrokeRenderer&) = delete;
  CStrokeRenderer& operator=(const CStrokeRenderer&) = delete;
  ~CStrokeRenderer();

  // The picture drawn into; not owned, must outlive its use here (null: none).
  void SetTarget(CPixelBuffer* target) { m_pTarget = target; }
  void SetColor(std::uint32_t colour);
  // Chooses the nib; sizes outside 1..20 are clamped.
  void SetBrushSize(int size);
  void SetBackgroundColor(std::uint32_t colour) { m_dwBackground = colour; }
  // Clip rectangle relative to the canvas, intersected with it.
  void SetClip(int left, int top, int right, int bottom);

  // Stamps the nib centred on (x, y) (sub-pixels).
  void MoveTo(int x, int y);
  // Draws from the last stamp towards (x, y) without stamping the start; returns
  // the sub-pixel steps walked.
  int LineTo(int x, int y);
  // The line between two points in sub-pixels, origin offset included.
  int DrawLine(int x0, int y0, int x1, int y1, bool stampStart);
  // One nib at (x, y) in sub-pixels, origin offset included.
  void Stamp(int x, int y);

  std::uint32_t Color() const { return m_dwColor; }
  int BrushSize() const { return m_pNib != nullptr ? m_pNib->Diameter() : 0; }
  int StampInterval() const { return m_nInterval; }
  int CurrentX() const { return m_nCurX; }
  int CurrentY() const { return m_nCurY; }
  int OriginX() const { return m_nOriginX; }
  int OriginY() const { return m_nOriginY; }

 private:
  using Rect = tagIntRect;

  std::uint32_t ReadPixel(int index) const;
  void WritePixel(int index, std::uint32_t colour);
  std::uint32_t Blend(std::uint32_t old, int coverage) const;

  CPixelBuffer* m_pTarget = nullptr;
  int m_nWidth;
  int m_nHeight;
  std::uint32_t m_dwBackground = kWhite;
  std::uint32_t m_dwColor = 0;
  std::array<int, 3> m_channels{};  // the brush masked with 0xFF0000, 0xFF00, 0xFF
  const CNibMask* m_pNib = nullptr;
  std::array<std::unique_ptr<CNibMask>, CNibMask::kMaxDiameter> m_nibs;
  int m_nInterval = CNibMask::kPhases;
  int m_nSize = 0;
  int m_nRadius = 0;
  int m_nOriginX = 0;
  int m_nOriginY = 0;
  int m_nCurX = 0;
  int m_nCurY = 0;
  Rect m_canvas;
  Rect m_clip;  // right and bottom exclusive
  int m_nClipLeft = 0, m_nClipTop = 0, m_nClipRight = 0;
};
