#include "common/qztmmsg.h"

#include "common/msgcodec.h"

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
