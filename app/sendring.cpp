#include "app/sendring.h"

#include <new>

bool CSendRing::Push(std::uint32_t connId, int length, std::string frame) {
  std::lock_guard<std::mutex> lock(m_pushMutex);
  const int write = m_nWrite.load(std::memory_order_relaxed);
  // Acquire: the consumer is done with the slot it left behind.
  if (Next(write) == m_nRead.load(std::memory_order_acquire)) return false;
  std::unique_ptr<tagSendItem> item;
  try {
    item = std::make_unique<tagSendItem>(connId, length, std::move(frame));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Whatever still sits here was taken and sent long ago.
  m_slots[write] = std::move(item);
  m_nWrite.store(Next(write), std::memory_order_release);
  return true;
}

tagSendItem* CSendRing::Pop() {
  const int read = m_nRead.load(std::memory_order_relaxed);
  if (read == m_nWrite.load(std::memory_order_acquire)) return nullptr;
  tagSendItem* item = m_slots[read].get();
  m_nRead.store(Next(read), std::memory_order_release);
  return item;
}

bool CSendRing::IsEmpty() const {
  return m_nRead.load(std::memory_order_acquire) == m_nWrite.load(std::memory_order_acquire);
}

int CSendRing::Waiting() const {
  const int read = m_nRead.load(std::memory_order_acquire);
  const int write = m_nWrite.load(std::memory_order_acquire);
  return write >= read ? write - read : write + kSlots - read;
}

void CSendRing::Clear() {
  std::lock_guard<std::mutex> lock(m_pushMutex);
  for (int i = kSlots - 1; i >= 0; --i) m_slots[i].reset();
  m_nRead.store(0, std::memory_order_release);
  m_nWrite.store(0, std::memory_order_release);
}
