#include "bench/jiixreader.h"

#include <string>

#include <gtest/gtest.h>

#include "bench/benchdata.h"
#include "bench/jsonutil.h"
#include "bench/tests/strokefixtures.h"
#include "common/helpers.h"

namespace {

using namespace qz::bench::test;

// Four strokes of growing length: ids 0 to 3 name them.
void AddStrokes(CBenchData& data) {
  for (int i = 0; i < 4; ++i) data.m_vecStrokes.push_back(MakeAnalysedStroke(i, Line(0, 0, 100 + 100 * i, 0, 10)));
}

TEST(JiixReader, BoxesInMillimetresBecomePagePixels) {
  const struct {
    const char* box;
    int x, y, w, h;
    bool ok;
  } rows[] = {
      {R"({"x":10,"y":5,"width":10,"height":5})", 37, 18, 37, 18, true},
      {R"({"x":1,"y":1,"width":0.2,"height":5})", 3, 3, 0, 18, false},
      {R"({"width":10})", 0, 0, 37, 0, false},
      {R"({"x":-1e300,"y":"a","width":1e300,"height":1e300})", -3779527, 0, 3779527, 3779527, true},
      {R"([1,2,3])", 0, 0, 0, 0, false},
  };
  for (const auto& r : rows) {
    JsonPtr box(cJSON_Parse(r.box));
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(CJiixReader::parseBoundingBox(box.get(), x, y, w, h), r.ok) << r.box;
    EXPECT_EQ(x, r.x) << r.box;
    EXPECT_EQ(y, r.y) << r.box;
    EXPECT_EQ(w, r.w) << r.box;
    EXPECT_EQ(h, r.h) << r.box;
  }
}

// A text block of two chars ("中" from strokes 1 and 9, "a" from stroke 2) in one
// word, a line shape of stroke 3, and an arc whose ink came back without stroke ids.
const char* const kRawAnswer = R"({"type":"Raw Content","bounding-box":{"x":0,"y":0,"width":100,"height":100},
 "elements":[
  {"id":"t1","type":"Text","label":"中a","bounding-box":{"x":10,"y":10,"width":20,"height":10},
   "chars":[
    {"label":"中","bounding-box":{"x":10,"y":10,"width":10,"height":10},
     "items":[{"timestamp":"x","X":[10,11],"Y":[10,11],"F":[1e-06,1]},{"X":[1],"Y":[1],"F":[9e-06]}]},
    {"label":"a","bounding-box":{"x":20,"y":10,"width":10,"height":10},
     "items":[{"X":[20],"Y":[10],"T":[0],"F":[2e-06]},{"X":[20],"Y":[10],"F":[-5e-06]}]}],
   "words":[{"label":"中a","bounding-box":{"x":10,"y":10,"width":20,"height":10},"first-char":0,"last-char":1}]},
  {"id":"s1","type":"Raw Content","kind":"line","bounding-box":{"x":0,"y":30,"width":50,"height":1},
   "items":[{"X":[0,50],"Y":[30,30],"F":[3e-06,1]}]},
  {"id":"s2","type":"Raw Content","kind":"arc","bounding-box":{"x":40,"y":20,"width":30,"height":30},
   "items":[{"X":[40,50,60],"Y":[20,30,40],"F":[1,1,1]},{"X":[1,2],"Y":[1]}]}
 ]})";

TEST(JiixReader, RawContentGivesElementsItemsWordsAndResultStrokes) {
  CBenchData data;
  AddStrokes(data);
  CJiixReader reader(data);
  ASSERT_TRUE(reader.parseRecgResultData(kRawAnswer));

  ASSERT_EQ(data.m_vecElements.size(), 2u);
  const tagHWRecgElementStruct& text = *data.m_vecElements[0];
  EXPECT_EQ(text.m_nId, 0);
  EXPECT_EQ(text.m_strType, "Text");
  EXPECT_EQ(text.m_strLabel, Utf8ToAnsi("中a"));
  EXPECT_EQ(text.m_rcBox, (tagHWRect{37, 37, 37 + 75, 37 + 37}));
  ASSERT_EQ(text.m_vecItems.size(), 2u);
  EXPECT_EQ(text.m_vecItems[0]->m_strLabel, Utf8ToAnsi("中"));
  // Stroke 9 does not exist and -5 never can: both are dropped.
  EXPECT_EQ(text.m_vecItems[0]->m_vecStrokeIds, std::vector<int>{1});
  EXPECT_EQ(text.m_vecItems[1]->m_vecStrokeIds, std::vector<int>{2});
  EXPECT_FLOAT_EQ(text.m_vecItems[0]->m_fLongestLength, data.m_vecStrokes[1]->m_fTotalLength);
  EXPECT_FLOAT_EQ(text.m_fLongestLength, data.m_vecStrokes[2]->m_fTotalLength);
  EXPECT_EQ(text.m_vecItems[1]->m_rcBox, (tagHWRect{75, 37, 75 + 37, 37 + 37}));
  ASSERT_EQ(text.m_vecWords.size(), 1u);
  EXPECT_EQ(text.m_vecWords[0]->m_nStrokeCount, 2);
  EXPECT_EQ(text.m_vecWords[0]->m_nLastItem, 1);

  const tagHWRecgElementStruct& line = *data.m_vecElements[1];
  EXPECT_EQ(line.m_nId, 1);
  EXPECT_EQ(line.m_strKind, "line");
  ASSERT_EQ(line.m_vecItems.size(), 1u);
  EXPECT_EQ(line.m_vecItems[0]->m_vecStrokeIds, std::vector<int>{3});
  // The arc's ink had no stroke ids: its box widens the line before it.
  EXPECT_EQ(line.m_rcBox, (tagHWRect{0, 75, 151 + 113, 75 + 113}));
  EXPECT_EQ(line.m_vecItems[0]->m_rcBox, line.m_rcBox);
  // The arc's first item is ink; its second, with an X and a Y of different lengths, is nothing.
  ASSERT_EQ(data.m_vecResultStrokes.size(), 1u);
  ASSERT_EQ(data.m_vecResultStrokes[0]->m_vecPoints.size(), 3u);
  EXPECT_EQ(data.m_vecResultStrokes[0]->m_vecPoints[2]->m_x, 226);
  EXPECT_EQ(data.m_vecResultStrokes[0]->m_vecPoints[2]->m_y, 151);
}

