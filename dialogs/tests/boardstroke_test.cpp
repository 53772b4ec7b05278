#include "dialogs/boardstroke.h"

#include <gtest/gtest.h>

namespace {

QZPenRecord Rec(int event, float fx, float fy, float pressure = 0.5f, int kind = 0) {
  QZPenRecord r;
  r.event = event;
  r.fracX = fx;
  r.fracY = fy;
  r.pressure = pressure;
  r.kind = kind;
  return r;
}

const CBoardStroke::Area kArea{0, 0, 1000, 1000};

TEST(BoardStroke, PenWidthFromPressure) {
  struct Case {
    float pressure, base, width;
  };
  const Case cases[] = {
      {0.0f, 2.0f, 0.2f},   {0.049f, 2.0f, 0.2f}, {0.5f, 2.0f, 1.6f},
      {0.96f, 2.0f, 3.0f},  {0.5f, 4.0f, 2.02f},  {1.0f, 4.0f, 4.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CBoardStroke::PenWidthFromPressure(c.pressure, c.base), c.width, 1e-5f)
        << "pressure " << c.pressure << " base " << c.base;
  }
}

TEST(BoardStroke, CurveSteps) {
  struct Case {
    int d;
    float w1, w2;
    int steps;
  };
  const Case cases[] = {
      {40, 1, 1, 20}, {21, 1, 1, 20}, {20, 1, 1, 12}, {11, 1, 1, 12},  {10, 1, 1, 8},  {5, 1, 1, 8},
      {5, 0.5f, 3.0f, 12}, {5, 0.2f, 3.3f, 20}, {10, 3.3f, 0.2f, 20}, {4, 0, 9, 4}, {3, 1, 1, 4},
      {2, 1, 1, 1}, {0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CBoardStroke::CurveSteps(c.d, c.w1, c.w2), c.steps) << "d " << c.d << " widths " << c.w1 << ", " << c.w2;
  }
}

TEST(BoardStroke, DistanceIsRoundedBeforeTheStepsAreChosen) {
  struct Case {
    float endX;  // fraction of P2; P0 = P1 at 0, so the distance is half of it in pixels
    std::size_t points;
  };
  const Case cases[] = {{0.0408f, 13}, {0.0412f, 21}};  // 20.4 and 20.6 pixels
  for (const Case& c : cases) {
    CBoardStroke stroke;
    stroke.OnPen(Rec(1, 0, 0), 1, kArea);
    const auto curves = stroke.OnPen(Rec(2, c.endX, 0), 1, kArea);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points.size(), c.points) << c.endX;
  }
}

TEST(BoardStroke, CurveRunsFromMidpointToMidpointAroundTheMiddlePoint) {
  CBoardStroke stroke;
  const CBoardStroke::Area area{10, 20, 100, 200};
  stroke.OnPen(Rec(1, 0.0f, 0.0f), 1, area);
  stroke.OnPen(Rec(2, 0.5f, 0.0f), 1, area);
  const auto curves = stroke.OnPen(Rec(2, 0.5f, 0.5f), 1, area);
  ASSERT_EQ(curves.size(), 1u);
  const auto& pts = curves[0].points;
  // P0 (10, 20), P1 (60, 20), P2 (60, 120): A (35, 20), B (60, 70), d = 75 -> 20 steps.
  ASSERT_EQ(pts.size(), 21u);
  EXPECT_FLOAT_EQ(pts.front().x, 35);
  EXPECT_FLOAT_EQ(pts.front().y, 20);
  EXPECT_FLOAT_EQ(pts.back().x, 60);
  EXPECT_FLOAT_EQ(pts.back().y, 70);
  // Halfway: 0.25 A + 0.5 K + 0.25 B.
  EXPECT_FLOAT_EQ(pts[10].x, 0.25f * 35 + 0.5f * 60 + 0.25f * 60);
  EXPECT_FLOAT_EQ(pts[10].y, 0.25f * 20 + 0.5f * 20 + 0.25f * 70);
  EXPECT_EQ(curves[0].box.left, 30);
  EXPECT_EQ(curves[0].box.top, 15);
  EXPECT_EQ(curves[0].box.right, 65);
  EXPECT_EQ(curves[0].box.bottom, 75);
}

TEST(BoardStroke, WhichRecordsAreKeptAndDrawn) {
  struct Case {
    const char* what;
    std::vector<QZPenRecord> records;
    int penMode;
    std::size_t curves;  // in total
    std::size_t pointsAfter;
    bool downAfter;
  };
  const Case cases[] = {
      {"down then up at once draws two degenerate curves and empties the stroke",
       {Rec(1, 0.3f, 0.3f), Rec(3, 0.3f, 0.3f)}, 1, 2, 0, false},
      {"down keeps the point twice and draws nothing", {Rec(1, 0.3f, 0.3f)}, 1, 0, 2, true},
      {"each move draws one curve", {Rec(1, 0.1f, 0.1f), Rec(2, 0.2f, 0.1f), Rec(2, 0.3f, 0.1f)}, 1, 2, 4, true},
      {"a move of kind 5 is taken twice", {Rec(1, 0.1f, 0.1f), Rec(2, 0.2f, 0.1f, 0.5f, 5)}, 1, 2, 4, true},
      {"outside pen mode 1 nothing is kept", {Rec(1, 0.1f, 0.1f), Rec(2, 0.2f, 0.1f), Rec(3, 0.2f, 0.1f)}, 0, 0, 0,
       false},
      {"moves and ups without a down are ignored", {Rec(2, 0.2f, 0.1f), Rec(3, 0.2f, 0.1f)}, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    CBoardStroke stroke;
    std::size_t curves = 0;
    for (const QZPenRecord& r : c.records) {
      curves += stroke.OnPen(r, c.penMode, kArea).size();
    }
    EXPECT_EQ(curves, c.curves) << c.what;
    EXPECT_EQ(stroke.Points().size(), c.pointsAfter) << c.what;
    EXPECT_EQ(stroke.PenDown(), c.downAfter) << c.what;
  }
}

TEST(BoardStroke, DegenerateCurvesAreSinglePoints) {
  CBoardStroke stroke;
  stroke.OnPen(Rec(1, 0.3f, 0.4f), 1, kArea);
  const auto curves = stroke.OnPen(Rec(3, 0.3f, 0.4f), 1, kArea);
  ASSERT_EQ(curves.size(), 2u);
  for (const auto& c : curves) {
    ASSERT_EQ(c.points.size(), 2u);  // the start and one step, both at the point
    for (const auto& p : c.points) {
      EXPECT_FLOAT_EQ(p.x, 300);
      EXPECT_FLOAT_EQ(p.y, 400);
    }
  }
}

}  // namespace
