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

int CRecgBench::ReadRequestFile(const std::string& path) {
  const std::string text = qz::bench::ReadRequestText(path);
  if (text.empty()) return 0;
  m_data.clearStrokes();
  return parseRecgRequestFile(text, m_data.m_vecStrokes, [this](std::string_view t) { m_view.Trace(t); });
}

bool CRecgBench::ReadResultFile(const std::string& path) {
  const std::string text = qz::bench::ReadResultText(path);
  m_data.clearElements();
  m_data.clearSortedElements();
  m_data.clearBlocks();
  m_data.clearResultStrokes();
  return CJiixReader(m_data).parseRecgResultData(text);
}

std::string CRecgBench::BeginRecognize(const std::string& requestPath) {
  m_data.clearElements();
  m_data.clearSortedElements();
  m_data.clearBlocks();
  return qz::bench::ReadRequestBody(requestPath);
}

std::string CRecgBench::FinishRecognize(const std::string& requestPath, const tagBatchOutcome& outcome) {
  if (!outcome.m_bOk) return RecognizeFailedText(outcome.m_strAnswer);
  std::string reason;
  if (!qz::bench::SaveResultFile(requestPath, outcome.m_strAnswer, &reason)) {
    return qz::bench::SaveFailedText(qz::bench::ResultPathFor(requestPath), reason);
  }
  CJiixReader(m_data).parseRecgResultData(AnsiToUtf8(outcome.m_strAnswer));
  return {};
}

void CRecgBench::Preprocess() {
  m_data.clearSortedElements();
  m_data.clearBlocks();
  m_data.sortElementsByType();
  CResultAnalyser(m_data, m_view).analyseRecgResult();
}

std::string CRecgBench::BeginPostprocess(bool rawTrajectory) {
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
  return buildRecgRequestJson(m_data.m_vecStrokes, marked, false, rawTrajectory, false);
}

std::string CRecgBench::FinishPostprocess(const tagBatchOutcome& outcome) {
  if (!outcome.m_bOk) return RecognizeFailedText(outcome.m_strAnswer);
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
