// What simulated boards were shown, for the hub's loopback tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/helpers.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"

namespace boardscreen {

inline constexpr auto kWait = std::chrono::seconds(20);  // generous for sanitizer builds

// A text frame a board received: its position and text (UTF-8).
struct Shown {
  int position = -1;
  std::string text;
  bool operator==(const Shown&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << s.position << ":" << s.text; }

inline std::vector<Shown> TextFrames(const CBoardSimulator& board) {
  std::vector<Shown> out;
  for (const std::vector<std::uint8_t>& f : board.Received()) {
    if (f.size() < 10 || f[2] != 0x57) continue;
    const std::size_t n = f[7];
    out.push_back({f[9] & 0x0F, AnsiToUtf8(std::string(f.begin() + 10, f.begin() + 10 + static_cast<long>(n)))});
  }
  return out;
}

}  // namespace boardscreen
