#include "bench/strokeanalysis.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bench/tests/strokefixtures.h"

namespace {

using namespace qz::bench::test;

struct KeyPoint {
  int x, y, cls;
  bool operator==(const KeyPoint&) const = default;
};

std::vector<KeyPoint> KeyPointsOf(const tagHWStrokeStruct& s) {
  std::vector<KeyPoint> out;
  for (const CTimedPoint* p : s.m_vecKeyPoints) out.push_back({p->m_x, p->m_y, p->m_nPointClass});
  return out;
}

std::string Describe(const std::vector<KeyPoint>& points) {
  std::string out;
  for (const KeyPoint& p : points) out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "):" + std::to_string(p.cls) + " ";
  return out;
}

struct JointRow {
  int index, position;
  float turn, cumTurn, turnIn, turnOut, lengthIn, lengthOut, cumLength;
};

struct Case {
  const char* sentence;
  PointList points;
  std::vector<KeyPoint> keys;
  size_t nodes;
  int firstNode, lastNode;
  float effectiveTurn;
  std::vector<JointRow> joints;
};

TEST(StrokeAnalysis, WorkedStrokesGiveTheirKeyPointsNodesAndJoints) {
  const Case cases[] = {
      {"a single point is only a start point", {{5, 5}}, {{5, 5, 1}}, 0, 0, 0, 0, {}},
      {"two points are start and stop with one node", {{0, 0}, {50, 0}}, {{0, 0, 1}, {50, 0, 7}}, 1, 0, 0, 0, {}},
      {"points nearer than 12 merge into the anchor; the last one still stops",
       {{0, 0}, {3, 0}, {6, 0}, {30, 0}}, {{0, 0, 1}, {30, 0, 7}}, 1, 0, 0, 0, {}},
      {"a straight stroke gets a space point where the length reaches 59",
       Line(0, 0, 100, 0, 25), {{0, 0, 1}, {50, 0, 2}, {100, 0, 7}}, 2, 0, 1, 0, {}},
      {"a right angle: station before the corner, one joint at the corner",
       RightAngle(),
       {{0, 0, 1}, {50, 0, 2}, {75, 0, 6}, {100, 0, 5}, {100, 50, 2}, {100, 100, 7}},
       5, 0, 4, 90,
       {{3, 2, 90, 0, 0, 0, 100, 100, 100}}},
      {"a last point within 12 bends the previous anchor into a corner but is not significant",
       {{0, 0}, {30, 0}, {60, 0}, {60, 8}},
       {{0, 0, 1}, {30, 0, 2}, {60, 0, 5}, {60, 8, 7}}, 3, 0, 1, 0, {}},
      {"a first segment shorter than 12 moves the first significant node and drops its turn",
       {{0, 0}, {8, 8}, {38, 8}, {68, 8}, {98, 8}},
       {{0, 0, 1}, {8, 8, 4}, {38, 8, 2}, {68, 8, 2}, {98, 8, 7}}, 4, 1, 3, 0, {}},
      {"a station just before the last significant node ends the joint walk",
       {{0, 0}, {25, 0}, {50, 0}, {50, 10}},
       {{0, 0, 1}, {25, 0, 6}, {50, 0, 5}, {50, 10, 7}}, 3, 0, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    auto stroke = MakeAnalysedStroke(0, c.points);
    EXPECT_EQ(KeyPointsOf(*stroke), c.keys) << Describe(KeyPointsOf(*stroke));
    ASSERT_EQ(stroke->m_vecNodes.size(), c.nodes);
    for (size_t k = 0; k < stroke->m_vecNodes.size(); ++k) {
      EXPECT_EQ(stroke->m_vecNodes[k]->m_nIndex, static_cast<int>(k + 1));
      EXPECT_EQ(stroke->m_vecNodes[k]->m_nClass, c.keys[k + 1].cls);
    }
    if (c.nodes >= 2) {
      EXPECT_EQ(stroke->m_nFirstNode, c.firstNode);
      EXPECT_EQ(stroke->m_nLastNode, c.lastNode);
      EXPECT_FLOAT_EQ(stroke->m_fEffectiveTurn, c.effectiveTurn);
    }
    ASSERT_EQ(stroke->m_vecJoints.size(), c.joints.size());
    for (size_t j = 0; j < c.joints.size(); ++j) {
      const tagQZHWStrokeJointStruct& got = *stroke->m_vecJoints[j];
      const JointRow& want = c.joints[j];
      EXPECT_EQ(got.m_nIndex, want.index);
      EXPECT_EQ(got.m_nNodePosition, want.position);
      EXPECT_FLOAT_EQ(got.m_fTurn, want.turn);
      EXPECT_FLOAT_EQ(got.m_fCumTurn, want.cumTurn);
      EXPECT_FLOAT_EQ(got.m_fTurnIn, want.turnIn);
      EXPECT_FLOAT_EQ(got.m_fTurnOut, want.turnOut);
      EXPECT_FLOAT_EQ(got.m_fLengthIn, want.lengthIn);
      EXPECT_FLOAT_EQ(got.m_fLengthOut, want.lengthOut);
      EXPECT_FLOAT_EQ(got.m_fCumLength, want.cumLength);
    }
    // A second key-point pass on an analysed stroke changes nothing.
    const auto before = KeyPointsOf(*stroke);
    calStrokeKeyPoints(stroke.get());
    EXPECT_EQ(KeyPointsOf(*stroke), before);
  }
}

TEST(StrokeAnalysis, MergedPointsAreCountedOnTheirAnchor) {
  auto stroke = MakeAnalysedStroke(0, {{0, 0}, {3, 0}, {6, 0}, {30, 0}});
  EXPECT_EQ(stroke->m_vecPoints[0]->m_nMergedCount, 2);
  EXPECT_EQ(stroke->m_vecPoints[1]->m_nPointClass, -1);
  EXPECT_EQ(stroke->m_vecPoints[2]->m_nPointClass, -1);
}

TEST(StrokeAnalysis, NodesCarryDirectionsTurnsAndTheKeyPointBox) {
  auto stroke = MakeAnalysedStroke(0, RightAngle());
  const struct {
    size_t node;
    float direction, turn, cumTurn, length, cumLength;
  } rows[] = {
      {0, 0, 0, 0, 50, 50},
      {2, 0, 0, 0, 25, 100},
      {3, 90, 90, 90, 50, 150},
      {4, 90, 0, 90, 50, 200},
  };
  for (const auto& r : rows) {
    const auto& n = *stroke->m_vecNodes[r.node];
    EXPECT_FLOAT_EQ(n.m_fDirection, r.direction) << r.node;
    EXPECT_FLOAT_EQ(n.m_fTurn, r.turn) << r.node;
    EXPECT_FLOAT_EQ(n.m_fCumTurn, r.cumTurn) << r.node;
    EXPECT_FLOAT_EQ(n.m_fLength, r.length) << r.node;
    EXPECT_FLOAT_EQ(n.m_fCumLength, r.cumLength) << r.node;
  }
  EXPECT_EQ(stroke->m_rcBox, (tagHWRect{0, 0, 100, 100}));
  EXPECT_FLOAT_EQ(stroke->m_fTotalLength, 200);
  EXPECT_FLOAT_EQ(stroke->m_fTotalTurn, 90);
  EXPECT_EQ(stroke->m_vecNodes[1]->m_strClassName, "QZSTATION_POINT");

  // Directions wrap into [0, 360) and turns into (-180, 180].
  EXPECT_FLOAT_EQ(qz::bench::StrokeDirection(-1, 0), 180);
  EXPECT_FLOAT_EQ(qz::bench::StrokeDirection(0, -1), 270);
  EXPECT_FLOAT_EQ(qz::bench::NormaliseTurn(270), -90);
  EXPECT_FLOAT_EQ(qz::bench::NormaliseTurn(-180), 180);
}

}  // namespace

namespace {

// The "测试" trace names a node by its index field and the key point it ends at,
// and a joint by its key-point index and node position.
TEST(StrokeAnalysis, TraceNamesNodesByIndexAndJointsByIndexAndPosition) {
  const struct {
    const char* sentence;
    PointList points;
    std::vector<std::string> lines;
  } cases[] = {
      {"two points: one node, ending at the stop point",
       {{0, 0}, {50, 0}},
       {"Nodes==>", "Node  1[050,000]: QZSTOP_POINT  Angle 0.00:  0.00:  DetA: 【0.00】  Dist 50.00:  50.00",
        "Joints==>Angle: 【0.00】 0.00  Dist: 50.00"}},
      {"a right angle: five nodes and the joint at the corner",
       RightAngle(),
       {"Nodes==>", "Node  1[050,000]: QZSPACE_POINT  Angle 0.00:  0.00:  DetA: 【0.00】  Dist 50.00:  50.00",
        "Node  2[075,000]: QZSTATION_POINT  Angle 0.00:  0.00:  DetA: 【0.00】  Dist 25.00:  75.00",
        "Node  3[100,000]: QZCORNER_POINT  Angle 0.00:  0.00:  DetA: 【0.00】  Dist 25.00:  100.00",
        "Node  4[100,050]: QZSPACE_POINT  Angle 90.00:  90.00:  DetA: 【90.00】  Dist 50.00:  150.00",
        "Node  5[100,100]: QZSTOP_POINT  Angle 90.00:  90.00:  DetA: 【0.00】  Dist 50.00:  200.00",
        "Joints==>Angle: 【90.00】 90.00  Dist: 200.00",
        "Node [003,002]: Angle 【0.00:  0.00】  0.00:  DetA: 【90.00】  Dist 【100.00:  100.00】  100.00"}},
  };
  for (const auto& c : cases) {
    auto stroke = MakeAnalysedStroke(0, c.points);
    EXPECT_EQ(StrokeTraceLines(*stroke), c.lines) << c.sentence;
  }
}

}  // namespace
