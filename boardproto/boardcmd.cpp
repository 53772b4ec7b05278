#include "boardproto/boardcmd.h"

#include <algorithm>

namespace boardcmd {

std::vector<std::uint8_t> MakeCmdFrame(int cmd, const std::uint8_t* payload, int length) {
  const int n = (payload != nullptr && length > 0) ? length : 0;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(7 + n), 0);
  out[0] = 0xFE;
  out[1] = 0xFE;
  out[2] = static_cast<std::uint8_t>(cmd);
  out[3] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
  out[4] = static_cast<std::uint8_t>(length & 0xFF);
  for (int i = 0; i < n; ++i) {
    out[static_cast<std::size_t>(7 + i)] = payload[i];
  }
  return out;
}

std::vector<std::uint8_t> MakeCmdFrame(int cmd, const std::string& payload) {
  return MakeCmdFrame(cmd, reinterpret_cast<const std::uint8_t*>(payload.data()), static_cast<int>(payload.size()));
}

std::vector<std::uint8_t> MakeModeSizeFrame(int mode, int xRange, int yRange, int pressureRange, int nextSeq,
                                            int apply) {
  auto be = [](int v, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    out[1] = static_cast<std::uint8_t>(v & 0xFF);
  };
  std::uint8_t payload[13] = {};
  payload[0] = static_cast<std::uint8_t>(mode);
  be(xRange, payload + 1);
  be(yRange, payload + 3);
  be(pressureRange, payload + 5);
  be(nextSeq, payload + 7);
  payload[11] = static_cast<std::uint8_t>(apply);
  return MakeCmdFrame(kCmdModeSize, payload, 13);
}

std::vector<std::uint8_t> MakePenFrame(int kind, int sub, int x, int y, int p, int bitsA, int bitsB) {
  return {0xFD,
          0xFE,
          static_cast<std::uint8_t>((kind & 3) | ((bitsA & 0x3F) << 2)),
          static_cast<std::uint8_t>((sub & 0x0F) | ((bitsB & 0x0F) << 4)),
          static_cast<std::uint8_t>(x & 0xFF),
          static_cast<std::uint8_t>((x >> 8) & 0xFF),
          static_cast<std::uint8_t>(y & 0xFF),
          static_cast<std::uint8_t>((y >> 8) & 0xFF),
          static_cast<std::uint8_t>(p & 0xFF),
          static_cast<std::uint8_t>((p >> 8) & 0xFF)};
}

std::vector<std::uint8_t> MakeKeyFrame(int sub, int hardKey, int softKey, int p) {
  return MakePenFrame(kKindKey, sub, (hardKey & 0xFF) | ((softKey & 0xFF) << 8), 0, p);
}

std::vector<std::uint8_t> MakeCounterFrame(std::uint32_t counter) {
  return MakePenFrame(kKindCounter, 0, 0, static_cast<int>(counter & 0xFFFF), static_cast<int>(counter >> 16));
}

std::string SendLogHex(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr) length = 0;
  // FE FE, command, payload length, checksum field; the network payload puts the
  // SSID and password lengths at 8 and 9, the SSID at 10 and the password after it.
  constexpr std::size_t kHead = 7;
  std::vector<bool> hidden(length, false);
  // Every offset is tried, not only frame starts: a frame whose length field is
  // wrong must not make the scan step over a password.
  for (std::size_t i = 0; i + kHead + 10 <= length; ++i) {
    if (data[i] != 0xFE || data[i + 1] != 0xFE || data[i + 2] != kCmdNetwork) continue;
    const std::size_t payload = i + kHead;
    const std::size_t from = payload + 10 + data[payload + 8];
    const std::size_t to = std::min(from + data[payload + 9], length);
    for (std::size_t k = from; k < to; ++k) hidden[k] = true;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t k = 0; k < length; ++k) {
    if (hidden[k]) {
      out += "**";
    } else {
      out += kDigits[data[k] >> 4];
      out += kDigits[data[k] & 0x0F];
    }
  }
  return out;
}

}  // namespace boardcmd
