#include "bench/resultanalyser.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "bench/benchdata.h"
#include "bench/tests/recordingbenchview.h"
#include "bench/tests/strokefixtures.h"
#include "common/helpers.h"

namespace {

using namespace qz::bench::test;

// Characters as short slanted bars (one stroke each) in a row, at x = 100 * (i + 1).
struct Page {
  CBenchData data;
  CRecordingBenchView view;

  int AddStroke(const PointList& points) {
    const int id = data.StrokeCount();
    data.m_vecStrokes.push_back(MakeAnalysedStroke(id, points));
    return id;
  }
  // A text element of one character per label, each its own stroke, at row y.
  tagHWRecgElementStruct* AddText(const std::vector<std::string>& labels, int y, int firstX = 100) {
    auto e = std::make_unique<tagHWRecgElementStruct>(static_cast<int>(data.m_vecTextElements.size()), "Text", "",
                                                      tagHWRect{firstX - 5, y - 5, firstX + 100 * static_cast<int>(labels.size()), y + 65});
    int x = firstX;
    for (const std::string& label : labels) {
      const int id = AddStroke({{x, y}, {x + 10, y + 60}});
      e->addItem(label, x - 2, y - 2, 14, 64, 60, {id});
      x += 100;
    }
    e->rebuildElementLabel();
    tagHWRecgElementStruct* raw = e.get();
    data.m_vecTextElements.push_back(std::move(e));
    return raw;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const auto& e : data.m_vecTextElements) out.push_back(e->m_strLabel);
    return out;
  }
};

TEST(ResultAnalyser, LinesDeleteTheCharactersTheyCross) {
  const struct {
    const char* sentence;
    std::vector<std::string> text;
    PointList line;
    int subType;
    bool applied;
    std::vector<std::string> left;
  } rows[] = {
      {"the last characters crossed leave the others", {"a", "b", "c"}, {{180, 28}, {255, 31}, {330, 34}},
       kLineHorizontal, true, {"a"}},
      {"a comma right after crossed characters goes with them", {"a", "b", ",", "d"},
       {{180, 28}, {215, 29}, {250, 30}}, kLineHorizontal, true, {"ad"}},
      {"a comma before the first crossed character stays", {"a", ",", "c"}, {{280, 28}, {315, 29}, {350, 30}},
       kLineHorizontal, true, {"a,"}},
      {"crossing every character removes the element", {"a", "b"}, {{80, 20}, {160, 25}, {240, 40}},
       kLineDescending, true, {}},
      {"a vertical line is never applied", {"a", "b"}, {{0, 0}, {0, 100}}, kLineVertical, false, {"ab"}},
      {"a rising line is never applied", {"a", "b"}, {{80, 60}, {160, 40}, {240, 10}}, kLineRising, false, {"ab"}},
      {"a line that crosses nothing changes nothing", {"a", "b"}, {{80, 200}, {160, 202}, {240, 204}},
       kLineHorizontal, false, {"ab"}},
  };
  for (const auto& r : rows) {
    Page page;
    page.AddText(r.text, 0);
    const int line = page.AddStroke(r.line);
    CLineMark mark(r.subType);
    mark.m_vecStrokeIds = {line, 99};  // an id past the strokes is passed over
    CResultAnalyser analyser(page.data, page.view);
    EXPECT_EQ(analyser.applyMarkToText(&mark), r.applied) << r.sentence;
    EXPECT_EQ(page.Labels(), r.left) << r.sentence;
    EXPECT_EQ(page.view.RectsIn(qz::bench::kMarkRed).empty(), !r.applied) << r.sentence;
  }
}

TEST(ResultAnalyser, ArrowsMoveAndCaretsInsertText) {
  // Row "abc" at y 0; text "xy" written at y 300 (strokes after the row's).
  const struct {
    const char* sentence;
    bool caret;
    int headX;
    int caretFirstStroke;
    std::vector<std::string> labels;
  } rows[] = {
      {"an arrow between b and c moves the text after b", false, 260, 0, {"abxyc"}},
      {"an arrow left of every centre inserts after the first item of the band", false, 20, 0, {"axybc"}},
      {"a caret inserts the text written after it", true, 260, 2, {"abxyc"}},
      {"a caret ignores text written before it", true, 260, 4, {"abc", "xy"}},
  };
  for (const auto& r : rows) {
    Page page;
    page.AddText({"a", "b", "c"}, 0);
    page.AddText({"x", "y"}, 300, 400);
    const tagHWRect target{r.headX - 96, 30, r.headX + 96, 66};
    const tagHWRect source{340, 280, 620, 380};
    CResultAnalyser analyser(page.data, page.view);
    bool moved = false;
    if (r.caret) {
      CCaretMark caret(kCaretSharp);
      caret.m_vecStrokeIds = {r.caretFirstStroke};
      caret.m_ptVertex = {r.headX, 30};
      caret.m_rcTarget = target;
      caret.m_rcSource = source;
      moved = analyser.applyMarkToText(&caret);
    } else {
      CArrowMark arrow;
      arrow.m_ptHead = {r.headX, 30};
      arrow.m_rcTarget = target;
      arrow.m_rcSource = source;
      moved = analyser.applyMarkToText(&arrow);
    }
    EXPECT_EQ(page.Labels(), r.labels) << r.sentence;
    EXPECT_EQ(moved, r.labels.size() == 1) << r.sentence;
    // The bands are shown whether or not anything moved.
    EXPECT_EQ(page.view.RectsIn(qz::bench::kMarkGreen), (std::vector<tagHWRect>{target, source})) << r.sentence;
  }
}

