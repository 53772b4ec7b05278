#include "bench/recgrequest.h"

#include <cJSON.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "bench/benchfiles.h"
#include "bench/jsonutil.h"
#include "bench/tests/strokefixtures.h"

namespace {

using namespace qz::bench::test;

const std::string kHead =
    R"({"xDPI":96,"yDPI":96,"width":2481,"height":3508,"contentType":"Raw Content",)"
    R"("configuration":{"lang":"zh_CN","raw-content":{"recognition":{"text":true,"shape":true}},)"
    R"("export":{"jiix":{"strokes":true,"text":{"chars":true,"words":true}}}},"strokeGroups":[{"strokes":[)";
const std::string kTail = "]}]}";

// A dot, then a small right angle whose last point lies within 12 of the corner.
HWStrokeList DotAndCorner() {
  HWStrokeList strokes;
  strokes.push_back(MakeAnalysedStroke(0, {{5, 5}}));
  strokes.push_back(MakeAnalysedStroke(1, {{0, 0}, {25, 0}, {50, 0}, {50, 10}}));
  return strokes;
}

TEST(RecgRequest, SavedStrokesGiveTheseBytes) {
  const HWStrokeList none;
  const HWStrokeList strokes = DotAndCorner();
  const std::string dot = R"({"x":[5],"y":[5],"t":[0],"p":[0],"e":[1],"id":"0"})";
  // The corner goes twice; stroke 1's first pressure is 1 / 1000000 in single precision.
  const std::string corner =
      R"({"x":[0,25,50,50,50],"y":[0,0,0,0,10],"t":[0,10,20,20,30],"p":[9.99999997475243e-07,1,1,1,1],"e":[1,6,5,5,7],"id":"1"})";
  const std::string cornerRaw =
      R"({"x":[0,25,50,50,50],"y":[0,0,0,0,10],"t":[0,10,20,20,30],"p":[9.99999997475243e-07,1,1,1,1],"id":"1"})";
  const std::string cornerFirst =
      R"({"x":[0,25,50,50,50],"y":[0,0,0,0,10],"t":[0,10,20,20,30],"p":[0,1,1,1,1],"e":[1,6,5,5,7],"id":"1"})";
  const struct {
    const char* sentence;
    const HWStrokeList& strokes;
    std::set<int> ids;
    bool onlyInSet, raw, byOutput;
    std::string body;
  } rows[] = {
      {"no strokes", none, {}, false, false, false, ""},
      {"key points with their classes", strokes, {}, false, false, false, dot + "," + corner},
      {"raw points without classes", strokes, {}, false, true, false, R"({"x":[5],"y":[5],"t":[0],"p":[0],"id":"0"},)" + cornerRaw},
      {"strokes in the set left out", strokes, {0}, false, false, false, corner},
      {"only the strokes in the set", strokes, {1}, true, false, false, corner},
      {"numbered by output: the first written is 0", strokes, {0}, false, false, true, cornerFirst},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(buildRecgRequestJson(r.strokes, r.ids, r.onlyInSet, r.raw, r.byOutput), kHead + r.body + kTail)
        << r.sentence;
  }
}

TEST(RecgRequest, FirstPressureCarriesTheStrokeIndexBack) {
  HWStrokeList strokes;
  for (int i = 0; i < 4; ++i) strokes.push_back(MakeAnalysedStroke(i, {{i * 10, 0}, {i * 10 + 40, 0}}));
  const std::string text = buildRecgRequestJson(strokes, {}, false, false, false);
  JsonPtr doc(cJSON_Parse(text.c_str()));
  const cJSON* list = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(doc.get(), "strokeGroups"), 0), "strokes");
  const double p = cJSON_GetArrayItem(cJSON_GetObjectItem(cJSON_GetArrayItem(list, 3), "p"), 0)->valuedouble;
  EXPECT_EQ(static_cast<float>(p), 3.0f / 1000000.0f);
  EXPECT_EQ(std::floor(1000000.0 * p + 0.5), 3.0);
}

class RequestFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::path(::testing::TempDir()) /
            ("bench_in_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  std::filesystem::path m_dir;
};

