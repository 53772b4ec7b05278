#include "common/jwmsg.h"

void tagJWBoardDataPacket::AppendRecord(const std::uint8_t* bytes, std::size_t length) {
  if (bytes == nullptr || length == 0) return;
  m_vecData.insert(m_vecData.end(), bytes, bytes + length);
  m_vecRecordLens.push_back(static_cast<std::int32_t>(length));
  m_nTotal += static_cast<std::int32_t>(length);
}

void tagJWBoardDataPacket::ReleaseData() {
  std::vector<std::uint8_t>().swap(m_vecData);
  m_nTotal = 0;
}

void CJWBoardsDataPacketMsg::ReleaseData() {
  for (tagJWBoardDataPacket& packet : m_vecPackets) packet.ReleaseData();
}
