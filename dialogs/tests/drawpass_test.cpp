#include "dialogs/drawpass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "dialogs/drawlayout.h"
#include "dialogs/drawonepass.h"
#include "dialogs/ink/inkcanvas.h"
#include "dialogs/ink/pixelbuffer.h"
#include "dialogs/tests/scriptedboard.h"
#include "net/uploadtable.h"

namespace {

using scripted::Key;
using scripted::Pen;

// Keeps what the pass asked for, in order.
struct RecordingPainter : IRegionPainter {
  struct Segment {
    std::string board;
    tagPagePoint from, to;
    bool operator==(const Segment&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Segment& s) {
      return os << s.board << " (" << s.from.x << "," << s.from.y << ")-(" << s.to.x << "," << s.to.y << ")";
    }
  };
  std::vector<Segment> segments;
  std::vector<tagDrawRect> redrawn;
  std::vector<tagDrawRect> repaints;

  void DrawSegment(const tagQZBoardInfo& board, tagPagePoint from, tagPagePoint to) override {
    segments.push_back({board.m_strBoardId, from, to});
  }
  void RedrawRegion(const tagQZDrawRegion& region) override { redrawn.push_back(region.Rect()); }
  void Repaint(const tagDrawRect& rect) override { repaints.push_back(rect); }
};

// A lying region at (100, 50) of 1000 x 800: normalised x 0.1 is 100 pixels in,
// flipped y 0.9 is 80 pixels down.
tagQZDrawRegion Region(std::shared_ptr<tagQZBoardInfo> board) {
  tagQZDrawRegion region(100, 50, 1100, 850);
  region.landscape = true;
  region.AddBoard(std::move(board));
  return region;
}

tagPagePoint At(float normFlipY, float normX) {
  return CDrawLayout::MapPoint(100, 50, 1000, 800, true, normFlipY, normX);
}

// Sixteen new points take two passes: 15, then 1; a third finds nothing and
// draws nothing, which tells the thread to sleep.
TEST(DrawPass, SixteenPointsInTwoPasses) {
  auto board = scripted::Board("B1");
  std::vector<float> xs;
  for (int i = 0; i <= 14; ++i) xs.push_back(0.1f + 0.01f * static_cast<float>(i));
  Pen(*board, kPenDown, 0.9f, xs[0]);
  for (int i = 1; i <= 14; ++i) Pen(*board, kPenMove, 0.9f, xs[static_cast<std::size_t>(i)]);
  Pen(*board, kPenUp, 0.5f, 0.5f);
  std::vector<tagQZDrawRegion> regions{Region(board)};
  RecordingPainter painter;

  const CDrawCursor& cursor = *regions[0].cursors[0];
  EXPECT_TRUE(CDrawPass::Run(regions, painter));
  EXPECT_EQ(cursor.Position(), 15);
  EXPECT_EQ(painter.segments.size(), 14u);
  EXPECT_EQ(painter.segments.front().from, At(0.9f, xs[0]));
  EXPECT_EQ(painter.segments.back().to, At(0.9f, xs[14]));

  EXPECT_TRUE(CDrawPass::Run(regions, painter));
  EXPECT_EQ(cursor.Position(), 16);
  ASSERT_EQ(painter.segments.size(), 16u);
  // A pen-up draws to its point and then a segment of no length there.
  EXPECT_EQ(painter.segments[14].from, At(0.9f, xs[14]));
  EXPECT_EQ(painter.segments[14].to, At(0.5f, 0.5f));
  EXPECT_EQ(painter.segments[15].from, At(0.5f, 0.5f));
  EXPECT_EQ(painter.segments[15].to, At(0.5f, 0.5f));
  EXPECT_FALSE(regions[0].states[0].pending);

  const std::size_t repaints = painter.repaints.size();
  EXPECT_FALSE(CDrawPass::Run(regions, painter));
  EXPECT_EQ(painter.segments.size(), 16u);
  EXPECT_EQ(painter.repaints.size(), repaints);
}

// What a pass draws for short scripts of pen points; points are (status,
// flipped y, x, bits B).
TEST(DrawPass, PenPointsBecomeSegments) {
  struct P {
    std::uint8_t status;
    float fy, x;
    std::uint8_t bitsB = 0;
  };
  struct Case {
    const char* what;
    std::vector<P> points;
    std::vector<std::pair<int, int>> segments;  // indexes into points: from, to
    bool pendingAfter;
  } const cases[] = {
      {"down then up: the segment and one of no length", {{kPenDown, 0.5f, 0.5f}, {kPenUp, 0.4f, 0.6f}}, {{0, 1}, {1, 1}},
       false},
      {"down, move: a segment from the down point",
       {{kPenDown, 0.5f, 0.5f}, {kPenMove, 0.4f, 0.6f}},
       {{0, 1}},
       true},
      {"a move with bits 5 is drawn twice",
       {{kPenDown, 0.5f, 0.5f}, {kPenMove, 0.4f, 0.6f, 5}, {kPenMove, 0.3f, 0.7f}},
       {{0, 1}, {1, 1}, {1, 2}},
       true},
      {"other bits draw once", {{kPenDown, 0.5f, 0.5f}, {kPenMove, 0.4f, 0.6f, 4}}, {{0, 1}}, true},
      {"moves and an up without a down draw nothing",
       {{kPenMove, 0.5f, 0.5f}, {kPenMove, 0.4f, 0.6f}, {kPenUp, 0.4f, 0.6f}},
       {},
       false},
      {"hover and out-of-range points are passed over",
       {{kPenDown, 0.5f, 0.5f}, {kPenHover, 0.1f, 0.1f}, {kPenOut, 0.2f, 0.2f}, {kPenMove, 0.4f, 0.6f}},
       {{0, 3}},
       true},
      {"a new down starts a new stroke",
       {{kPenDown, 0.5f, 0.5f}, {kPenMove, 0.4f, 0.6f}, {kPenDown, 0.1f, 0.1f}, {kPenMove, 0.2f, 0.2f}},
       {{0, 1}, {2, 3}},
       true},
  };
  for (const Case& c : cases) {
    auto board = scripted::Board("B1");
    for (const P& p : c.points) Pen(*board, p.status, p.fy, p.x, p.bitsB);
    std::vector<tagQZDrawRegion> regions{Region(board)};
    RecordingPainter painter;
    CDrawPass::Run(regions, painter);
    std::vector<RecordingPainter::Segment> expected;
    for (const auto& [from, to] : c.segments) {
      const P& a = c.points[static_cast<std::size_t>(from)];
      const P& b = c.points[static_cast<std::size_t>(to)];
      expected.push_back({"B1", At(a.fy, a.x), At(b.fy, b.x)});
    }
    EXPECT_EQ(painter.segments, expected) << c.what;
    EXPECT_EQ(regions[0].states[0].pending, c.pendingAfter) << c.what;
    EXPECT_EQ(regions[0].cursors[0]->Position(), static_cast<int>(c.points.size())) << c.what;
  }
}

// Key 6/8 clears the region and passes over the rest of the pass's points;
// key 7/15 clears and goes on with the following points.
TEST(DrawPass, ClearKeys) {
  {
    auto board = scripted::Board("B1");
    // The upload side keeps its own cursor; the clear reaches it through the record.
    CUploadTable uploads;
    uploads.Request(board, [](CUploadCursor::State& s) { s.position = 3; return true; });
    Pen(*board, kPenDown, 0.5f, 0.5f);
    Pen(*board, kPenMove, 0.4f, 0.6f);
    Key(*board, kPenKeyDown, 8, 0);
    Pen(*board, kPenDown, 0.3f, 0.3f);
    Pen(*board, kPenMove, 0.2f, 0.2f);
    std::vector<tagQZDrawRegion> regions{Region(board)};
    RecordingPainter painter;
    CDrawPass::Run(regions, painter);
    EXPECT_EQ(painter.segments.size(), 1u);
    EXPECT_EQ(painter.redrawn, std::vector<tagDrawRect>{regions[0].Rect()});
    EXPECT_EQ(board->m_nPacketBase.load(), 5);
    EXPECT_EQ(uploads.Position(board), 0);
    EXPECT_EQ(regions[0].cursors[0]->Position(), 5);
    EXPECT_FALSE(regions[0].states[0].pending);
    EXPECT_FALSE(CDrawPass::Run(regions, painter));
  }
  {
    auto board = scripted::Board("B1");
    Pen(*board, kPenDown, 0.5f, 0.5f);
    Pen(*board, kPenMove, 0.4f, 0.6f);
    Key(*board, kPenKeyOther, 0, 15);
    Pen(*board, kPenMove, 0.3f, 0.3f);  // its stroke was cleared: not drawn
    Pen(*board, kPenDown, 0.3f, 0.3f);
    Pen(*board, kPenMove, 0.2f, 0.2f);
    std::vector<tagQZDrawRegion> regions{Region(board)};
    RecordingPainter painter;
    CDrawPass::Run(regions, painter);
    ASSERT_EQ(painter.segments.size(), 2u);
    EXPECT_EQ(painter.segments[1].from, At(0.3f, 0.3f));
    EXPECT_EQ(painter.redrawn.size(), 1u);
    EXPECT_EQ(board->m_nPacketBase.load(), 6);
    EXPECT_EQ(regions[0].cursors[0]->Position(), 6);
  }
}

// Soft keys 9 to 14 choose the width and colour kept in the record; other
// keys change nothing.
TEST(DrawPass, WidthAndColourKeys) {
  struct Case {
    int softKey;
    int width;
    std::uint32_t colour;
  } const cases[] = {
      {9, 5, 0x00AA00}, {10, 3, 0x00AA00}, {11, 1, 0x00AA00}, {12, 4, 0x0000FF},
      {13, 4, 0x000000}, {14, 4, 0xFFFFFF}, {16, 4, 0x00AA00}, {1, 4, 0x00AA00},
  };
  for (const Case& c : cases) {
    auto board = scripted::Board("B1", 0x00AA00);
    board->m_nPenWidth = 4;
    Key(*board, kPenKeyOther, 0, static_cast<std::uint8_t>(c.softKey));
    std::vector<tagQZDrawRegion> regions{Region(board)};
    RecordingPainter painter;
    EXPECT_TRUE(CDrawPass::Run(regions, painter));
    EXPECT_EQ(board->m_nPenWidth.load(), c.width) << c.softKey;
    EXPECT_EQ(board->m_dwDrawColor.load(), c.colour) << c.softKey;
    EXPECT_EQ(board->m_dwColor, 0x00AA00u) << c.softKey;  // the pen's colour stays
    EXPECT_TRUE(painter.redrawn.empty()) << c.softKey;
  }
}

// A board shown by the single view, and a region slot without a board, cost
// nothing; the other boards of the pass still draw.
TEST(DrawPass, SkippedBoards) {
  auto shown = scripted::Board("B1");
  auto other = scripted::Board("B2");
  for (auto* b : {shown.get(), other.get()}) {
    Pen(*b, kPenDown, 0.5f, 0.5f);
    Pen(*b, kPenMove, 0.4f, 0.6f);
  }
  std::vector<tagQZDrawRegion> regions{Region(shown), Region(nullptr), Region(other)};
  regions[0].cursors[0]->SetInSingleView(true);
  RecordingPainter painter;
  EXPECT_TRUE(CDrawPass::Run(regions, painter));
  ASSERT_EQ(painter.segments.size(), 1u);
  EXPECT_EQ(painter.segments[0].board, "B2");
  EXPECT_EQ(regions[0].cursors[0]->Position(), 0);
  regions[2].cursors[0]->Reset(2);
  EXPECT_FALSE(CDrawPass::Run(regions, painter));
}

// The repaint covers this pass's points and segments with 5 pixels around.
TEST(DrawPass, RepaintsTheDirtyArea) {
  auto around = [](tagPagePoint a, tagPagePoint b) {
    return tagDrawRect{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                       std::max(a.y, b.y) + 6};
  };
  auto board = scripted::Board("B1");
  Pen(*board, kPenDown, 0.9f, 0.1f);
  Pen(*board, kPenMove, 0.8f, 0.2f);
  std::vector<tagQZDrawRegion> regions{Region(board)};
  RecordingPainter painter;
  CDrawPass::Run(regions, painter);
  ASSERT_EQ(painter.repaints.size(), 1u);
  EXPECT_EQ(painter.repaints[0], around(At(0.9f, 0.1f), At(0.8f, 0.2f)));
  // The next pass's segment starts at the last point of this one.
  Pen(*board, kPenMove, 0.7f, 0.3f);
  CDrawPass::Run(regions, painter);
  ASSERT_EQ(painter.repaints.size(), 2u);
  EXPECT_EQ(painter.repaints[1], around(At(0.8f, 0.2f), At(0.7f, 0.3f)));
}

// A reset of the position from elsewhere while a pass runs is not overwritten.
TEST(DrawPass, PositionResetFromElsewhereWins) {
  auto board = scripted::Board("B1");
  Pen(*board, kPenDown, 0.5f, 0.5f);
  Pen(*board, kPenMove, 0.4f, 0.6f);
  board->ResetDrawPos();  // packet base 2
  Pen(*board, kPenMove, 0.3f, 0.7f);

  // A painter that resets the drawing position as an opening from the network
  // list would.
  struct ResettingPainter : RecordingPainter {
    tagQZBoardInfo* board = nullptr;
    CDrawCursor* cursor = nullptr;
    void DrawSegment(const tagQZBoardInfo& b, tagPagePoint from, tagPagePoint to) override {
      RecordingPainter::DrawSegment(b, from, to);
      cursor->ResetToBase(*board);
    }
  } painter;
  std::vector<tagQZDrawRegion> regions{Region(board)};
  painter.board = board.get();
  painter.cursor = regions[0].cursors[0].get();
  CDrawPass::Run(regions, painter);
  EXPECT_EQ(regions[0].cursors[0]->Position(), 2);
}

// The position moved back to a packet base that falls inside a stroke (the
// base was set while the pen was down): nothing is drawn from the points
// there until the next pen-down, however the position moved back.
TEST(DrawPass, StrokeEndsWhenThePositionMovesBack) {
  struct SingleViewSink : IDrawOneSink {
    void Repaint(const tagDrawRect&) override {}
    void RequestClose() override {}
  };
  struct Case {
    const char* what;
    void (*moveBack)(const std::shared_ptr<tagQZBoardInfo>& board, const std::shared_ptr<CDrawCursor>& cursor);
  } const cases[] = {
      {"the single view was opened and closed",
       [](const std::shared_ptr<tagQZBoardInfo>& board, const std::shared_ptr<CDrawCursor>& cursor) {
         CPixelBuffer picture(100, 100);
         std::mutex lock;
         CInkCanvas canvas;
         canvas.SetTarget(100, 100, &picture);
         SingleViewSink sink;
         cursor->SetInSingleView(true);
         CDrawOnePass single(board, cursor, true, picture, lock, canvas, sink);
         single.Begin();
         single.End();
       }},
      {"the network list reset the drawing",
       [](const std::shared_ptr<tagQZBoardInfo>& board, const std::shared_ptr<CDrawCursor>& cursor) {
         cursor->ResetToBase(*board);
       }},
  };
  for (const Case& c : cases) {
    auto board = scripted::Board("B1");
    Pen(*board, kPenDown, 0.9f, 0.1f);
    Pen(*board, kPenMove, 0.8f, 0.1f);
    board->ResetDrawPos();  // a clear while the pen is down: base 2
    Pen(*board, kPenMove, 0.7f, 0.1f);
    Pen(*board, kPenUp, 0.6f, 0.1f);
    Pen(*board, kPenDown, 0.5f, 0.5f);
    Pen(*board, kPenMove, 0.4f, 0.5f);
    std::vector<tagQZDrawRegion> regions{Region(board)};
    RecordingPainter painter;
    CDrawPass::Run(regions, painter);
    ASSERT_TRUE(regions[0].states[0].pending) << c.what;  // inside the second stroke

    c.moveBack(board, regions[0].cursors[0]);
    painter.segments.clear();
    EXPECT_TRUE(CDrawPass::Run(regions, painter)) << c.what;
    const std::vector<RecordingPainter::Segment> expected{{"B1", At(0.5f, 0.5f), At(0.4f, 0.5f)}};
    EXPECT_EQ(painter.segments, expected) << c.what;
    EXPECT_EQ(regions[0].cursors[0]->Position(), 6) << c.what;
  }
}

}  // namespace