std::unique_ptr<tagHWRecgElementStruct> Shape(int id, const char* kind, const tagHWRect& box, size_t items) {
  auto e = std::make_unique<tagHWRecgElementStruct>(id, "Raw Content", kind, box);
  for (size_t i = 0; i < items; ++i) e->addItem("", box.left, box.top, box.Width(), box.Height(), 50, {});
  return e;
}

TEST(ResultAnalyser, DrawingsGatherNearbyShapesAndThenSmallTexts) {
  Page page;
  auto& others = page.data.m_vecOtherElements;
  others.push_back(Shape(5, "line", {0, 0, 200, 10}, 1));  // the seed: a single item
  page.AddText({"a"}, 50);                                  // near, but the seed alone has one item
  others.push_back(Shape(3, "circle", {150, 60, 250, 160}, 1));
  others.push_back(Shape(9, "line", {600, 600, 700, 700}, 1));  // far away
  tagHWRecgElementStruct* seed = others[0].get();

  CResultAnalyser analyser(page.data, page.view);
  auto block = analyser.buildDrawBlock(seed);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->m_strKind, "Draw");
  EXPECT_EQ(block->m_nIndex, 0);  // the text element's id is the smallest
  ASSERT_EQ(block->m_vecElements.size(), 3u);
  EXPECT_EQ(block->m_vecElements[0].get(), seed);
  EXPECT_EQ(block->m_vecElements[1]->m_strKind, "circle");
  EXPECT_TRUE(block->m_vecElements[2]->IsText());
  EXPECT_EQ(block->m_rcBox, (tagHWRect{0, 0, 250, 160}));
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0]->m_nId, 9);
  EXPECT_TRUE(page.data.m_vecTextElements.empty());
  // Alone, the far line makes no block.
  EXPECT_EQ(analyser.buildDrawBlock(others[0].get()), nullptr);
}

TEST(ResultAnalyser, WithoutLongShapesTheBlocksStayAsTheyWere) {
  Page page;
  page.AddText({"a", "b"}, 0);
  page.data.m_vecOtherElements.push_back(Shape(2, "line", {0, 0, 90, 10}, 1));  // longest 50
  page.data.m_vecBlocks.push_back(std::make_unique<tagHWRecgSuperBlockStruct>(7));
  CResultAnalyser(page.data, page.view).analyseRecgResult();
  ASSERT_EQ(page.data.m_vecBlocks.size(), 1u);
  EXPECT_EQ(page.data.m_vecBlocks[0]->m_nIndex, 7);
  EXPECT_EQ(page.view.m_blockRefreshes, 0);
}

TEST(ResultAnalyser, AnArrowShaftThatAlsoStrikesTextIsOwnedByOneBlock) {
  Page page;
  // A bar crossed by the shaft, then the head's two arms and the steep shaft, which
  // reads as a descending line too.
  const int bar = page.AddStroke({{100, 250}, {160, 255}});
  const int left = page.AddStroke(Line(123, 370, 153, 405, 5));
  const int right = page.AddStroke(Line(153, 405, 183, 370, 5));
  const int shaft = page.AddStroke(Line(100, 100, 153, 400, 10));
  auto text = std::make_unique<tagHWRecgElementStruct>(0, "Text", "", tagHWRect{95, 240, 165, 262});
  text->addItem("z", 98, 242, 64, 18, 60, {bar});
  page.data.m_vecTextElements.push_back(std::move(text));
  auto head = Shape(1, "polyline", {120, 365, 186, 408}, 0);
  head->addItem("", 120, 365, 66, 43, 46, {left, right});
  page.data.m_vecOtherElements.push_back(std::move(head));
  auto line = Shape(2, "line", {98, 98, 155, 402}, 0);
  line->addItem("", 98, 98, 57, 304, page.data.m_vecStrokes[static_cast<size_t>(shaft)]->m_fTotalLength, {shaft});
  page.data.m_vecOtherElements.push_back(std::move(line));

  CResultAnalyser(page.data, page.view).analyseRecgResult();
  EXPECT_TRUE(page.data.m_vecTextElements.empty());  // the struck "z"
  // Both the line and the arrow stand; the arrow's block gets only what is left.
  ASSERT_EQ(page.data.m_vecBlocks.size(), 2u);
  std::map<const tagHWRecgElementStruct*, int> owners;
  for (const auto& block : page.data.m_vecBlocks) {
    EXPECT_EQ(block->m_strKind, "Mark");
    for (const auto& e : block->m_vecElements) ++owners[e.get()];
  }
  EXPECT_EQ(owners.size(), 2u);  // the shaft's element and the head's
  for (const auto& [element, count] : owners) EXPECT_EQ(count, 1) << element->m_strKind;
  EXPECT_TRUE(page.data.m_vecOtherElements.empty());
}

}  // namespace
