// What the board server needs from the board registry: a board's connection
// coming and going, and the look-up of a record. The meeting registry, which
// owns the board registry, implements it and posts the changes; tests hand the
// server a recording fake (tools/testboardhub).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct tagQZBoardInfo;

class IBoardHub {
 public:
  virtual ~IBoardHub() = default;
  // A connection identified itself with a board id and reported no sequence.
  // Returns the record now online on that connection (null if none could be made).
  // Socket threads; never called with the board server's map lock held.
  virtual std::shared_ptr<tagQZBoardInfo> BoardOnline(std::uint32_t connId, const std::string& boardId, int mode,
                                                      bool keepFrameValue) = 0;
  // As BoardOnline, for a connection that reported its next sequence first.
  virtual std::shared_ptr<tagQZBoardInfo> BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId,
                                                             int mode, int frameValue) = 0;
  // The connection of a board ended. Returns the record when it went offline,
  // null when the board was not online on that connection. Socket threads and
  // the board server's Stop.
  virtual std::shared_ptr<tagQZBoardInfo> BoardOffline(std::uint32_t connId, const std::string& boardId) = 0;
  // The record of a board id, or null. Any thread.
  virtual std::shared_ptr<tagQZBoardInfo> FindBoard(const std::string& boardId) const = 0;
};
