// A set of 100 pen slots over one pixel picture: each slot smooths its incoming
// points and draws them with its own renderer, created on first use.
//
// Threads: not locked; the drawing view's thread is its one caller while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dialogs/ink/strokesmoother.h"

class CPixelBuffer;
class CStrokeRenderer;

class CInkCanvas {
 public:
  static constexpr int kSlots = 100;
  static constexpr int kMaxCoord = 1 << 20;
  enum PointKind : int { kStrokeStart = 0, kStrokeMove = 1, kStrokeEnd = 2 };

  CInkCanvas();
  CInkCanvas(const CInkCanvas&) = delete;
  CInkCanvas& operator=(const CInkCanvas&) = delete;
  ~CInkCanvas();

  // Size and picture for renderers created from now on. The picture is not owned
  // and must outlive the renderers (ReleaseRenderers).
  void SetTarget(int width, int height, CPixelBuffer* target);
  // The slot's renderer, created when missing, with the brush size and colour
  // set. Null for a slot outside 0..99.
  CStrokeRenderer* GetRenderer(int slot, int brushSize, std::uint32_t colour);
  // Feeds a point in pixels (held within +-kMaxCoord, far beyond any picture, so
  // that the sub-pixel arithmetic stays in range). Kind 0 starts a stroke, 1 and 2 continue it, any
  // other kind is ignored; a width above 0 chooses the brush size first. A slot
  // without a renderer draws nothing and keeps its smoother as it was. Returns 1.
  int AddPoint(int slot, int x, int y, int kind, int width);
  void ReleaseRenderers();

 private:
  std::array<CStrokeSmoother, kSlots> m_smoothers{};
  std::array<std::unique_ptr<CStrokeRenderer>, kSlots> m_renderers;
  CPixelBuffer* m_pTarget = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
};
