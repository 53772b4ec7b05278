#include "bench/recgbench.h"

#include <set>

#include "bench/benchfiles.h"
#include "bench/jiixreader.h"
#include "bench/markdetector.h"
#include "bench/recgrequest.h"
#include "bench/resultanalyser.h"
#include "bench/strokeanalysis.h"
#include "common/helpers.h"

std::string RecognizeFailedText(const std::string& error) { return "识别失败:" + error; }

bool CRecgBench::SaveRequestFile(const std::string& path, bool rawTrajectory, std::string* failure) {
  for (const auto& s : m_data.m_vecStrokes) calStrokeKeyPoints(s.get());
  std::string reason;
  if (qz::bench::SaveRequestFile(path, buildRecgRequestJson(m_data.m_vecStrokes, {}, false, rawTrajectory, false),
                                 &reason)) {
    return true;
  }
  if (failure != nullptr) *failure = qz::bench::SaveFailedText(path, reason);
  return false;
}

bool CRecgBench::IsEnabled(BenchControl) const {
  // Every listed control either starts a call or replaces what an answer reads.
  return m_pending == BenchCall::kNone;
}

std::string CRecgBench::StatusText() const {
  switch (m_pending) {
    case BenchCall::kRecognize: return kRecognizingText;
    case BenchCall::kPostprocess: return kPostprocessingText;
    case BenchCall::kNone: break;
  }
  return {};
}

void CRecgBench::PageChanged() {
  if (m_pending != BenchCall::kNone) m_bPageChanged = true;
}

bool CRecgBench::EndCall() {
  const bool drop = AnswerIsStale();
  m_pending = BenchCall::kNone;
  m_bPageChanged = false;
  return drop;
}

void CRecgBench::Clear() {
  PageChanged();
  m_data.clearStrokes();
  m_data.clearElements();
  m_data.clearSortedElements();
  m_data.clearBlocks();
}

int CRecgBench::ReadRequestFile(const std::string& path) {
  const std::string text = qz::bench::ReadRequestText(path);
  if (text.empty()) return 0;
  PageChanged();
  m_data.clearStrokes();
  return parseRecgRequestFile(text, m_data.m_vecStrokes, [this](std::string_view t) { m_view.Trace(t); });
}

bool CRecgBench::ReadResultFile(const std::string& path) {
  const std::string text = qz::bench::ReadResultText(path);
  PageChanged();
  m_data.clearElements();
  m_data.clearSortedElements();
  m_data.clearBlocks();
  m_data.clearResultStrokes();
  return CJiixReader(m_data).parseRecgResultData(text);
}

std::string CRecgBench::BeginRecognize(const std::string& requestPath) {
  if (m_pending != BenchCall::kNone) return {};
  m_data.clearElements();
  m_data.clearSortedElements();
  m_data.clearBlocks();
  std::string body = qz::bench::ReadRequestBody(requestPath);
  if (!body.empty()) {
    m_pending = BenchCall::kRecognize;
    m_bPageChanged = false;
  }
  return body;
}

std::string CRecgBench::FinishRecognize(const std::string& requestPath, const tagBatchOutcome& outcome) {
  const bool drop = EndCall();
  if (!outcome.m_bOk) return RecognizeFailedText(outcome.m_strAnswer);
  // The answer is the request file's, whatever the page shows now: it is kept.
  std::string reason;
  if (!qz::bench::SaveResultFile(requestPath, outcome.m_strAnswer, &reason)) {
    return qz::bench::SaveFailedText(qz::bench::ResultPathFor(requestPath), reason);
  }
  if (drop) return {};
  CJiixReader(m_data).parseRecgResultData(AnsiToUtf8(outcome.m_strAnswer));
  return {};
}

void CRecgBench::Preprocess() {
  PageChanged();
  m_data.clearSortedElements();
  m_data.clearBlocks();
  m_data.sortElementsByType();
  CResultAnalyser(m_data, m_view).analyseRecgResult();
}

std::string CRecgBench::BeginPostprocess(bool rawTrajectory) {
  if (m_pending != BenchCall::kNone) return {};
  // Shape items that lie on recognised text are the text's own ink.
  CMarkDetector detector(m_data);
  auto& elements = m_data.m_vecElements;
  for (int i = static_cast<int>(elements.size()) - 1; i >= 0; --i) {
    tagHWRecgElementStruct& e = *elements[static_cast<size_t>(i)];
    if (e.IsText()) continue;
    for (int j = static_cast<int>(e.m_vecItems.size()) - 1; j >= 0; --j) {
      const tagHWRecgItemStruct* text = detector.findTextItemInRect(*e.m_vecItems[static_cast<size_t>(j)]);
      if (text != nullptr) e.m_vecItems.erase(e.m_vecItems.begin() + j);
    }
    if (e.m_vecItems.empty()) elements.erase(elements.begin() + i);
  }
  std::set<int> marked;
  for (const auto& block : m_data.m_vecBlocks) {
    if (block->m_strKind != "Mark") continue;
    for (const auto& e : block->m_vecElements) {
      for (const auto& item : e->m_vecItems) marked.insert(item->m_vecStrokeIds.begin(), item->m_vecStrokeIds.end());
    }
  }
  m_pending = BenchCall::kPostprocess;
  m_bPageChanged = false;
  return buildRecgRequestJson(m_data.m_vecStrokes, marked, false, rawTrajectory, false);
}

std::string CRecgBench::FinishPostprocess(const tagBatchOutcome& outcome) {
  const bool drop = EndCall();
  if (!outcome.m_bOk) return RecognizeFailedText(outcome.m_strAnswer);
  if (drop) return {};
  HWElementList marked;
  for (const auto& block : m_data.m_vecBlocks) {
    if (block->m_strKind != "Mark") continue;
    for (auto& e : block->m_vecElements) marked.push_back(std::move(e));
    block->m_vecElements.clear();
  }
  m_data.clearElements();
  CJiixReader(m_data).parseRecgResultData(AnsiToUtf8(outcome.m_strAnswer));
  m_data.clearSortedElements();
  m_data.clearBlocks();
  m_data.sortElementsByType();
  for (auto& e : marked) {
    e->m_nId = -1;
    m_data.m_vecOtherElements.push_back(std::move(e));
  }
  CResultAnalyser(m_data, m_view).analyseRecgResult();
  return {};
}
