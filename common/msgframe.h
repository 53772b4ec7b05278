// Frames of the work-client link: FE FD, type byte, body length (16-bit little-
// endian), checksum of the body (high byte first), body. Types 7 and 128 carry a
// 2-byte msgpack length, the msgpack part and a raw tail in their body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CQZComMsg;

inline constexpr std::size_t kFrameHeaderSize = 7;
inline constexpr std::size_t kMaxFrameBody = 65535;
inline constexpr std::size_t kMaxFrameSize = kFrameHeaderSize + kMaxFrameBody;

// 16-bit ones'-complement sum over big-endian words (an odd last byte is a high
// byte). Any thread.
std::uint16_t OnesComplementSum(const std::uint8_t* bytes, std::size_t length);
// The same over little-endian words; a length of 0 or less sums nothing.
std::uint16_t OnesComplementSumLE(const std::uint8_t* bytes, long length);
// True when the sum over the region (stored checksum followed by the body) is 0.
bool VerifyChecksum(const std::uint8_t* bytes, std::size_t length);

// The frame of a message: plain body, or for types 7 and 128 the body with the
// packets' data or the blobs as raw tail. Empty when the message has no body
// layout, when its declared raw total disagrees with the data it holds, or when
// the body would exceed 65535 bytes (the caller logs it and sends nothing).
// Any thread, on a message the caller owns; the message is not changed.
std::vector<std::uint8_t> BuildMsgFrame(const CQZComMsg& msg);
// A frame around a ready body; empty when the body exceeds 65535 bytes.
std::vector<std::uint8_t> BuildFrame(std::uint8_t type, const std::uint8_t* body, std::size_t length);

// Reassembles one connection's frames from the byte chunks it receives, however
// they are split, and hands each frame with a valid checksum to the handler in
// order: (type byte, body, body length). The body pointer is valid during the
// call only. Bytes that cannot begin a frame are dropped as the scan passes
// them; a damaged frame costs one byte and the scan resynchronises on the next
// FE FD or FE FE. Whatever the handler does with a body, the frame is consumed.
//
// Not thread safe: one thread at a time feeds one receiver (the connection's
// socket thread). The handler must not feed the same receiver.
class CFrameReceiver {
 public:
  using FrameHandler = std::function<void(std::uint8_t type, const std::uint8_t* body, std::size_t length)>;
  // Which headers begin a frame: FE FD or FE FE with any type (the work link), or
  // only FE FD with a non-zero type (the upstream servers' replies).
  enum FrameStarts { kWorkFrames, kClientFrames };

  explicit CFrameReceiver(FrameHandler onFrame, FrameStarts starts = kWorkFrames);
  CFrameReceiver(const CFrameReceiver&) = delete;
  CFrameReceiver& operator=(const CFrameReceiver&) = delete;

  // Largest buffer: one largest frame plus room for a chunk behind it.
  static constexpr std::size_t kMaxCapacity = kMaxFrameSize + 16384;
  // A buffer up to this size is kept while empty; a larger one is freed.
  static constexpr std::size_t kKeptCapacity = 8192;

  // Copies the chunk behind the buffered bytes and dispatches every frame that is
  // complete now.
  void Feed(const std::uint8_t* data, std::size_t length);
  // Bytes held for a frame that is not complete yet.
  std::size_t Buffered() const { return m_end - m_begin; }
  // Bytes the receiver holds allocated now: none until bytes arrive, then what
  // the frames in flight need.
  std::size_t Capacity() const { return m_capacity; }
  // Forgets the buffered bytes.
  void Reset() { m_begin = m_end = 0; }

 private:
  void Scan();
  // Makes room for at least `want` bytes behind the held ones, up to kMaxCapacity.
  void Reserve(std::size_t want);

  bool StartsFrame(const std::uint8_t* at) const {
    return m_starts == kWorkFrames ? (at[1] == 0xFD || at[1] == 0xFE) : (at[1] == 0xFD && at[2] != 0);
  }

  FrameHandler m_onFrame;
  FrameStarts m_starts;
  std::unique_ptr<std::uint8_t[]> m_buffer;  // grown as frames need it
  std::size_t m_capacity = 0;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
};
