// Bounds for msgpack bytes that come from peers. Checked before msgpack-c builds
// its object tree, so that a short body cannot make it reserve room for elements
// that are not there.
#pragma once

#include <cstddef>
#include <cstdint>

// Deepest nesting of arrays and maps accepted in a body (a body nests four deep).
inline constexpr std::size_t kMsgpackMaxDepth = 8;

// Walks the first msgpack object of the bytes without allocating. Returns its
// length in bytes, or 0 when it is incomplete, malformed, nested deeper than
// kMsgpackMaxDepth, or when its containers announce more elements than bytes
// remain to hold them (every element takes at least one byte). Any thread.
std::size_t CheckMsgpackBounds(const std::uint8_t* bytes, std::size_t length);
