// Helpers shared by the libFuzzer targets: the first input byte seeds how the rest
// is cut into the chunks a socket might deliver, as the work-link target does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qzfuzz {

// Calls fn(chunk, length) over data[0..size) in chunks whose sizes the seed picks
// (1 to 4099 bytes), so that every frame boundary is met split and whole.
template <typename Fn>
void ForEachChunk(const std::uint8_t* data, std::size_t size, std::uint8_t seed, Fn&& fn) {
  std::size_t at = 0;
  std::size_t step = 1 + seed % 64;
  while (at < size) {
    const std::size_t len = std::min(step, size - at);
    fn(data + at, len);
    at += len;
    step = 1 + (step * 31 + seed) % 4099;
  }
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qzfuzz
