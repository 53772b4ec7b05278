#include "bench/recgbench.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "bench/benchfiles.h"
#include "bench/jsonutil.h"
#include "bench/tests/recordingbenchview.h"
#include "common/helpers.h"

namespace {

using qz::bench::test::CRecordingBenchView;

// A recorded page: "abc，中" written stroke by stroke (0 to 4) and a line (stroke 5)
// struck through "b" and "c"; the canned answer holds the text and the line shape.
const std::string kFixtures = std::string(QZ_SOURCE_DIR) + "/bench/tests/fixtures/";

class RecgBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::path(::testing::TempDir()) /
            ("bench_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Path(const char* name) const { return (m_dir / name).string(); }

  std::filesystem::path m_dir;
  CRecordingBenchView m_view;
  CRecgBench m_bench{m_view};
};

TEST_F(RecgBenchTest, AStrikeThroughDeletesTheCrossedCharactersAndTheCommaAfterThem) {
  ASSERT_EQ(m_bench.ReadRequestFile(kFixtures + "strike.in"), 6);
  ASSERT_TRUE(m_bench.ReadResultFile(kFixtures + "strike.out"));
  ASSERT_EQ(m_bench.Data().m_vecElements.size(), 2u);
  EXPECT_EQ(m_bench.Data().m_vecElements[0]->m_strLabel, Utf8ToAnsi("abc，中"));

  m_bench.Preprocess();
  EXPECT_EQ(m_bench.OutputText(), Utf8ToAnsi("a中\r\n"));
  ASSERT_EQ(m_bench.Data().m_vecTextElements.size(), 1u);
  EXPECT_EQ(m_bench.Data().m_vecTextElements[0]->m_strLabel, Utf8ToAnsi("a中"));
  // The deleted characters are outlined in the mark colour.
  const std::vector<tagHWRect> deleted{{348, 148, 357, 167}, {298, 98, 312, 162}, {198, 98, 212, 162}};
  EXPECT_EQ(m_view.RectsIn(qz::bench::kMarkRed), deleted);
  // The line stands as a "Mark" block of its shape element.
  ASSERT_EQ(m_bench.Data().m_vecBlocks.size(), 1u);
  const tagHWRecgSuperBlockStruct& block = *m_bench.Data().m_vecBlocks[0];
  EXPECT_EQ(block.m_strKind, "Mark");
  EXPECT_EQ(block.m_nIndex, 1);
  ASSERT_EQ(block.m_vecElements.size(), 1u);
  EXPECT_EQ(block.m_vecElements[0]->m_strKind, "line");
  EXPECT_TRUE(m_bench.Data().m_vecOtherElements.empty());
  EXPECT_EQ(m_view.m_blockRefreshes, 1);
}

TEST_F(RecgBenchTest, ABatchAnswerIsKeptBesideTheRequestAndRead) {
  const std::string request = Path("page.in");
  std::filesystem::copy_file(kFixtures + "strike.in", request);
  ASSERT_EQ(m_bench.ReadRequestFile(request), 6);
  const std::string body = m_bench.BeginRecognize(request);
  EXPECT_EQ(body, AnsiToUtf8(qz::bench::ReadFileToString(kFixtures + "strike.in")));

  const std::string answer = qz::bench::ReadFileToString(kFixtures + "strike.out");
  EXPECT_EQ(m_bench.FinishRecognize(request, {true, answer}), "");
  EXPECT_EQ(qz::bench::ReadFileToString(Path("page.out")), answer);
  EXPECT_EQ(m_bench.Data().m_vecElements.size(), 2u);

  // A failed call says so and writes nothing; an unwritable result file stops the
  // parse and is named in the message.
  EXPECT_EQ(m_bench.FinishRecognize(Path("other.in"), {false, "7"}), "识别失败:7");
  EXPECT_FALSE(std::filesystem::exists(Path("other.out")));
  m_bench.Data().clearElements();
  const std::string message = m_bench.FinishRecognize(Path("missing/page.in"), {true, answer});
  EXPECT_EQ(message.rfind("保存失败:" + Path("missing/page.out"), 0), 0u) << message;
  EXPECT_TRUE(m_bench.Data().m_vecElements.empty());
}

TEST_F(RecgBenchTest, ReRecognitionLeavesTheMarkedStrokesOutAndKeepsThemWhenItFails) {
  ASSERT_EQ(m_bench.ReadRequestFile(kFixtures + "strike.in"), 6);
  ASSERT_TRUE(m_bench.ReadResultFile(kFixtures + "strike.out"));
  m_bench.Preprocess();
  ASSERT_EQ(m_bench.Data().m_vecBlocks.size(), 1u);

  const std::string body = m_bench.BeginPostprocess(false);
  JsonPtr doc(cJSON_Parse(body.c_str()));
  const cJSON* strokes =
      cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(doc.get(), "strokeGroups"), 0), "strokes");
  ASSERT_EQ(cJSON_GetArraySize(strokes), 5);
  for (const cJSON* s = strokes->child; s != nullptr; s = s->next) {
    EXPECT_STRNE(cJSON_GetObjectItem(s, "id")->valuestring, "5");
  }

  EXPECT_EQ(m_bench.FinishPostprocess({false, "28"}), "识别失败:28");
  ASSERT_EQ(m_bench.Data().m_vecBlocks.size(), 1u);
  ASSERT_EQ(m_bench.Data().m_vecBlocks[0]->m_vecElements.size(), 1u);

  // Answered: the page is read again and the line joins the shapes with id -1,
  // where the layout finds it once more.
  EXPECT_EQ(m_bench.FinishPostprocess({true, qz::bench::ReadFileToString(kFixtures + "strike.out")}), "");
  EXPECT_EQ(m_bench.OutputText(), Utf8ToAnsi("a中\r\n"));
  ASSERT_EQ(m_bench.Data().m_vecBlocks.size(), 1u);
  const auto& elements = m_bench.Data().m_vecBlocks[0]->m_vecElements;
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(m_bench.Data().m_vecBlocks[0]->m_strKind, "Mark");
}

