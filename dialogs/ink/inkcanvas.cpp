#include "dialogs/ink/inkcanvas.h"

#include <algorithm>

#include "dialogs/ink/nibmask.h"
#include "dialogs/ink/strokerenderer.h"

namespace {
bool ValidSlot(int slot) { return slot >= 0 && slot < CInkCanvas::kSlots; }
}  // namespace

CInkCanvas::CInkCanvas() = default;
CInkCanvas::~CInkCanvas() = default;

void CInkCanvas::SetTarget(int width, int height, CPixelBuffer* target) {
  m_nWidth = width;
  m_nHeight = height;
  m_pTarget = target;
}

CStrokeRenderer* CInkCanvas::GetRenderer(int slot, int brushSize, std::uint32_t colour) {
  if (!ValidSlot(slot)) {
    return nullptr;
  }
  std::unique_ptr<CStrokeRenderer>& renderer = m_renderers[static_cast<std::size_t>(slot)];
  if (renderer == nullptr) {
    renderer = std::make_unique<CStrokeRenderer>(m_nWidth, m_nHeight);
    renderer->SetTarget(m_pTarget);
  }
  renderer->SetBrushSize(brushSize);
  renderer->SetColor(colour);
  return renderer.get();
}

int CInkCanvas::AddPoint(int slot, int x, int y, int kind, int width) {
  if (!ValidSlot(slot)) {
    return 1;
  }
  CStrokeRenderer* renderer = m_renderers[static_cast<std::size_t>(slot)].get();
  if (renderer == nullptr) {
    return 1;
  }
  if (width > 0) {
    renderer->SetBrushSize(width);
  }
  CStrokeSmoother& smoother = m_smoothers[static_cast<std::size_t>(slot)];
  const int sx = std::clamp(x, -kMaxCoord, kMaxCoord) * CNibMask::kPhases;
  const int sy = std::clamp(y, -kMaxCoord, kMaxCoord) * CNibMask::kPhases;
  if (kind == kStrokeStart) {
    const tagInkPoint start = smoother.First(sx, sy);
    renderer->MoveTo(start.x, start.y);
  } else if (kind == kStrokeMove || kind == kStrokeEnd) {
    for (const tagInkPoint& p : smoother.Next(sx, sy)) {
      renderer->LineTo(p.x, p.y);
    }
  }
  return 1;
}

void CInkCanvas::ReleaseRenderers() {
  for (auto& renderer : m_renderers) {
    renderer.reset();
  }
}
