// Cuts an identified board's byte stream into its frames. The board server and the
// attached-board device layer read the same stream format, so they share these rules.
#pragma once

#include <cstdint>

namespace boardframes {

inline constexpr int kPenFrameLen = 10;
inline constexpr int kCmdHeadLen = 7;
// A tail this long holds no frame the rules could still take: it is dropped whole.
inline constexpr int kBoardTailMax = 1020;

inline bool IsCmdHead(const std::uint8_t* p) { return p[0] == 0xFE && p[1] == 0xFE && p[2] != 0; }
inline bool IsPenHead(const std::uint8_t* p) { return p[0] == 0xFD && p[1] == 0xFE; }

// Scans buf[0, total): onPen(frame) for each pen frame taken, onCmd(cmd, payload,
// length) for each complete command frame, in stream order. Returns the count of
// bytes consumed (up to the end of the last frame handled). A pen frame is taken
// only when it ends the data or another frame head follows it, so a false FD FE
// inside garbage cannot swallow a real frame. Any thread; keeps no state.
template <class OnPen, class OnCmd>
int ScanBoardFrames(const std::uint8_t* buf, int total, OnPen&& onPen, OnCmd&& onCmd) {
  int pos = 0;
  int consumed = 0;
  // Command frames can be shorter than pen frames: a 7-byte frame at the end of
  // the data is complete and must not wait for bytes that may never come.
  while (pos + kCmdHeadLen <= total) {
    const std::uint8_t* f = buf + pos;
    if (IsPenHead(f)) {
      const int end = pos + kPenFrameLen;
      if (end > total) {
        break;  // the rest of this pen frame is still on its way
      }
      const bool taken = end == total ||
                         (end + 2 <= total && ((buf[end] == 0xFD && buf[end + 1] == 0xFE) ||
                                               (buf[end] == 0xFE && buf[end + 1] == 0xFE)));
      if (taken) {
        onPen(f);
        pos = end;
        consumed = pos;
        continue;
      }
      ++pos;
      continue;
    }
    if (IsCmdHead(f)) {
      const int n = (f[3] << 8) | f[4];
      if (pos + kCmdHeadLen + n > total) {
        break;
      }
      onCmd(static_cast<int>(f[2]), f + kCmdHeadLen, n);
      pos += kCmdHeadLen + n;
      consumed = pos;
      continue;
    }
    ++pos;
  }
  return consumed;
}

}  // namespace boardframes
