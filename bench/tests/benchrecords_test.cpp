#include "bench/benchrecords.h"

#include <gtest/gtest.h>

#include "bench/tests/strokefixtures.h"

namespace {

using namespace qz::bench::test;

TEST(BenchRecords, ResetKeepsThePointsAndForgetsEveryAnalysis) {
  auto stroke = MakeAnalysedStroke(2, RightAngle());
  ASSERT_FALSE(stroke->m_vecJoints.empty());
  ASSERT_EQ(stroke->m_nLastNode, 4);
  const size_t points = stroke->m_vecPoints.size();

  stroke->resetStrokeAnalysis();
  EXPECT_EQ(stroke->m_vecPoints.size(), points);
  for (const auto& p : stroke->m_vecPoints) EXPECT_EQ(p->m_nPointClass, -1);
  EXPECT_TRUE(stroke->m_vecKeyPoints.empty());
  EXPECT_TRUE(stroke->m_vecNodes.empty());
  EXPECT_TRUE(stroke->m_vecJoints.empty());
  EXPECT_EQ(stroke->m_rcBox, tagHWRect{});
  EXPECT_EQ(stroke->m_fEffectiveTurn, 0);
  // Significant nodes of the old node list would point past the new one.
  EXPECT_EQ(stroke->m_nFirstNode, 0);
  EXPECT_EQ(stroke->m_nLastNode, 0);
}

TEST(BenchRecords, ARecordedStrokeHandsItsPointsOver) {
  tagHWStrokeStruct current;
  current.addStrokePoint(1, 2, -1, 30);
  current.addStrokePoint(3, 4, -1, 40);
  auto taken = std::make_unique<tagHWStrokeStruct>(0);
  taken->m_vecPoints = std::move(current.m_vecPoints);
  current.clearStrokeBuffer();
  EXPECT_TRUE(current.m_vecPoints.empty());
  ASSERT_EQ(taken->m_vecPoints.size(), 2u);
  const CTimedPoint& p = *taken->m_vecPoints[1];
  EXPECT_EQ(p.m_x, 3);
  EXPECT_EQ(p.m_y, 4);
  EXPECT_EQ(p.m_nTime, 40);
  EXPECT_EQ(p.m_fWeight, 1.0f);
  EXPECT_EQ(p.m_nPointClass, -1);
}

TEST(BenchRecords, ItemsWordsAndLabels) {
  tagHWRecgElementStruct text(4, "Text", "", {0, 0, 100, 40});
  text.addItem("a", 0, 0, 10, 20, 50.0f, {0, 1});
  text.addItem("b", 10, 0, 10, 20, 30.0f, {2});
  // The element keeps the largest longest-stroke length: it never decreases.
  EXPECT_FLOAT_EQ(text.m_fLongestLength, 50.0f);
  EXPECT_EQ(text.m_vecItems[1]->m_rcBox, (tagHWRect{10, 0, 20, 20}));
  EXPECT_EQ(text.m_vecItems[1]->m_nElementId, 4);

  // A word reaching past the items counts the strokes of the items that exist.
  text.addWord("ab", 0, 0, 20, 20, 0, 5);
  EXPECT_EQ(text.m_vecWords[0]->m_nStrokeCount, 3);
  text.addWord("b", 10, 0, 10, 20, 1, 1);
  EXPECT_EQ(text.m_vecWords[1]->m_nStrokeCount, 1);

  text.m_strLabel = "old";
  text.rebuildElementLabel();
  EXPECT_EQ(text.m_strLabel, "ab");
  text.clearElementItems();
  text.rebuildElementLabel();
  EXPECT_EQ(text.m_strLabel, "");

  tagHWRecgElementStruct shape(5, "Raw Content", "line", {0, 0, 10, 10});
  shape.m_strLabel = "keep";
  shape.addItem("x", 0, 0, 1, 1, 0, {});
  shape.rebuildElementLabel();
  EXPECT_EQ(shape.m_strLabel, "keep");
}

TEST(BenchRecords, RectanglesIntersectOnlyWithPositiveArea) {
  const struct {
    tagHWRect a, b;
    bool intersect;
  } rows[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false},  // touching edges
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, false},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(RectsIntersect(r.a, r.b), r.intersect);
    EXPECT_EQ(RectsIntersect(r.b, r.a), r.intersect);
  }
  EXPECT_EQ(RectUnion({0, 5, 10, 10}, {5, 0, 20, 8}), (tagHWRect{0, 0, 20, 10}));
}

}  // namespace
