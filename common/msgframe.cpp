#include "common/msgframe.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/jwmsg.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"

namespace {

std::uint16_t Fold(std::uint64_t sum) {
  while (sum >> 16) sum = (sum >> 16) + (sum & 0xFFFF);
  return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

void WriteHeader(std::vector<std::uint8_t>& frame, std::uint8_t type) {
  const std::size_t body = frame.size() - kFrameHeaderSize;
  frame[0] = 0xFE;
  frame[1] = 0xFD;
  frame[2] = type;
  frame[3] = static_cast<std::uint8_t>(body & 0xFF);
  frame[4] = static_cast<std::uint8_t>(body >> 8);
  const std::uint16_t sum = OnesComplementSum(frame.data() + kFrameHeaderSize, body);
  frame[5] = static_cast<std::uint8_t>(sum >> 8);
  frame[6] = static_cast<std::uint8_t>(sum & 0xFF);
}

// Appends the raw tail of a type-7 or type-128 message; false when the data held
// disagree with the totals the msgpack part declares.
bool AppendRawTail(const CQZComMsg& msg, std::vector<std::uint8_t>& frame) {
  std::int64_t sum = 0;
  if (const auto* data = dynamic_cast<const CJWBoardsDataPacketMsg*>(&msg)) {
    for (const tagJWBoardDataPacket& p : data->m_vecPackets) {
      if (p.m_nTotal < 0 || p.m_vecData.size() != static_cast<std::size_t>(p.m_nTotal)) return false;
      sum += p.m_nTotal;
    }
    if (sum != data->m_nRawTotal || frame.size() + sum > kMaxFrameSize) return false;
    for (const tagJWBoardDataPacket& p : data->m_vecPackets) {
      frame.insert(frame.end(), p.m_vecData.begin(), p.m_vecData.end());
    }
    return true;
  }
  if (const auto* paper = dynamic_cast<const CQZTMPaperMsg*>(&msg)) {
    for (const tagQZTMDataPacket& b : paper->m_vecBlobs) {
      if (b.m_nLength < 0 || b.m_vecData.size() != static_cast<std::size_t>(b.m_nLength)) return false;
      sum += b.m_nLength;
    }
    if (sum != paper->m_nBlobTotal || frame.size() + sum > kMaxFrameSize) return false;
    for (const tagQZTMDataPacket& b : paper->m_vecBlobs) {
      frame.insert(frame.end(), b.m_vecData.begin(), b.m_vecData.end());
    }
    return true;
  }
  return false;
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "the checksum sums little-endian pieces");

std::uint16_t OnesComplementSum(const std::uint8_t* bytes, std::size_t length) {
  // The ones'-complement sum does not depend on byte order: sum the bytes as
  // native little-endian 32-bit pieces, fold, and swap the two bytes at the end.
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    std::uint32_t piece;
    std::memcpy(&piece, bytes + i, sizeof piece);
    sum += piece;
  }
  for (; i + 1 < length; i += 2) sum += bytes[i] | (static_cast<std::uint32_t>(bytes[i + 1]) << 8);
  if (i < length) sum += bytes[i];  // the odd last byte is a high byte in wire order
  while (sum >> 16) sum = (sum >> 16) + (sum & 0xFFFF);
  const std::uint16_t le = static_cast<std::uint16_t>(sum);
  const std::uint16_t be = static_cast<std::uint16_t>((le >> 8) | (le << 8));
  return static_cast<std::uint16_t>(~be);
}

std::uint16_t OnesComplementSumLE(const std::uint8_t* bytes, long length) {
  std::uint64_t sum = 0;
  if (length > 0) {
    const std::size_t n = static_cast<std::size_t>(length);
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) sum += bytes[i] | (static_cast<std::uint32_t>(bytes[i + 1]) << 8);
    if (i < n) sum += bytes[i];
  }
  return Fold(sum);
}

bool VerifyChecksum(const std::uint8_t* bytes, std::size_t length) {
  return OnesComplementSum(bytes, length) == 0;
}

