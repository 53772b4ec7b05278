#include "common/qztmmsg.h"

#include "common/msgcodec.h"
#include "common/useranswerinfo.h"

void tagQZTMDataPacket::SetData(const std::uint8_t* bytes, std::size_t length) {
  if (bytes == nullptr) return;
  m_vecData.assign(bytes, bytes + length);
  m_nLength = static_cast<std::int32_t>(length);
}

void tagQZTMDataPacket::Release() {
  std::vector<std::uint8_t>().swap(m_vecData);
  m_nType = 0;
  m_nKind = 0;
  m_nLength = 0;
}

bool CQZTMPaperMsg::AppendQuestion(const CQZTMMsg& question) {
  if (question.m_nType < kQZTMYesNo || question.m_nType > kQZTMComp) return false;
  tagQZTMDataPacket blob(question.m_nType, question.m_nKind);
  if (!EncodeMsgBody(question, blob.m_vecData)) return false;
  blob.m_nLength = static_cast<std::int32_t>(blob.m_vecData.size());
  m_nBlobTotal += blob.m_nLength;
  m_vecBlobs.push_back(std::move(blob));
  return true;
}

void CQZTMPaperMsg::ReleaseData() {
  for (tagQZTMDataPacket& blob : m_vecBlobs) blob.Release();
  m_vecBlobs.clear();
}

CQZTMUserAnswerInfoMsg MakeAnswerItem(const tagUserAnswerInfo& answer) {
  CQZTMUserAnswerInfoMsg item;
  item.m_strBoardKey = answer.m_strBoardKey;
  item.m_byKind = static_cast<std::uint8_t>(answer.m_nKind);
  item.m_strQuestionId = answer.m_strQuestionId;
  // Tick counts travel as int32: the same 32 bits.
  item.m_nCreateTick = static_cast<std::int32_t>(answer.m_dwCreateTick);
  item.m_nLastTick = static_cast<std::int32_t>(answer.m_dwLastTick);
  item.m_nSeconds = answer.m_nSeconds;
  item.m_nResult = answer.m_nResult;
  item.m_strAnswer1 = answer.m_strRightAnswer;
  item.m_strAnswer2 = answer.m_strAnswer;
  item.m_strAnswer3 = answer.m_strDetail1;
  item.m_strAnswer4 = answer.m_strDetail2;
  item.m_nFinalValue = answer.m_nDetailValue;
  return item;
}
