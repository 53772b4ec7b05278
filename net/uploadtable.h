// Where the upstream clients stand with each board record's points: one upload
// cursor and the upstream id per record, shared by the main client (which sets
// them from its replies and clears them when its link ends) and the up client
// (which uploads and takes the acknowledgements). The record itself knows
// nothing of the upload; a clear of the record (its clear count moving) makes
// the cursor start again at point 0, in the order it came among the requests.
//
// Lifetime: owned by whoever composes the upstream clients, declared before
// them, so it outlives every client that holds it.
//
// Threads: every method takes the table's lock; the cursor's one-writer rule
// holds (BeginPass and EndPass from the upload thread only; everyone else asks
// through Request).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/uploadcursor.h"

struct tagQZBoardInfo;

class CUploadTable {
 public:
  using State = CUploadCursor::State;
  using Pass = CUploadCursor::Pass;

  CUploadTable() = default;
  CUploadTable(const CUploadTable&) = delete;
  CUploadTable& operator=(const CUploadTable&) = delete;

  // Runs change on the board's cursor as CUploadCursor::Request does; a record
  // the table has not seen gets a fresh cursor. change runs under the table's
  // lock and must not call back into it. False for a null board. Any thread.
  template <typename Change>
  bool Request(const std::shared_ptr<tagQZBoardInfo>& board, Change&& change) {
    if (!board) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return Follow(board).cursor.Request(std::forward<Change>(change));
  }
  // The state the board's next pass starts from (a fresh cursor's for a record
  // not seen). Any thread.
  State Current(const std::shared_ptr<tagQZBoardInfo>& board) const;
  int Position(const std::shared_ptr<tagQZBoardInfo>& board) const { return Current(board).position; }

  // As CUploadCursor::BeginPass and EndPass over the board's points. The upload
  // thread.
  std::optional<Pass> BeginPass(const std::shared_ptr<tagQZBoardInfo>& board, int maxPoints);
  bool EndPass(const std::shared_ptr<tagQZBoardInfo>& board, const Pass& pass);

  // The id the upstream server gave the board (empty: none). Any thread.
  std::string GetUpstreamId(const std::shared_ptr<tagQZBoardInfo>& board) const;
  void SetUpstreamId(const std::shared_ptr<tagQZBoardInfo>& board, std::string id);

 private:
  struct Entry {
    CUploadCursor cursor;
    unsigned clears = 0;  // the record's clear count the cursor last followed
    std::string upstreamId;
  };
  // The board's entry, made if missing, with a clear since the last call taken
  // as a restart request. m_mutex held.
  Entry& Follow(const std::shared_ptr<tagQZBoardInfo>& board);

  mutable std::mutex m_mutex;
  // Keyed by the record, not its id: a board that comes back after a sweep has a
  // new record, whose points count from 0 again. Entries of freed records go when
  // a new one is made.
  std::map<std::weak_ptr<tagQZBoardInfo>, Entry, std::owner_less<>> m_entries;
};
