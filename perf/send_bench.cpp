// Costs on the queued road to the boards: building a text frame, and pushing
// and popping the send ring.
#include <benchmark/benchmark.h>

#include <string>

#include "app/sendring.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/tmbasicinfo.h"

namespace {

void BM_BuildTextFrame(benchmark::State& state) {
  CJWPushMsg msg;
  msg.m_nPosition = 2;
  msg.m_strText = Utf8ToAnsi("第2/5题\n\n  A  B  C  D  ");
  msg.m_vecColors = {{8, 1, 0x8410}, {14, 1, 0x8410}};
  for (auto _ : state) benchmark::DoNotOptimize(textframe::BuildTextFrame(msg));
}
BENCHMARK(BM_BuildTextFrame);

void BM_QuestionResultFrames(benchmark::State& state) {
  CTMCheckInfo q("q");
  q.m_vecOptions = {"A", "B", "C", "D"};
  q.m_vecAnswers = {1, 0, 1, 0};
  q.m_nIndexInCard = 1;
  for (auto _ : state) {
    std::string right, body, header;
    int result = -1;
    textframe::JudgeQuestionResult(&q, "A;C", right, result, 5, true, body, header);
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_QuestionResultFrames);

void BM_RingPushPop(benchmark::State& state) {
  CSendRing ring;
  const std::string frame = "FEFE5700030000000080";
  for (auto _ : state) {
    ring.Push(1, 16, frame);
    benchmark::DoNotOptimize(ring.Pop());
  }
}
BENCHMARK(BM_RingPushPop);

}  // namespace

BENCHMARK_MAIN();
