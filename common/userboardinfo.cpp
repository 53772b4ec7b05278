// The hub-side operations of the member record (common/jwmsg.h).
#include "common/jwmsg.h"

tagUserBoardInfo tagUserBoardInfo::WireCopy() const {
  tagUserBoardInfo copy(m_strMeetingId, m_strUserId, m_strBoardKey);
  copy.m_dwValue = m_dwValue;
  copy.m_strLinkText = m_strLinkText;
  copy.m_byBoardMode = m_byBoardMode;
  copy.m_byBoardState = m_byBoardState;
  copy.m_nPointCount = m_nPointCount;
  copy.m_ullTimeBase = m_ullTimeBase;
  copy.m_nameItem = m_nameItem;
  return copy;
}

void tagUserBoardInfo::BeginQuestion(const std::string& questionId, int sequence, int pointCount) {
  m_strCurQuestionId = questionId;
  m_nCurQuestionSeq = sequence;
  m_nStartPointCount = m_nQuestionPointCount = pointCount;
  ResetLastAnswer(questionId, sequence);
  m_strBrowseQuestionId.clear();
}

void tagUserBoardInfo::ResetLastAnswer(const std::string& questionId, int sequence) {
  m_strLastQuestionId = questionId;
  m_nLastQuestionSeq = sequence;
  m_strLastRightAnswer.clear();
  m_strLastAnswer.clear();
  m_nLastResult = -1;
  m_nLastSeconds = 0;
}

void tagUserBoardInfo::CloseQuestion(int value) {
  m_strCurQuestionId.clear();
  m_nCurQuestionSeq = -1;
  m_nQuestionPointCount = value;
}

void tagUserBoardInfo::ClearInput() {
  m_nInputMode = 0;
  m_strRecgText.clear();
}

tagUserAnswerInfo* tagUserBoardInfo::AddAnswer(int kind, const std::string& questionId) {
  m_mapAnswers.erase(questionId);
  auto it = m_mapAnswers.emplace(questionId, tagUserAnswerInfo(m_strBoardKey, kind, questionId)).first;
  return &it->second;
}

tagUserAnswerInfo* tagUserBoardInfo::FindAnswer(const std::string& questionId) {
  auto it = m_mapAnswers.find(questionId);
  return it == m_mapAnswers.end() ? nullptr : &it->second;
}

void tagUserBoardInfo::ClearAnswers() { m_mapAnswers.clear(); }

void tagUserBoardInfo::Reset() {
  m_strLinkText.clear();
  m_strMeetingId.clear();
  m_strCurQuestionId.clear();
  m_strRecgText.clear();
  m_strLastQuestionId.clear();
  m_strLastRightAnswer.clear();
  m_strLastAnswer.clear();
  m_byBoardMode = 0;
  m_byBoardState = 0;
  m_nPointCount = 0;
  m_nStartPointCount = 0;
  m_nQuestionPointCount = 0;
  m_nInputMode = 0;
  m_nLastQuestionSeq = 0;
  m_nLastSeconds = 0;
  m_ullTimeBase = 0;
  m_nLastResult = -1;
  ClearAnswers();
}
