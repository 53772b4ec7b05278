// One pen point of a board and the fixed-size blocks the board record keeps them in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Pen statuses a point carries.
enum QZPenStatus : std::uint8_t {
  kPenNone = 0,
  kPenHover = 1,
  kPenDown = 2,
  kPenMove = 3,
  kPenUp = 4,
  kPenOut = 5,
  kPenKeyDown = 6,
  kPenKeyOther = 7,
  kPenCounter = 8,
};

// A decoded pen frame. Written once by the board's socket thread before the board's
// point count publishes it; afterwards only the cached packed form (first writer
// wins) and the drawing views' page position change. Kept at 60 bytes, packed
// form included, because a board stores every point for its record's lifetime:
// with the allocator's share of a page a point costs under 64 bytes.
struct tagQZDataPacket {
  // The longest packed point: array header, 32-bit time, status above 127,
  // three 32-bit floats, two keys above 127.
  static constexpr int kCacheCapacity = 27;

  std::uint8_t m_byStatus = kPenNone;
  std::uint8_t m_byBitsB = 0;  // frame byte 3 >> 4
  std::uint8_t m_byBitsA = 0;  // frame byte 2 >> 2
  std::uint8_t m_byHardKey = 0;
  // The single drawing view clears it once it acted on the key, so that a
  // replay of the board's points does not act again.
  std::atomic<std::uint8_t> m_bySoftKey{0};

  // Stores a copy of the packed form unless one is held or being stored; a null
  // source, an empty one or one longer than kCacheCapacity stores nothing.
  // Returns true when this call stored it. Any thread.
  bool CacheBytes(const std::uint8_t* bytes, int length);
  // The packed form, or null (length 0) when none is published. Any thread.
  const std::uint8_t* CachedBytes(int& length) const;
  // Forgets the packed form. Only while no other thread reads this point's cache.
  void ReleaseBytes();

 private:
  std::atomic<std::uint8_t> m_cacheState{0};  // 0 none, 1 being stored, 2 ready
  std::uint8_t m_cacheLen = 0;
  std::uint8_t m_cache[kCacheCapacity] = {};

 public:
  std::uint16_t m_nX = 0;  // the frame's x (16 bits on the wire)
  int m_nFlipY = 0;      // board y range less the frame's y
  float m_fNormFlipY = 1.0f;
  float m_fNormX = 1.0f;
  float m_fPressure = 0.0f;
  int m_nTime = 0;       // ms since the board's record was created
  std::int16_t m_nPageX = 0;  // drawing views' mapped position
  std::int16_t m_nPageY = 0;
};
static_assert(sizeof(tagQZDataPacket) <= 60, "a stored point must stay compact");

// 5000 points that never move once stored. Storage comes in pages so that a board
// with few points does not hold a whole block's memory.
class CPointPagePool;

struct tagQZDataBlock {
  static constexpr int kCapacity = 5000;
  static constexpr int kPageSize = 250;
  static constexpr int kPages = kCapacity / kPageSize;

  tagQZDataBlock() = default;
  tagQZDataBlock(const tagQZDataBlock&) = delete;
  tagQZDataBlock& operator=(const tagQZDataBlock&) = delete;

  bool IsFull() const { return m_nCount >= kCapacity; }
  // The next free slot, its page allocated (taken from `pages` when given); the
  // writer fills it and then counts it. The board's socket thread only.
  tagQZDataPacket* NextSlot(CPointPagePool* pages = nullptr);
  tagQZDataPacket* At(int slot) const { return &m_pages[slot / kPageSize][slot % kPageSize]; }

  int m_nCount = 0;  // written by the record's writer, published through the record's count
  std::unique_ptr<tagQZDataPacket[]> m_pages[kPages];
};
