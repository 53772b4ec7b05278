// The send tests' state of each board record: whether the board is in a send
// test and, while it is, the counts of its counter frames. The send tests put
// boards in and take them out, the board server counts counter frames into it
// (ISendTestCounter) and the board list reads the counts; the record itself
// knows nothing of the tests.
//
// Lifetime: owned by whoever composes the board server and the send tests,
// declared before both, so it outlives each that holds it.
//
// Threads: every method takes the table's lock; any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "net/sendtestcounter.h"

class CSendTestTable final : public ISendTestCounter {
 public:
  CSendTestTable() = default;
  CSendTestTable(const CSendTestTable&) = delete;
  CSendTestTable& operator=(const CSendTestTable&) = delete;

  // Puts the board into a send test with its counts at 0, again when it already
  // was in one. Nothing for a null board.
  void Start(const std::shared_ptr<tagQZBoardInfo>& board);
  // Takes every board out of its send test.
  void StopAll();
  // The board's counts while it is in a send test; nullopt otherwise.
  std::optional<tagSendTestCounts> Counts(const std::shared_ptr<tagQZBoardInfo>& board) const;
  bool IsTesting(const std::shared_ptr<tagQZBoardInfo>& board) const { return Counts(board).has_value(); }

  std::optional<tagSendTestCounts> CountFrame(const tagQZBoardInfo& board, int counter) override;

 private:
  struct Entry {
    std::weak_ptr<const tagQZBoardInfo> board;
    tagSendTestCounts counts;
  };
  // The entry of the live record at this address, or null; an entry left by a
  // freed record whose address a new one took goes. m_mutex held.
  Entry* FindLive(const tagQZBoardInfo* board);

  mutable std::mutex m_mutex;
  // Keyed by the record's address, so the socket thread finds its board without
  // taking a reference; the weak reference tells the record from a later one at
  // the same address. Only boards in a test have an entry.
  std::map<const tagQZBoardInfo*, Entry> m_entries;
};