TEST_F(RecgBenchTest, SavingWritesWhatReadingGivesBack) {
  ASSERT_EQ(m_bench.ReadRequestFile(kFixtures + "strike.in"), 6);
  const std::string saved = Path("again.in");
  ASSERT_TRUE(m_bench.SaveRequestFile(saved, false));
  CRecordingBenchView view;
  CRecgBench other(view);
  ASSERT_EQ(other.ReadRequestFile(saved), 6);
  ASSERT_TRUE(other.SaveRequestFile(Path("twice.in"), false));
  EXPECT_EQ(qz::bench::ReadFileToString(Path("twice.in")), qz::bench::ReadFileToString(saved));
  for (int i = 0; i < 6; ++i) {
    const auto& a = m_bench.Data().m_vecStrokes[static_cast<size_t>(i)]->m_vecPoints;
    const auto& b = other.Data().m_vecStrokes[static_cast<size_t>(i)]->m_vecPoints;
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k]->m_x, b[k]->m_x);
      EXPECT_EQ(a[k]->m_y, b[k]->m_y);
      EXPECT_EQ(a[k]->m_nPointClass, b[k]->m_nPointClass);
    }
  }
  // An empty file reads as nothing and leaves the strokes.
  ASSERT_TRUE(qz::bench::WriteFileBytes(Path("empty.in"), ""));
  EXPECT_EQ(m_bench.ReadRequestFile(Path("empty.in")), 0);
  EXPECT_EQ(m_bench.Data().StrokeCount(), 6);
}

// One call at a time: while its answer is awaited the controls that would start
// another or change the page it lands on are off and the status says what runs;
// should the page change anyway, the late answer is dropped and what was read
// meanwhile stays.
TEST_F(RecgBenchTest, AnAnswerLandsOnlyOnThePageItWasAskedFor) {
  const std::string page = Path("page.in");
  std::filesystem::copy_file(kFixtures + "strike.in", page);
  const std::string result = qz::bench::ReadFileToString(kFixtures + "strike.out");
  const std::string noElements = "{}";
  const BenchControl controls[] = {BenchControl::kReadRawData, BenchControl::kRecognize, BenchControl::kPreprocess,
                                   BenchControl::kReadResult,  BenchControl::kInit,      BenchControl::kPostprocess};
  struct Case {
    const char* what;
    BenchCall call;
    bool readResultMeanwhile;
    std::string answer;
    size_t elementsAfter;
  } const cases[] = {
      {"recognising, a result file read meanwhile keeps its elements alone", BenchCall::kRecognize, true, result, 2},
      {"recognising, nothing read meanwhile: the answer is taken", BenchCall::kRecognize, false, result, 2},
      {"post-processing, a result file read meanwhile is not wiped", BenchCall::kPostprocess, true, noElements, 2},
      {"post-processing, nothing read meanwhile: the answer is taken", BenchCall::kPostprocess, false, noElements, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingBenchView view;
    CRecgBench bench(view);
    ASSERT_EQ(bench.ReadRequestFile(page), 6);
    ASSERT_TRUE(bench.ReadResultFile(kFixtures + "strike.out"));
    bench.Preprocess();
    std::filesystem::remove(Path("page.out"));
    const std::string body =
        c.call == BenchCall::kRecognize ? bench.BeginRecognize(page) : bench.BeginPostprocess(false);
    ASSERT_FALSE(body.empty());

    EXPECT_EQ(bench.PendingCall(), c.call);
    EXPECT_EQ(bench.StatusText(), c.call == BenchCall::kRecognize ? kRecognizingText : kPostprocessingText);
    for (BenchControl control : controls) EXPECT_FALSE(bench.IsEnabled(control));
    // A second call of either kind is refused and changes nothing.
    const size_t elements = bench.Data().m_vecElements.size();
    EXPECT_EQ(bench.BeginRecognize(page), "");
    EXPECT_EQ(bench.BeginPostprocess(false), "");
    EXPECT_EQ(bench.Data().m_vecElements.size(), elements);
    EXPECT_EQ(bench.PendingCall(), c.call);

    if (c.readResultMeanwhile) {
      ASSERT_TRUE(bench.ReadResultFile(kFixtures + "strike.out"));
      EXPECT_TRUE(bench.AnswerIsStale());
    }
    const std::string message = c.call == BenchCall::kRecognize ? bench.FinishRecognize(page, {true, c.answer})
                                                                : bench.FinishPostprocess({true, c.answer});
    EXPECT_EQ(message, "");
    EXPECT_EQ(bench.Data().m_vecElements.size(), c.elementsAfter);
    EXPECT_EQ(bench.PendingCall(), BenchCall::kNone);
    EXPECT_EQ(bench.StatusText(), "");
    for (BenchControl control : controls) EXPECT_TRUE(bench.IsEnabled(control));
    // A recognition answer is the request file's: it is kept even when dropped.
    if (c.call == BenchCall::kRecognize) {
      EXPECT_EQ(qz::bench::ReadFileToString(Path("page.out")), c.answer);
    }
  }
}

}  // namespace
