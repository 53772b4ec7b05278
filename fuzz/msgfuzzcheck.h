// One fuzz case for the work-link receiver and decoders, shared by the libFuzzer
// target and the regression table in the tests. The first byte seeds the chunk
// sizes (and, with its top bit, repairs frame checksums so that decoding is
// reached without finding sums); the rest is the received stream. Every frame is
// decoded, its question blobs too, and every decoded message must encode into a
// frame that decodes to the same bytes again. Returns false when that fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/msgcodec.h"
#include "common/msgframe.h"

namespace qzfuzz {

inline bool EncodesStably(const CQZComMsg& msg) {
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  if (frame.empty()) return true;  // too large to frame: refused, which is allowed
  const auto again = DecodeMsgBody(frame[2], frame.data() + kFrameHeaderSize, frame.size() - kFrameHeaderSize);
  return again && BuildMsgFrame(*again) == frame;
}

inline bool CheckFrame(std::uint8_t type, const std::uint8_t* body, std::size_t length) {
  auto msg = DecodeMsgBody(type, body, length);
  if (!msg) return true;
  if (msg->m_nType != type) return false;
  if (auto* card = dynamic_cast<CQZTMPaperMsg*>(msg.get())) {
    for (const tagQZTMDataPacket& blob : card->m_vecBlobs) {
      auto q = GenQZTMMsg(blob.m_nType, blob.m_vecData.data(), blob.m_vecData.size());
      if (q && !EncodesStably(*q)) return false;
    }
  }
  const bool ok = EncodesStably(*msg);
  msg->ReleaseData();
  return ok;
}

inline bool RunCase(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return true;
  const std::uint8_t seed = data[0];
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  const std::size_t n = bytes.size();
  if (seed & 0x80) {
    for (std::size_t i = 0; i + kFrameHeaderSize <= n; ++i) {
      if (bytes[i] != 0xFE || (bytes[i + 1] != 0xFD && bytes[i + 1] != 0xFE)) continue;
      const std::size_t len = bytes[i + 3] | (bytes[i + 4] << 8);
      if (i + kFrameHeaderSize + len > n) continue;
      const std::uint16_t sum = OnesComplementSum(bytes.data() + i + kFrameHeaderSize, len);
      bytes[i + 5] = static_cast<std::uint8_t>(sum >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(sum & 0xFF);
    }
  }
  bool ok = true;
  CFrameReceiver rx([&ok](std::uint8_t type, const std::uint8_t* body, std::size_t length) {
    ok = CheckFrame(type, body, length) && ok;
  });
  std::size_t at = 0;
  std::size_t step = 1 + seed % 64;
  while (at < n) {
    const std::size_t len = std::min(step, n - at);
    rx.Feed(bytes.data() + at, len);
    at += len;
    step = 1 + (step * 31 + seed) % 4099;
  }
  if (rx.Buffered() >= kMaxFrameSize) return false;
  // The same bytes as a bare body of the type the seed names.
  return CheckFrame(seed, bytes.data(), n) && ok;
}

}  // namespace qzfuzz