std::vector<std::uint8_t> BuildMsgFrame(const CQZComMsg& msg) {
  const bool rawTail = msg.m_nType == kJWBoardsDataPacket || msg.m_nType == kQZTMPaper;
  const std::size_t head = kFrameHeaderSize + (rawTail ? 2 : 0);
  std::vector<std::uint8_t> frame;
  frame.reserve(8192);
  frame.resize(head);
  if (!EncodeMsgBody(msg, frame)) return {};
  if (rawTail) {
    const std::size_t m = frame.size() - head;
    if (m > kMaxFrameBody) return {};
    frame[7] = static_cast<std::uint8_t>(m & 0xFF);
    frame[8] = static_cast<std::uint8_t>(m >> 8);
    if (!AppendRawTail(msg, frame)) return {};
  }
  if (frame.size() > kMaxFrameSize) return {};
  WriteHeader(frame, static_cast<std::uint8_t>(msg.m_nType & 0xFF));
  return frame;
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t type, const std::uint8_t* body, std::size_t length) {
  if (length > kMaxFrameBody || (body == nullptr && length > 0)) return {};
  std::vector<std::uint8_t> frame(kFrameHeaderSize + length);
  if (length > 0) std::memcpy(frame.data() + kFrameHeaderSize, body, length);
  WriteHeader(frame, type);
  return frame;
}

CFrameReceiver::CFrameReceiver(FrameHandler onFrame, FrameStarts starts)
    : m_onFrame(std::move(onFrame)), m_starts(starts) {}

void CFrameReceiver::Reserve(std::size_t want) {
  const std::size_t held = m_end - m_begin;
  // Moving the held bytes to the front may be room enough.
  if (m_capacity - m_end < want && m_begin > 0) {
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, held);
    m_end = held;
    m_begin = 0;
  }
  if (m_capacity - m_end >= want || m_capacity == kMaxCapacity) return;
  // Idle connections hold nothing; a connection gets what its frames need, at
  // least doubling so that a large frame arriving in pieces is copied few times.
  const std::size_t grown = std::min(kMaxCapacity, std::max({held + want, 2 * m_capacity, std::size_t{1024}}));
  auto buffer = std::make_unique<std::uint8_t[]>(grown);
  if (held > 0) std::memcpy(buffer.get(), m_buffer.get() + m_begin, held);
  m_buffer = std::move(buffer);
  m_capacity = grown;
  m_begin = 0;
  m_end = held;
}

void CFrameReceiver::Feed(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr) return;
  while (length > 0) {
    // After a scan the held bytes are shorter than one largest frame, so the
    // largest buffer always has room for part of the chunk.
    Reserve(length);
    const std::size_t n = std::min(length, m_capacity - m_end);
    std::memcpy(m_buffer.get() + m_end, data, n);
    m_end += n;
    data += n;
    length -= n;
    Scan();
  }
  if (m_begin == m_end && m_capacity > kKeptCapacity) {
    m_buffer.reset();
    m_capacity = 0;
    m_begin = m_end = 0;
  }
}

void CFrameReceiver::Scan() {
  std::uint8_t* const b = m_buffer.get();
  std::size_t i = m_begin;
  while (m_end - i >= kFrameHeaderSize) {
    // Only an FE can begin a frame.
    const void* fe = std::memchr(b + i, 0xFE, m_end - i - kFrameHeaderSize + 1);
    if (fe == nullptr) {
      i = m_end - kFrameHeaderSize + 1;
      break;
    }
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(fe) - b);
    if (StartsFrame(b + i)) {
      const std::size_t len = b[i + 3] | (static_cast<std::size_t>(b[i + 4]) << 8);
      if (m_end - i < kFrameHeaderSize + len) break;  // wait for the rest
      if (VerifyChecksum(b + i + 5, len + 2)) {
        const std::uint8_t type = b[i + 2];
        const std::uint8_t* body = b + i + kFrameHeaderSize;
        i += kFrameHeaderSize + len;
        m_begin = i;  // consumed even if the handler throws
        m_onFrame(type, body, len);
        continue;
      }
    }
    ++i;
  }
  // Fewer than seven bytes left: keep them only from a possible frame start on.
  if (m_end - i < kFrameHeaderSize) {
    while (i < m_end && !(b[i] == 0xFE && (i + 1 == m_end || b[i + 1] == 0xFD || b[i + 1] == 0xFE))) ++i;
  }
  m_begin = i;
  if (m_begin == m_end) m_begin = m_end = 0;
}
