#include "bench/markdetector.h"

#include <gtest/gtest.h>

#include "bench/benchdata.h"
#include "bench/tests/strokefixtures.h"

namespace {

using namespace qz::bench::test;

constexpr int kNone = -9;

TEST(MarkDetector, SingleStrokesAreTheseMarks) {
  const struct {
    const char* sentence;
    PointList points;
    int kind;
    int subType;
  } rows[] = {
      {"a horizontal line", Line(0, 0, 100, 0, 5), kMarkLine, kLineHorizontal},
      {"a horizontal line drawn right to left", Line(100, 0, 0, 0, 5), kMarkLine, kLineHorizontal},
      {"a vertical line", Line(0, 0, 0, 100, 5), kMarkLine, kLineVertical},
      {"a line descending to the right", Line(0, 0, 100, 100, 5), kMarkLine, kLineDescending},
      {"the same drawn upwards", Line(100, 100, 0, 0, 5), kMarkLine, kLineDescending},
      {"a line rising to the right", Line(0, 100, 100, 0, 5), kMarkLine, kLineRising},
      {"start and stop alone: one node, angle 0", {{0, 0}, {100, 100}}, kMarkLine, kLineHorizontal},
      {"a tick: short arm down, long arm up", Join({Line(0, 0, 60, 60, 10), Line(60, 60, 120, -60, 10)}), kMarkTick, -1},
      {"a caret opening upwards (vertex below)", Join({Line(0, 0, 60, 80, 10), Line(60, 80, 120, 0, 10)}), kMarkCaret,
       kCaretSharp},
      {"a caret opening downwards (vertex above)", Join({Line(0, 80, 60, 0, 10), Line(60, 0, 120, 80, 10)}),
       kMarkCaret, kCaretSharp},
      {"a tick whose long arm is not 1.5 times the short one is tried as a caret",
       Join({Line(0, 0, 40, 40, 10), Line(40, 40, 140, -60, 10)}), kMarkCaret, kCaretSharp},
      {"an arm of 48 or less is no mark", Join({Line(0, 0, 30, 30, 10), Line(30, 30, 130, -70, 10)}), kNone, kNone},
      {"two joints give nothing",
       Join({Line(0, 0, 100, 0, 10), Line(100, 0, 0, 100, 10), Line(0, 100, 100, 100, 10)}), kNone, kNone},
      {"a tick drawn as start, corner and stop alone has A on the vertex", {{0, 0}, {60, 60}, {120, -60}}, kNone,
       kNone},
  };
  CBenchData data;
  CMarkDetector detector(data);
  for (const auto& r : rows) {
    auto stroke = MakeAnalysedStroke(3, r.points);
    auto mark = detector.detectStrokeMark(stroke.get());
    EXPECT_EQ(mark ? mark->m_nKind : kNone, r.kind) << r.sentence;
    EXPECT_EQ(mark ? mark->m_nSubType : kNone, r.subType) << r.sentence;
    if (mark) {
      EXPECT_EQ(mark->m_vecStrokeIds, std::vector<int>{3}) << r.sentence;
    }
  }
  EXPECT_EQ(detector.detectStrokeMark(nullptr), nullptr);
  auto dot = MakeAnalysedStroke(0, {{1, 1}});
  EXPECT_EQ(detector.detectStrokeMark(dot.get()), nullptr);
}

TEST(MarkDetector, CaretsKnowTheirVertexDirectionAndBands) {
  CBenchData data;
  CMarkDetector detector(data);
  auto below = MakeAnalysedStroke(0, Join({Line(0, 0, 60, 80, 10), Line(60, 80, 120, 0, 10)}));
  auto mark = detector.detectStrokeMark(below.get());
  ASSERT_NE(mark, nullptr);
  const auto& caret = static_cast<const CCaretMark&>(*mark);
  EXPECT_EQ(caret.m_nDirection, 0);
  EXPECT_EQ(caret.m_ptVertex, (tagMarkPoint{60, 80}));
  // Beyond the vertex; the arms' band between the significant ends (22, 30) and
  // (120, 0), 120 wider each side.
  EXPECT_EQ(caret.m_rcTarget, (tagHWRect{60 - 96, 80, 60 + 96, 80 + 36}));
  EXPECT_EQ(caret.m_rcSource, (tagHWRect{0 - 120, 0 - 36, 120 + 120, 30}));

  auto above = MakeAnalysedStroke(0, Join({Line(0, 80, 60, 0, 10), Line(60, 0, 120, 80, 10)}));
  mark = detector.detectStrokeMark(above.get());
  ASSERT_NE(mark, nullptr);
  const auto& up = static_cast<const CCaretMark&>(*mark);
  EXPECT_EQ(up.m_nDirection, 1);
  EXPECT_EQ(up.m_rcTarget, (tagHWRect{60 - 96, 0 - 36, 60 + 96, 0}));
  EXPECT_EQ(up.m_rcSource, (tagHWRect{0 - 120, 50, 120 + 120, 80 + 36}));
}

TEST(MarkDetector, ArrowsFromAShaftAndAHead) {
  const PointList up = Line(100, 400, 100, 100, 10);
  const PointList leftArm = Line(70, 130, 100, 95, 5);
  const PointList rightArm = Line(100, 95, 130, 130, 5);
  const struct {
    const char* sentence;
    PointList shaft;
    std::vector<PointList> head;
    bool found;
    int direction;
    tagMarkPoint headPoint, tail;
  } rows[] = {
      {"a head of one bent stroke at the shaft's end", up,
       {Join({Line(50, 160, 100, 100, 5), Line(100, 100, 150, 160, 5)})}, true, 1, {100, 100}, {100, 400}},
      {"a head of two straight strokes touching at the tip", up, {leftArm, rightArm}, true, 1, {100, 95}, {100, 400}},
      {"the head's strokes in the other order", up, {rightArm, leftArm}, true, 1, {100, 95}, {100, 400}},
      {"a shaft that starts at the head, pointing up", Line(100, 100, 100, 400, 10), {leftArm, rightArm}, true, 1,
       {100, 95}, {100, 400}},
      {"pointing down", Line(100, 100, 100, 400, 10), {Line(70, 365, 100, 405, 5), Line(100, 405, 130, 365, 5)}, true,
       0, {100, 405}, {100, 100}},
      {"head ends 12 apart", up, {Line(70, 130, 94, 95, 5), Line(106, 95, 130, 130, 5)}, false, 0, {}, {}},
      {"the shaft's nearer end 48 or more from the tip", Line(100, 400, 100, 148, 10), {leftArm, rightArm}, false, 0,
       {}, {}},
      {"a head of three strokes", up, {leftArm, rightArm, leftArm}, false, 0, {}, {}},
  };
  CBenchData data;
  CMarkDetector detector(data);
  for (const auto& r : rows) {
    auto shaft = MakeAnalysedStroke(5, r.shaft);
    std::vector<std::unique_ptr<tagHWStrokeStruct>> heads;
    std::vector<const tagHWStrokeStruct*> head;
    for (const PointList& h : r.head) {
      heads.push_back(MakeAnalysedStroke(6 + static_cast<int>(heads.size()), h));
      head.push_back(heads.back().get());
    }
    auto mark = detector.detectCaretMark(shaft.get(), head);
    ASSERT_EQ(mark != nullptr, r.found) << r.sentence;
    if (!mark) continue;
    EXPECT_EQ(mark->m_nKind, kMarkArrow);
    EXPECT_EQ(mark->m_nDirection, r.direction) << r.sentence;
    EXPECT_EQ(mark->m_ptHead, r.headPoint) << r.sentence;
    EXPECT_EQ(mark->m_ptTail, r.tail) << r.sentence;
    std::vector<int> ids{5};
    for (int i = 0; i < static_cast<int>(r.head.size()); ++i) ids.push_back(6 + i);
    EXPECT_EQ(mark->m_vecStrokeIds, ids) << r.sentence;
    const int v = r.headPoint.y;
    EXPECT_EQ(mark->m_rcTarget, (r.direction == 0 ? tagHWRect{r.headPoint.x - 96, v, r.headPoint.x + 96, v + 36}
                                                  : tagHWRect{r.headPoint.x - 96, v - 36, r.headPoint.x + 96, v}))
        << r.sentence;
    EXPECT_EQ(mark->m_rcSource, (tagHWRect{r.tail.x - 60, r.tail.y - 48, r.tail.x + 60, r.tail.y + 48})) << r.sentence;
  }
}

// Strokes 0 (a vertical bar at x 50), 1 (a horizontal line through it) and 2 (a
// slanted bar above the line).
class Crossing : public ::testing::Test {
 protected:
  void SetUp() override {
    m_data.m_vecStrokes.push_back(MakeAnalysedStroke(0, Line(50, 0, 50, 100, 10)));
    m_data.m_vecStrokes.push_back(MakeAnalysedStroke(1, Line(0, 50, 200, 50, 10)));
    m_data.m_vecStrokes.push_back(MakeAnalysedStroke(2, Line(90, 0, 110, 40, 10)));
  }
  CBenchData m_data;
};

TEST_F(Crossing, ALineCrossesTheItemsWhoseStrokesItCuts) {
  CMarkDetector detector(m_data);
  tagHWRecgItemStruct bar(0, "l");
  bar.m_vecStrokeIds = {0};
  float onLine = -1, onItem = -1;
  EXPECT_TRUE(detector.lineCrossesItem(m_data.Stroke(1), bar, &onLine, &onItem));
  EXPECT_NEAR(onLine, 0.25f, 0.01f);  // x 50 of 0..200
  EXPECT_NEAR(onItem, 0.5f, 0.05f);   // halfway down the bar

  const struct {
    const char* sentence;
    const tagHWStrokeStruct* line;
    std::vector<int> ids;
  } misses[] = {
      {"a bar that ends above the line", m_data.Stroke(1), {2}},
      {"a missing first stroke", nullptr, {0}},
      {"ids outside the stroke list", m_data.Stroke(1), {-1, 3, 1000}},
      {"no ids", m_data.Stroke(1), {}},
  };
  for (const auto& r : misses) {
    tagHWRecgItemStruct item(0, "x");
    item.m_vecStrokeIds = r.ids;
    float a = -1, b = -1;
    EXPECT_FALSE(detector.lineCrossesItem(r.line, item, &a, &b)) << r.sentence;
    EXPECT_EQ(a, 0.0f) << r.sentence;
    EXPECT_EQ(b, 0.0f) << r.sentence;
  }
}

TEST_F(Crossing, FirstStrokeAndItemOfAStroke) {
  CMarkDetector detector(m_data);
  tagHWRecgElementStruct text(0, "Text", "", {0, 0, 120, 110});
  text.addItem("a", 90, 0, 20, 50, 40, {2});
  text.addItem("l", 40, 0, 20, 110, 100, {0, 7});
  EXPECT_EQ(detector.getElementFirstStroke(&text), m_data.Stroke(2));
  EXPECT_EQ(CMarkDetector::findItemOfStroke(*m_data.Stroke(2), text), text.m_vecItems[0].get());
  // A perfectly upright stroke has a box without width, which meets nothing.
  EXPECT_EQ(CMarkDetector::findItemOfStroke(*m_data.Stroke(0), text), nullptr);

  tagHWRecgElementStruct bad(1, "Text", "", {0, 0, 10, 10});
  EXPECT_EQ(detector.getElementFirstStroke(&bad), nullptr);  // no items
  bad.addItem("x", 0, 0, 5, 5, 0, {});
  EXPECT_EQ(detector.getElementFirstStroke(&bad), nullptr);  // no ids
  bad.m_vecItems[0]->m_vecStrokeIds = {3};
  EXPECT_EQ(detector.getElementFirstStroke(&bad), nullptr);  // past the strokes
  bad.m_vecItems[0]->m_vecStrokeIds = {-2};
  EXPECT_EQ(detector.getElementFirstStroke(&bad), nullptr);
  EXPECT_EQ(detector.getElementFirstStroke(nullptr), nullptr);
}

TEST(MarkDetector, AShapeArrowTakesItsHeadOutOfTheOtherElements) {
  CBenchData data;
  data.m_vecStrokes.push_back(MakeAnalysedStroke(0, Line(100, 400, 100, 100, 10)));
  data.m_vecStrokes.push_back(MakeAnalysedStroke(1, Join({Line(50, 160, 100, 100, 5), Line(100, 100, 150, 160, 5)})));
  auto shaft = std::make_unique<tagHWRecgElementStruct>(0, "Raw Content", "line", tagHWRect{95, 100, 105, 400});
  shaft->addItem("", 95, 100, 10, 300, data.m_vecStrokes[0]->m_fTotalLength, {0});
  auto head = std::make_unique<tagHWRecgElementStruct>(1, "Raw Content", "polyline", tagHWRect{50, 100, 150, 160});
  head->addItem("", 50, 100, 100, 60, data.m_vecStrokes[1]->m_fTotalLength, {1});
  tagHWRecgElementStruct* shaftPtr = shaft.get();
  tagHWRecgElementStruct* headPtr = head.get();
  data.m_vecOtherElements.push_back(std::move(shaft));
  data.m_vecOtherElements.push_back(std::move(head));

  CMarkDetector detector(data);
  auto mark = detector.detectShapeMark(shaftPtr);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->m_vecStrokeIds, (std::vector<int>{0, 1}));
  EXPECT_EQ(mark->m_vecElements, (std::vector<tagHWRecgElementStruct*>{shaftPtr, headPtr}));
  // The head's element now belongs to the mark alone; the shaft's stays in the list.
  ASSERT_EQ(data.m_vecOtherElements.size(), 1u);
  EXPECT_EQ(data.m_vecOtherElements[0].get(), shaftPtr);
  ASSERT_EQ(mark->m_vecTaken.size(), 1u);
  EXPECT_EQ(mark->m_vecTaken[0].get(), headPtr);
  EXPECT_EQ(mark->m_rcBox, (tagHWRect{50, 100, 150, 400}));
}

}  // namespace
