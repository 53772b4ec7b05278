#include "common/msgidmaker.h"

#include "common/guidhelper.h"

std::string NewOwnerId() {
  const std::string guid = CGuidHelper::NewGuidString();
  return guid.size() >= 6 ? guid.substr(guid.size() - 6) : guid;
}

CMsgIdMaker::CMsgIdMaker() : m_strOwnerId(NewOwnerId()) {}

CMsgIdMaker::CMsgIdMaker(std::string ownerId) : m_strOwnerId(std::move(ownerId)) {}

std::string CMsgIdMaker::NextMsgId() {
  const std::int32_t n = m_nCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  return m_strOwnerId + std::to_string(n);
}
