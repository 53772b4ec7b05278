#include "common/msgpacklimits.h"

namespace {

std::uint64_t LoadBE(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::size_t CheckMsgpackBounds(const std::uint8_t* bytes, std::size_t length) {
  if (bytes == nullptr) return 0;
  // Elements still owed by each open container; the bottom entry is the root.
  std::uint64_t owed[kMsgpackMaxDepth + 1];
  std::size_t depth = 0;
  owed[0] = 1;
  // Sum of all owed elements: each needs at least one of the remaining bytes.
  std::uint64_t pending = 1;
  std::size_t pos = 0;

  while (pending > 0) {
    while (owed[depth] == 0) --depth;  // closed containers
    if (pos >= length) return 0;
    const std::uint8_t tag = bytes[pos++];
    --owed[depth];
    --pending;
    const std::size_t left = length - pos;

    std::uint64_t skip = 0;        // payload bytes behind the tag
    std::uint64_t children = 0;    // elements of a container
    bool container = false;
    int lenBytes = 0;              // size of a length field
    std::uint64_t extra = 0;       // fixed bytes behind a length field (ext type)

    if (tag <= 0x7f || tag >= 0xe0) {
      // fixint
    } else if (tag <= 0x8f) {
      container = true;
      children = 2u * (tag & 0x0f);
    } else if (tag <= 0x9f) {
      container = true;
      children = tag & 0x0f;
    } else if (tag <= 0xbf) {
      skip = tag & 0x1f;
    } else {
      switch (tag) {
        case 0xc0: case 0xc2: case 0xc3: break;
        case 0xc4: case 0xd9: lenBytes = 1; break;
        case 0xc5: case 0xda: lenBytes = 2; break;
        case 0xc6: case 0xdb: lenBytes = 4; break;
        case 0xc7: lenBytes = 1; extra = 1; break;
        case 0xc8: lenBytes = 2; extra = 1; break;
        case 0xc9: lenBytes = 4; extra = 1; break;
        case 0xca: skip = 4; break;
        case 0xcb: skip = 8; break;
        case 0xcc: case 0xd0: skip = 1; break;
        case 0xcd: case 0xd1: skip = 2; break;
        case 0xce: case 0xd2: skip = 4; break;
        case 0xcf: case 0xd3: skip = 8; break;
        case 0xd4: skip = 2; break;
        case 0xd5: skip = 3; break;
        case 0xd6: skip = 5; break;
        case 0xd7: skip = 9; break;
        case 0xd8: skip = 17; break;
        case 0xdc: lenBytes = 2; container = true; break;
        case 0xdd: lenBytes = 4; container = true; break;
        case 0xde: lenBytes = 2; container = true; break;
        case 0xdf: lenBytes = 4; container = true; break;
        default: return 0;  // 0xc1 is never used
      }
    }

    if (lenBytes > 0) {
      if (left < static_cast<std::size_t>(lenBytes)) return 0;
      const std::uint64_t n = LoadBE(bytes + pos, lenBytes);
      pos += lenBytes;
      if (container) {
        children = (tag == 0xde || tag == 0xdf) ? 2 * n : n;
      } else {
        skip = n + extra;
      }
    }
    if (skip > length - pos) return 0;
    pos += static_cast<std::size_t>(skip);

    if (container && children > 0) {
      if (depth + 1 > kMsgpackMaxDepth) return 0;
      pending += children;
      if (pending > length - pos) return 0;
      owed[++depth] = children;
    } else if (container && depth + 1 > kMsgpackMaxDepth) {
      return 0;
    }
  }
  return pos;
}
