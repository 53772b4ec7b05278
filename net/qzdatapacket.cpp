#include "net/qzdatapacket.h"

#include "net/pointpagepool.h"

#include <cstring>
#include <memory>

bool tagQZDataPacket::CacheBytes(const std::uint8_t* bytes, int length) {
  if (bytes == nullptr || length <= 0 || length > kCacheCapacity) {
    return false;
  }
  std::uint8_t expected = 0;
  if (!m_cacheState.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    return false;  // another sender holds or is storing the same bytes
  }
  std::memcpy(m_cache, bytes, static_cast<std::size_t>(length));
  m_cacheLen = static_cast<std::uint8_t>(length);
  m_cacheState.store(2, std::memory_order_release);
  return true;
}

const std::uint8_t* tagQZDataPacket::CachedBytes(int& length) const {
  if (m_cacheState.load(std::memory_order_acquire) != 2) {
    length = 0;
    return nullptr;
  }
  length = m_cacheLen;
  return m_cache;
}

void tagQZDataPacket::ReleaseBytes() {
  std::uint8_t expected = 2;
  if (m_cacheState.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    m_cacheLen = 0;
    m_cacheState.store(0, std::memory_order_release);
  }
}

tagQZDataPacket* tagQZDataBlock::NextSlot(CPointPagePool* pages) {
  if (IsFull()) {
    return nullptr;
  }
  const int page = m_nCount / kPageSize;
  if (!m_pages[page]) {
    m_pages[page] = pages != nullptr ? pages->Take() : std::make_unique<tagQZDataPacket[]>(kPageSize);
  }
  return &m_pages[page][m_nCount % kPageSize];
}
