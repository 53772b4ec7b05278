#include "dialogs/drawonepass.h"

#include <algorithm>
#include <cmath>

#include "dialogs/drawcursor.h"
#include "dialogs/drawlayout.h"
#include "dialogs/drawwalk.h"
#include "dialogs/ink/inkcanvas.h"
#include "dialogs/ink/pixelbuffer.h"
#include "net/qzboardinfo.h"

namespace {
struct FloatPoint {
  float x;
  float y;
};

FloatPoint Mid(tagPagePoint a, tagPagePoint b) {
  return {(static_cast<float>(a.x) + static_cast<float>(b.x)) / 2.0f,
          (static_cast<float>(a.y) + static_cast<float>(b.y)) / 2.0f};
}

int Truncate(float v) { return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f)); }
}  // namespace

CDrawOnePass::CDrawOnePass(std::shared_ptr<tagQZBoardInfo> board, std::shared_ptr<CDrawCursor> cursor,
                           bool landscape, CPixelBuffer& picture, std::mutex& pictureLock, CInkCanvas& canvas,
                           IDrawOneSink& sink)
    : m_board(std::move(board)),
      m_cursor(std::move(cursor)),
      m_bLandscape(landscape),
      m_picture(picture),
      m_pictureLock(pictureLock),
      m_canvas(canvas),
      m_sink(sink) {}

void CDrawOnePass::PreparePage() {
  {
    std::lock_guard<std::mutex> lock(m_pictureLock);
    m_picture.Fill(kBackground);
    m_picture.FillRect(kPage.left, kPage.top, kPage.right, kPage.bottom, kWhite);
  }
  m_sink.Repaint({0, 0, m_picture.Width(), m_picture.Height()});
}

void CDrawOnePass::ClearPage() {
  m_picture.FillRect(kPage.left, kPage.top, kPage.right, kPage.bottom, kWhite);
  m_sink.Repaint(kPage);
}

void CDrawOnePass::Begin() {
  m_cursor->ResetToBase(*m_board);
  m_state.Reset();
  m_state.resets = m_cursor->Resets();
}

void CDrawOnePass::End() {
  m_cursor->ResetToBase(*m_board);
  m_state.Reset();
  m_cursor->SetInSingleView(false);
}

CDrawOnePass::Result CDrawOnePass::RunPass() {
  tagQZBoardInfo& board = *m_board;
  if (board.m_nState.load() == kBoardDropped) {
    return Result::kEnd;
  }
  CDrawCursor& cursor = *m_cursor;
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(m_pictureLock);
    any = drawwalk::Walk(
        board, cursor, m_state, kMaxPointsPerPass, [&](tagQZDataPacket& point, const tagDrawSample& s, int& expected) {
          if (s.status == kPenKeyDown && (s.softKey == kClearSoftKey || s.softKey == kCloseSoftKey)) {
            // Acted on once: a replay from the packet base must not act again.
            point.m_bySoftKey.store(0);
            if (s.softKey == kClearSoftKey) {
              expected = drawwalk::Clear(board, cursor, m_state);
              ClearPage();
            } else {
              m_sink.RequestClose();
            }
            return drawwalk::Next::kStop;
          }
          if (s.status != kPenDown && s.status != kPenMove && s.status != kPenUp) {
            return drawwalk::Next::kGoOn;
          }
          const tagPagePoint p = CDrawLayout::MapPoint(kPage.left, kPage.top, kPage.Width(), kPage.Height(),
                                                       m_bLandscape, s.normFlipY, s.normX);
          m_state.dirty.Grow(p.x, p.y);
          if (s.status == kPenDown) {
            m_state.BeginStroke(p);
            DrawPoint();
          } else if (!m_state.pending) {
            return drawwalk::Next::kGoOn;
          } else if (s.status == kPenMove) {
            m_state.Append(p);
            DrawPoint();
          } else {
            m_state.Append(p);
            DrawPoint();
            m_state.Append(p);
            DrawPoint();
            m_state.pending = false;
          }
          m_state.lastDrawn = p;
          return drawwalk::Next::kGoOn;
        });
  }
  if (!any) {
    return Result::kIdle;
  }
  if (!m_state.dirty.IsEmpty()) {
    m_sink.Repaint(m_state.dirty.Inflated(kRepaintMargin));
  }
  return Result::kDrew;
}

void CDrawOnePass::DrawPoint() {
  const std::vector<tagCurvePoint> curve = CurvePoints(m_state.points);
  if (m_state.points.size() == 2) {
    m_canvas.GetRenderer(0, kBrushSize, m_board->m_dwDrawColor.load());
  }
  for (const tagCurvePoint& c : curve) {
    m_canvas.AddPoint(0, c.x, c.y, c.kind, 0);
  }
}

std::vector<CDrawOnePass::tagCurvePoint> CDrawOnePass::CurvePoints(const std::vector<tagPagePoint>& p) {
  std::vector<tagCurvePoint> out;
  const std::size_t n = p.size();
  if (n < 2) {
    return out;
  }
  if (n == 2) {
    const int x = static_cast<int>(p[0].x / 2.0 + p[1].x / 2.0);
    const int y = static_cast<int>(p[0].y / 2.0 + p[1].y / 2.0);
    out.push_back({x, y, CInkCanvas::kStrokeStart});
    return out;
  }
  const FloatPoint a = Mid(p[n - 3], p[n - 2]);
  const FloatPoint b = Mid(p[n - 1], p[n - 2]);
  const FloatPoint k = {static_cast<float>(p[n - 2].x), static_cast<float>(p[n - 2].y)};
  const float m = std::fabs(a.x - b.x) + std::fabs(a.y - b.y);
  if (m <= 0.0f) {
    return out;
  }
  const int count = std::max(1, Truncate(m / static_cast<float>(kCurveStep) + 0.5f));
  if (count == 1) {
    out.push_back({Truncate(b.x), Truncate(b.y), CInkCanvas::kStrokeMove});
    return out;
  }
  const float step = 1.0f / static_cast<float>(count);
  float t = 0.0f;
  for (int i = 1; i <= count; ++i) {
    t += step;
    const float u = 1.0f - t;
    const float x = u * u * a.x + 2.0f * u * t * k.x + t * t * b.x;
    const float y = u * u * a.y + 2.0f * u * t * k.y + t * t * b.y;
    out.push_back({Truncate(x), Truncate(y), CInkCanvas::kStrokeMove});
  }
  return out;
}
