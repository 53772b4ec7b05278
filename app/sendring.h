// The queued road to the boards: a fixed ring of 5000 slots that the UI thread
// fills with board command texts and the send thread drains.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// One queued board command. Owned by the ring's slot.
struct tagSendItem {
  tagSendItem(std::uint32_t connId, int length, std::string frame)
      : m_dwConnID(connId), m_nLength(length), m_strFrame(std::move(frame)) {}

  std::uint32_t m_dwConnID = 0;  // the board's connection when the frame was queued
  int m_nLength = 0;             // the caller's length; the sender does not use it
  std::string m_strFrame;        // the command as hexadecimal text
};

// Single consumer, producers serialised by a lock. A popped item stays in its
// slot until a producer reuses the slot, which the full test keeps from
// happening before the consumer pops again; so the consumer may use the item
// it popped until its next Pop. Waiting items are never overwritten.
class CSendRing {
 public:
  static constexpr int kSlots = 5000;
  static constexpr int kMaxWaiting = kSlots - 1;

  CSendRing() = default;
  CSendRing(const CSendRing&) = delete;
  CSendRing& operator=(const CSendRing&) = delete;

  // Stores a new item behind the waiting ones; false (nothing stored, nothing
  // waiting touched) when 4999 items wait. Any thread.
  bool Push(std::uint32_t connId, int length, std::string frame);
  // The oldest waiting item, or null when none waits; the ring keeps owning it
  // and it stays valid until this thread pops again. The consumer thread only.
  tagSendItem* Pop();
  // Any thread.
  bool IsEmpty() const;
  int Waiting() const;
  // Frees every item and empties the ring. Only while no consumer runs.
  void Clear();

  int ReadIndex() const { return m_nRead.load(std::memory_order_acquire); }
  int WriteIndex() const { return m_nWrite.load(std::memory_order_acquire); }

 private:
  static int Next(int index) { return index + 1 == kSlots ? 0 : index + 1; }

  std::mutex m_pushMutex;  // producers and Clear
  // Written only by the consumer (read) and by producers (write); each side
  // publishes with release what the other side acquires.
  std::atomic<int> m_nRead{0};
  std::atomic<int> m_nWrite{0};
  std::array<std::unique_ptr<tagSendItem>, kSlots> m_slots;
};