TEST(JiixReader, ATextDocumentIsOneElement) {
  CBenchData data;
  AddStrokes(data);
  CJiixReader reader(data);
  ASSERT_TRUE(reader.parseRecgResultData(
      R"({"type":"Text","id":7,"label":"，b","bounding-box":{"x":0,"y":0,"width":10,"height":10},
          "chars":[{"label":"，","bounding-box":{"x":0,"y":0,"width":2,"height":10},"items":[{"X":[0],"Y":[0],"F":[0]}]},
                   {"label":"b","bounding-box":{"x":3,"y":0,"width":7,"height":10},"items":[{"X":[0],"Y":[0],"F":[4e-06]}]}],
          "words":[{"label":"，b","first-char":0,"last-char":1}]})"));
  ASSERT_EQ(data.m_vecElements.size(), 1u);
  const tagHWRecgElementStruct& e = *data.m_vecElements[0];
  EXPECT_EQ(e.m_nId, 7);
  // Labels are GBK like every other label, so the punctuation set knows them.
  EXPECT_EQ(e.m_strLabel, Utf8ToAnsi("，b"));
  ASSERT_EQ(e.m_vecItems.size(), 2u);
  EXPECT_TRUE(data.m_setPunctuation.contains(e.m_vecItems[0]->m_strLabel));
  EXPECT_EQ(e.m_vecItems[0]->m_vecStrokeIds, std::vector<int>{0});
  EXPECT_TRUE(e.m_vecItems[1]->m_vecStrokeIds.empty());  // stroke 4 does not exist
  EXPECT_TRUE(e.m_vecWords.empty());
}

TEST(JiixReader, HostileAnswersAreReadSafely) {
  const struct {
    const char* sentence;
    std::string text;
    bool parsed;
    size_t elements;
  } rows[] = {
      {"not JSON", R"({"type":"Raw Content","elements":[)", false, 0},
      {"empty", "", false, 0},
      {"no elements", R"({"type":"Raw Content"})", true, 0},
      {"elements not an array", R"({"elements":{"id":1}})", true, 0},
      {"elements of other types", R"({"elements":[1,"a",null,[]]})", true, 0},
      {"a text without chars or words", R"({"elements":[{"type":"Text","label":5}]})", true, 1},
      {"chars of other types", R"({"elements":[{"type":"Text","chars":[1,{"items":7},{"items":[1,{"X":1,"Y":[]}]}]}]})",
       true, 1},
      {"huge and negative stroke pressures",
       R"({"elements":[{"type":"Text","chars":[{"items":[{"X":[0],"Y":[0],"F":[-1e300]},{"X":[0],"Y":[0],"F":[0.999999]}]}]}]})",
       true, 1},
      {"an ink-only shape first", R"({"elements":[{"type":"x","items":[{"X":[1e300],"Y":[-1e300]}]}]})", true, 1},
      {"words pointing anywhere",
       R"({"elements":[{"type":"Text","words":[{"first-char":-5,"last-char":2147483647},{"first-char":1e300}]}]})", true,
       1},
  };
  for (const auto& r : rows) {
    CBenchData data;
    AddStrokes(data);
    CJiixReader reader(data);
    EXPECT_EQ(reader.parseRecgResultData(r.text), r.parsed) << r.sentence;
    EXPECT_EQ(data.m_vecElements.size(), r.elements) << r.sentence;
    for (const auto& e : data.m_vecElements) {
      for (const auto& item : e->m_vecItems) {
        for (int id : item->m_vecStrokeIds) EXPECT_NE(data.Stroke(id), nullptr) << r.sentence;
      }
    }
  }
}

}  // namespace
