#include "dialogs/drawonepass.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "dialogs/drawcursor.h"
#include "dialogs/drawlayout.h"
#include "dialogs/ink/inkcanvas.h"
#include "dialogs/ink/pixelbuffer.h"
#include "dialogs/tests/scriptedboard.h"
#include "net/uploadtable.h"

namespace {

using scripted::Key;
using scripted::Pen;
using Curve = std::vector<CDrawOnePass::tagCurvePoint>;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;

// The curve through the newest drawing points, oldest first. Coordinates are
// single precision and truncated toward zero.
TEST(DrawOnePass, CurvePoints) {
  struct Case {
    const char* what;
    std::vector<tagPagePoint> points;
    Curve expected;
  } const cases[] = {
      {"a pen-down starts at its point", {{100, 100}, {100, 100}}, {{100, 100, 0}}},
      {"two points start at their midpoint, truncated", {{101, 100}, {100, 101}}, {{100, 100, 0}}},
      {"pen-up after a down: to the midpoint",
       {{100, 100}, {100, 100}, {130, 100}},
       {{100, 100, 1}, {102, 100, 1}, {105, 100, 1}, {109, 100, 1}, {115, 100, 1}}},
      {"and then to the pen-up point",
       {{100, 100}, {130, 100}, {130, 100}},
       {{120, 100, 1}, {124, 100, 1}, {127, 100, 1}, {129, 100, 1}, {130, 100, 1}}},
      {"around a corner: one point per 3 pixels", {{0, 0}, {10, 0}, {10, 10}}, {{7, 0, 1}, {9, 2, 1}, {10, 5, 1}}},
      {"shorter than two steps: straight to the midpoint", {{0, 0}, {2, 0}, {4, 0}}, {{3, 0, 1}}},
      {"no length: nothing", {{5, 5}, {5, 5}, {5, 5}}, {}},
      {"left of and above the origin truncates toward zero",
       {{-9, 0}, {-9, 0}, {0, -9}},
       {{-8, 0, 1}, {-7, -2, 1}, {-4, -4, 1}}},
      {"one point: nothing", {{5, 5}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDrawOnePass::CurvePoints(c.points), c.expected) << c.what;
  }
}

struct RecordingSink : IDrawOneSink {
  std::vector<tagDrawRect> repaints;
  int closeRequests = 0;
  void Repaint(const tagDrawRect& rect) override { repaints.push_back(rect); }
  void RequestClose() override { ++closeRequests; }
};

// A 300 x 300 window onto the page, drawing a red board.
struct OneView {
  CPixelBuffer picture{300, 300};
  std::mutex lock;
  CInkCanvas canvas;
  RecordingSink sink;
  std::shared_ptr<tagQZBoardInfo> board = scripted::Board("B7", kRed);
  std::shared_ptr<CDrawCursor> cursor = std::make_shared<CDrawCursor>();
  CDrawOnePass pass{board, cursor, false, picture, lock, canvas, sink};

  OneView() {
    canvas.SetTarget(300, 300, &picture);
    cursor->SetInSingleView(true);
    pass.PreparePage();
  }
  // A standing page: flipped y across (1404), x down (1987).
  static tagPagePoint At(float normFlipY, float normX) {
    return CDrawLayout::MapPoint(0, 0, 1404, 1987, false, normFlipY, normX);
  }
  void Stroke() {
    Pen(*board, kPenDown, 0.05f, 0.05f);
    Pen(*board, kPenMove, 0.1f, 0.05f);
    Pen(*board, kPenUp, 0.1f, 0.05f);
  }
  bool Inked(tagPagePoint p) const { return picture.GetPixel(p.x, p.y) != kWhite; }
};

TEST(DrawOnePass, PageIsPreparedWhite) {
  OneView v;
  EXPECT_EQ(v.picture.GetPixel(0, 0), kWhite);
  EXPECT_EQ(v.picture.GetPixel(299, 299), kWhite);
  EXPECT_EQ(v.sink.repaints, (std::vector<tagDrawRect>{{0, 0, 300, 300}}));
  CPixelBuffer wide(1500, 10);
  CDrawOnePass pass(v.board, v.cursor, false, wide, v.lock, v.canvas, v.sink);
  pass.PreparePage();
  EXPECT_EQ(wide.GetPixel(1403, 5), kWhite);
  EXPECT_EQ(wide.GetPixel(1404, 5), CDrawOnePass::kBackground);
}

// A stroke is inked along its path in the board's colour, and the area around
// it is asked to be repainted with 10 pixels to spare.
TEST(DrawOnePass, StrokeIsInked) {
  OneView v;
  v.Stroke();
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  EXPECT_EQ(v.cursor->Position(), 3);
  const tagPagePoint from = OneView::At(0.05f, 0.05f);
  const tagPagePoint to = OneView::At(0.1f, 0.05f);
  const std::uint32_t middle = v.picture.GetPixel((from.x + to.x) / 2, from.y);
  EXPECT_EQ(middle & 0xFF, 0xFFu);            // red stays full
  EXPECT_LT((middle >> 8) & 0xFF, 0x80u);     // green and blue go
  EXPECT_FALSE(v.Inked({to.x + 12, to.y}));
  EXPECT_FALSE(v.Inked({from.x, from.y + 12}));
  ASSERT_EQ(v.sink.repaints.size(), 2u);
  EXPECT_EQ(v.sink.repaints[1], (tagDrawRect{from.x - 10, from.y - 10, to.x + 11, to.y + 11}));
  EXPECT_FALSE(v.pass.State().pending);
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kIdle);
}

TEST(DrawOnePass, SixteenPointsInTwoPasses) {
  OneView v;
  Pen(*v.board, kPenDown, 0.05f, 0.05f);
  for (int i = 1; i <= 15; ++i) Pen(*v.board, kPenMove, 0.05f + 0.002f * static_cast<float>(i), 0.05f);
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  EXPECT_EQ(v.cursor->Position(), 15);
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  EXPECT_EQ(v.cursor->Position(), 16);
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kIdle);
}

