// The road to a board's connection that the components share: text frames
// queued behind the waiting ones (never blocking) and commands sent at once.
// The board sender implements it; components are handed it, not the hub.
#pragma once

#include <cstdint>
#include <string>

class IBoardOutput {
 public:
  virtual ~IBoardOutput() = default;
  // Queues a text frame (hexadecimal text) for the connection. An empty frame
  // is ignored; a frame with half a byte at its end, or one that finds the ring
  // full, is dropped and logged. Never blocks. Any thread.
  virtual void QueueFrame(std::uint32_t connId, const std::string& frame) = 0;
  // Queues the blank frames of the middle area and of the bottom line. Any
  // thread, once the blank frames are built.
  virtual void QueueBlankFrames(std::uint32_t connId) = 0;
  // Sends a command (hexadecimal text) to the connection at once. Any thread.
  virtual void SendCmd(std::uint32_t connId, const std::string& cmd) = 0;
};