TEST_F(RequestFile, ReadsBackWhatWasSaved) {
  const HWStrokeList saved = DotAndCorner();
  const std::string path = Path("test.in");
  ASSERT_TRUE(qz::bench::SaveRequestFile(path, buildRecgRequestJson(saved, {}, false, false, false)));
  HWStrokeList read;
  EXPECT_EQ(parseRecgRequestFile(qz::bench::ReadRequestText(path), read), 2);
  ASSERT_EQ(read.size(), 2u);
  const tagHWStrokeStruct& corner = *read[1];
  EXPECT_EQ(corner.m_nIndex, 1);
  // Written with the corner twice, read as the four key points it was, classes kept.
  ASSERT_EQ(corner.m_vecPoints.size(), 4u);
  ASSERT_EQ(corner.m_vecKeyPoints.size(), 4u);
  const int classes[] = {1, 6, 5, 7};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(corner.m_vecKeyPoints[i]->m_nPointClass, classes[i]) << i;
    EXPECT_EQ(corner.m_vecPoints[i]->m_nTime, saved[1]->m_vecKeyPoints[i]->m_nTime) << i;
  }
  EXPECT_EQ(corner.m_vecNodes.size(), 3u);
  EXPECT_EQ(corner.m_nLastNode, 1);
}

TEST_F(RequestFile, RawPointsComeBackWithoutClassesAndAreAnalysedAnew) {
  HWStrokeList saved;
  saved.push_back(MakeAnalysedStroke(0, RightAngle()));
  const std::string path = Path("raw.in");
  ASSERT_TRUE(qz::bench::SaveRequestFile(path, buildRecgRequestJson(saved, {}, false, true, false)));
  EXPECT_EQ(qz::bench::ReadFileToString(path).find("\"e\""), std::string::npos);
  HWStrokeList read;
  ASSERT_EQ(parseRecgRequestFile(qz::bench::ReadRequestText(path), read), 1);
  // The corner's second copy is one more raw point, which the key-point pass merges.
  EXPECT_EQ(read[0]->m_vecPoints.size(), saved[0]->m_vecPoints.size() + 1);
  ASSERT_EQ(read[0]->m_vecKeyPoints.size(), saved[0]->m_vecKeyPoints.size());
  for (size_t i = 0; i < read[0]->m_vecKeyPoints.size(); ++i) {
    EXPECT_EQ(read[0]->m_vecKeyPoints[i]->m_nPointClass, saved[0]->m_vecKeyPoints[i]->m_nPointClass) << i;
  }
  ASSERT_EQ(read[0]->m_vecJoints.size(), 1u);
  EXPECT_EQ(read[0]->m_vecJoints[0]->m_nIndex, 3);
}

TEST(RecgRequestReader, HostileFilesAddOnlyTheirSoundStrokes) {
  const std::string good = R"({"x":[0,30],"y":[0,0],"t":[0,10],"e":[1,7]})";
  auto doc = [](const std::string& strokes) { return R"({"strokeGroups":[{"strokes":[)" + strokes + "]}]}"; };
  const struct {
    const char* sentence;
    std::string text;
    int added;
    bool traced = false;
  } rows[] = {
      {"not JSON", "{\"strokeGroups\":[{", 0, true},
      {"empty", "", 0, true},
      {"no stroke groups", R"({"strokes":[]})", 0},
      {"stroke groups not an array", R"({"strokeGroups":{"strokes":[]}})", 0},
      {"strokes not the group's first member", R"({"strokeGroups":[{"id":1,"strokes":[)" + good + "]}]}", 0},
      {"a sound stroke", doc(good), 1},
      {"no y", doc(R"({"x":[0,30],"t":[0,10]})") , 0},
      {"x not an array", doc(R"({"x":5,"y":[0]})"), 0},
      {"y shorter than x", doc(R"({"x":[0,30],"y":[0]})"), 0},
      {"t longer than x", doc(R"({"x":[0,30],"y":[0,0],"t":[0,10,20]})"), 0},
      {"e shorter than x", doc(R"({"x":[0,30,60],"y":[0,0,0],"e":[1,7]})"), 0},
      {"a corner as the last point has no duplicate to skip", doc(R"({"x":[0,30],"y":[0,0],"e":[1,5]})"), 1},
      {"values beyond int and of other types", doc(R"({"x":[1e300,-1e300,"a",null],"y":[0,0,0,0]})"), 1},
      {"bad strokes between good ones", doc(good + R"(,{"x":[1],"y":[]},)" + good), 2},
  };
  for (const auto& r : rows) {
    HWStrokeList strokes;
    std::string traced;
    EXPECT_EQ(parseRecgRequestFile(r.text, strokes, [&](std::string_view t) { traced += t; }), r.added) << r.sentence;
    EXPECT_EQ(static_cast<int>(strokes.size()), r.added) << r.sentence;
    for (size_t i = 0; i < strokes.size(); ++i) EXPECT_EQ(strokes[i]->m_nIndex, static_cast<int>(i));
    EXPECT_EQ(traced.rfind("Error before: [", 0) == 0, r.traced) << r.sentence << ": " << traced;
  }
}

}  // namespace
