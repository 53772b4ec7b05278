#include "common/tminfomanager.h"

#include <utility>

#include "common/helpers.h"
#include "common/msgidmaker.h"
#include "common/questionkinds.h"
#include "common/qztmmsg.h"

CTMInfoManager* g_pTMInfoManager = nullptr;

CTMInfoManager::CTMInfoManager() : CTMInfoManager(NewOwnerId()) {}

CTMInfoManager::CTMInfoManager(std::string managerId) : m_strManagerId(std::move(managerId)) {
  g_pTMInfoManager = this;
}

CTMInfoManager::~CTMInfoManager() {
  if (g_pTMInfoManager == this) g_pTMInfoManager = nullptr;
}

std::string CTMInfoManager::NextQuestionId() {
  ++m_nCounter;
  return m_strManagerId + ":" + std::to_string(m_nCounter);
}

std::string CTMInfoManager::AnswerLetter(int code) {
  static const char* const kLetters[] = {"", "A", "B", "C", "D", "E", "F", "T", "F"};
  return code >= 1 && code <= 8 ? kLetters[code] : "";
}

void CTMInfoManager::InitOptionLists() {
  m_vecLetters3 = {"A", "B", "C"};
  m_vecLetters4 = {"A", "B", "C", "D"};
  m_vecLetters5 = {"A", "B", "C", "D", "E"};
  m_vecLetters6 = {"A", "B", "C", "D", "E", "F"};
}

void CTMInfoManager::ClearOptionLists() {
  m_vecLetters3.clear();
  m_vecLetters4.clear();
  m_vecLetters5.clear();
  m_vecLetters6.clear();
}

const std::vector<std::string>& CTMInfoManager::OptionLetters(int count) const {
  static const std::vector<std::string> kNone;
  switch (count) {
    case 3: return m_vecLetters3;
    case 4: return m_vecLetters4;
    case 5: return m_vecLetters5;
    case 6: return m_vecLetters6;
    default: return kNone;
  }
}

template <class T>
std::unique_ptr<T> CTMInfoManager::NewInfo() {
  auto info = std::make_unique<T>(NextQuestionId());
  info->m_nStartTime = info->m_nUpdateTime = TickMillis();
  return info;
}

std::unique_ptr<CTMYesNoInfo> CTMInfoManager::CreateYesNoInfo(std::int32_t answer) {
  if (answer < 0 || answer > 2) return nullptr;
  auto info = NewInfo<CTMYesNoInfo>();
  info->m_nAnswer = answer;
  return info;
}

std::unique_ptr<CTMRadioInfo> CTMInfoManager::CreateRadioInfo(const std::vector<std::string>& options,
                                                              std::int32_t answer) {
  // A negative index passes: a question without a right answer.
  if (options.empty() || answer >= static_cast<std::int32_t>(options.size())) return nullptr;
  auto info = NewInfo<CTMRadioInfo>();
  info->m_vecOptions = options;
  info->m_nAnswer = answer;
  return info;
}

std::unique_ptr<CTMCheckInfo> CTMInfoManager::CreateCheckInfo(const std::vector<std::string>& options,
                                                              const std::vector<std::int32_t>& answers) {
  if (options.empty()) return nullptr;
  auto info = NewInfo<CTMCheckInfo>();
  info->m_vecOptions = options;
  info->m_vecAnswers = answers;
  return info;
}

std::unique_ptr<CTMInputInfo> CTMInfoManager::CreateInputInfo(std::int32_t blankCount,
                                                              const std::vector<std::string>& answers) {
  if (blankCount < 1) return nullptr;
  auto info = NewInfo<CTMInputInfo>();
  info->m_nBlankCount = blankCount;
  info->m_vecAnswers = answers;
  return info;
}

namespace {
template <class T>
void FillTexts(T& info, std::int32_t value, const std::string& second, const std::string& first) {
  info.m_nValue = value;
  info.m_strSecond = second;
  info.m_strFirst = first;
}
}  // namespace

std::unique_ptr<CTMWriteInfo> CTMInfoManager::CreateWriteInfo(std::int32_t value, const std::string& second,
                                                              const std::string& first) {
  auto info = NewInfo<CTMWriteInfo>();
  FillTexts(*info, value, second, first);
  return info;
}

std::unique_ptr<CTMListenInfo> CTMInfoManager::CreateListenInfo(const std::string& text, std::int32_t count,
                                                                const std::vector<std::string>& answers) {
  if (count < 1) return nullptr;
  auto info = NewInfo<CTMListenInfo>();
  info->m_strText = text;
  info->m_nCount = count;
  info->m_vecAnswers = answers;
  return info;
}

std::unique_ptr<CTMMemoryInfo> CTMInfoManager::CreateMemoryInfo(std::int32_t value, const std::string& second,
                                                                const std::string& first) {
  auto info = NewInfo<CTMMemoryInfo>();
  FillTexts(*info, value, second, first);
  return info;
}

std::unique_ptr<CTMCompInfo> CTMInfoManager::CreateCompInfo(std::int32_t value, const std::string& second,
                                                            const std::string& first) {
  auto info = NewInfo<CTMCompInfo>();
  FillTexts(*info, value, second, first);
  return info;
}

std::unique_ptr<CTMPaperInfo> CTMInfoManager::CreatePaperInfo(const std::string& title,
                                                              const std::vector<const CTMBasicInfo*>& questions) {
  auto info = NewInfo<CTMPaperInfo>();
  info->m_strTitle = title;
  for (const CTMBasicInfo* q : questions) {
    if (q != nullptr) info->m_vecQuestionIds.push_back(q->m_strId);
  }
  return info;
}

std::unique_ptr<CTMBasicInfo> CTMInfoManager::CreateInfoFromMsg(const CQZTMMsg& msg) {
  const QuestionKind* kind = FindQuestionKind(msg.m_nKind);
  std::unique_ptr<CTMBasicInfo> info = kind != nullptr ? kind->create(*this, msg) : nullptr;
  if (info) {
    info->m_strText1 = msg.m_strText1;
    info->m_strText2 = msg.m_strText2;
    info->m_strText3 = msg.m_strText3;
    info->m_strText4 = msg.m_strText4;
    info->m_strText5 = msg.m_strText5;
    info->m_strText6 = msg.m_strText6;
  }
  return info;
}

std::unique_ptr<CQZTMMsg> TMInfoToMsg(const CTMBasicInfo& info, std::string msgId) {
  const QuestionKind* kind = FindQuestionKind(info.m_nKind);
  std::unique_ptr<CQZTMMsg> m = kind != nullptr ? kind->toMsg(info, std::move(msgId)) : nullptr;
  if (!m) return nullptr;
  m->m_nAction = 4;
  m->m_strQuestionId = info.m_strId;
  m->m_nNumber = info.m_nNumber;
  m->m_nStatus = info.m_nStatus;
  m->m_nStartTime = info.m_nStartTime;
  m->m_nUpdateTime = info.m_nUpdateTime;
  m->m_strText1 = info.m_strText1;
  m->m_strText2 = info.m_strText2;
  m->m_strText3 = info.m_strText3;
  m->m_strText4 = info.m_strText4;
  m->m_strText5 = info.m_strText5;
  m->m_strText6 = info.m_strText6;
  return m;
}