// Key 6/65 whitens the page and restarts the counts; the rest of the pass is
// passed over, and the key acts only once.
TEST(DrawOnePass, ClearKey) {
  OneView v;
  v.Stroke();
  ASSERT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  ASSERT_TRUE(v.Inked(OneView::At(0.075f, 0.05f)));
  const int key = Key(*v.board, kPenKeyDown, 0, 65);
  Pen(*v.board, kPenDown, 0.02f, 0.02f);
  Pen(*v.board, kPenMove, 0.03f, 0.02f);
  CUploadTable uploads;
  uploads.Request(v.board, [](CUploadCursor::State& s) { s.position = 2; return true; });
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  EXPECT_FALSE(v.Inked(OneView::At(0.075f, 0.05f)));
  EXPECT_FALSE(v.Inked(OneView::At(0.025f, 0.02f)));
  EXPECT_EQ(v.board->GetPoint(key)->m_bySoftKey.load(), 0);
  EXPECT_EQ(v.board->m_nPacketBase.load(), 6);
  EXPECT_EQ(uploads.Position(v.board), 0);
  EXPECT_EQ(v.cursor->Position(), 6);
  EXPECT_EQ(v.sink.repaints.back(), CDrawOnePass::kPage);
}

// Key 6/66 asks to close the view once; drawing the board again from its
// packet base does not close it again.
TEST(DrawOnePass, CloseKey) {
  OneView v;
  v.Stroke();
  const int key = Key(*v.board, kPenKeyDown, 0, 66);
  Pen(*v.board, kPenDown, 0.02f, 0.02f);
  v.pass.Begin();
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  EXPECT_EQ(v.sink.closeRequests, 1);
  EXPECT_EQ(v.board->GetPoint(key)->m_bySoftKey.load(), 0);
  EXPECT_EQ(v.cursor->Position(), 5);
  v.pass.End();
  EXPECT_FALSE(v.cursor->InSingleView());
  EXPECT_EQ(v.cursor->Position(), 0);

  v.pass.Begin();
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kDrew);
  EXPECT_EQ(v.sink.closeRequests, 1);
  EXPECT_EQ(v.cursor->Position(), 5);
}

TEST(DrawOnePass, DroppedBoardEndsTheThread) {
  OneView v;
  v.Stroke();
  v.board->m_nState = kBoardDropped;
  EXPECT_EQ(v.pass.RunPass(), CDrawOnePass::Result::kEnd);
  EXPECT_EQ(v.cursor->Position(), 0);
}

}  // namespace
