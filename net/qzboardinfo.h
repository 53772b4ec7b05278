// The record of one writing board: identity, link state, pen state, every point it
// sent since the record was created, and the stroke texts kept for recognition.
//
// Lifetime: held in std::shared_ptr by the hub's registry, posted events, dialogs,
// data clients (weak) and jobs; the sweep only removes the registry's reference.
//
// Threads: the board's socket thread is the one writer of points and of the pen
// decoder's state (under the record's receive lock); the bytes not yet read into
// frames belong to the connection (WFClientStruct), not to the record. Points are read without a lock by any thread for
// indexes below GetPointCount(). Stroke lists and recording flags take m_mutex.
// Scalars that several threads read are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/penframegate.h"
#include "net/pointwaiters.h"
#include "net/qzdatapacket.h"

// Board record states.
enum QZBoardState : int {
  kBoardNew = 0,
  kBoardOffline = 1,
  kBoardOnline = 2,
  kBoardDropped = 3,
};

// A copy of the stroke texts, taken under the record's lock.
struct tagStrokeLists {
  std::vector<std::string> x;
  std::vector<std::string> y;
  std::vector<std::string> p;
};

struct tagQZBoardInfo {
  static constexpr int kIdMax = 63;          // longest board id or strength text kept

  // Builds a record with one empty block; the id is cut to kIdMax bytes.
  explicit tagQZBoardInfo(std::string boardId);
  tagQZBoardInfo(const tagQZBoardInfo&) = delete;
  tagQZBoardInfo& operator=(const tagQZBoardInfo&) = delete;
  ~tagQZBoardInfo();

  // ---- points -------------------------------------------------------------
  // Number of stored points; every index below it is readable. Any thread.
  int GetPointCount() const { return m_nPointCount.load(std::memory_order_acquire); }
  // Point i, 0 <= i < GetPointCount(). Any thread; the point never moves.
  tagQZDataPacket* GetPoint(int index) const;
  // The slot the next point is written into (default values); a new page comes
  // from `pages` when given. The writer thread only (the board's socket thread,
  // inside Receive), followed by AddPoint.
  tagQZDataPacket* NextPointSlot(CPointPagePool* pages = nullptr);
  // Publishes the slot NextPointSlot gave and wakes the senders waiting for it;
  // returns its index. Same thread as above.
  int AddPoint(tagQZDataPacket* slot);
  // Lists a sender to be woken by the next point; returns the point count seen
  // after listing it, so a point beyond that count always wakes it. Any thread.
  int AddPointWaiter(CSenderWake& wake);
  void RemovePointWaiter(CSenderWake& wake) { m_pointWaiters.Remove(wake); }
  int GetPointWaiterCount() const { return m_pointWaiters.Count(); }

  // ---- strokes (m_mutex) -----------------------------------------------------
  // Appends the x, y and p texts of the stroke from the stroke start to the last
  // point. Any thread; takes m_mutex.
  void BuildStrokeStrings(int xScale, int yScale, int indexScale);
  void ResetStroke();
  void StartRecording();
  void ResumeRecording();
  void StopRecording();
  void MarkSubmitted();
  bool IsRecording() const;
  bool IsStrokeReady() const;
  bool IsWaiting() const;
  int GetStrokeFirstIndex() const;
  int GetStrokeEndIndex() const;
  tagStrokeLists GetStrokeLists() const;
  // Called by the pen decoder after each point while recording: status 2 marks the
  // stroke start, status 4 closes the stroke. Socket thread.
  void OnRecordedPoint(int status, int index, int indexScale);

  // ---- texts (m_mutex) ------------------------------------------------------
  std::string GetStrengthText() const;
  void SetStrengthText(std::string text);  // cut to kIdMax bytes

  // Frees the points and the stroke texts; only when no other thread reads the
  // record's points any more (shut-down).
  void Release();

  // ---- fields, by who writes them ---------------------------------------------
  // Set once, before the record is shared: m_strBoardId, m_strNumber, m_dwColor,
  //   m_nJoinTime.
  // The board registry (online, offline, sweep): m_dwConnID, m_nState, m_nMode,
  //   m_nConnections, m_dwDrawColor's start and m_nFrameValue as a board comes
  //   online. Its sweep's misses are its own (CBoardRegistry).
  // The board's socket thread, from the board's frames: the points, the pen
  //   decoder's state (inside Receive), m_bLFlag, m_nHardKey, m_nSoftKey,
  //   m_nFrameValue, the strength text, the stroke ends.
  // The answer cards and the recognition flow: recording and the stroke texts.
  // The drawing views and the board list: m_nPacketBase, the clear count,
  //   m_nPenWidth, m_dwDrawColor.
  // Not the record's: the send tests' state and counts (CSendTestTable), which
  // boards the board list shows the strength of (CUserNetDlg).
  const std::string m_strBoardId;
  std::atomic<std::uint32_t> m_dwConnID{0};
  std::string m_strNumber;   // set once, before the record is shared
  std::atomic<bool> m_bLFlag{false};
  std::atomic<int> m_nState{kBoardNew};
  std::atomic<int> m_nMode{-1};
  std::atomic<int> m_nConnections{0};

  // ---- receive side -----------------------------------------------------------
  // Runs fn under the receive lock when the record still belongs to the
  // connection; false (fn not run) when a newer connection owns it. The board's
  // socket thread; fn may change the pen decoder's fields below and add points.
  template <typename Fn>
  bool Receive(std::uint32_t connId, Fn&& fn) {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    if (m_dwConnID.load() != connId) return false;
    fn();
    return true;
  }
  // The pen decoder's state: the board's socket thread, inside Receive. It is the
  // record's, not the connection's: a board that comes back mid-stroke goes on
  // with the stroke it left.
  bool m_bPenDown = false;
  int m_nLastStatus = kPenOut;
  int m_nLastX = 0;
  int m_nLastY = 0;
  CPenFrameGate m_penGate;

  std::atomic<int> m_nHardKey{0};
  std::atomic<int> m_nSoftKey{0};
  std::atomic<int> m_nFrameValue{-1};

  // Pen keys the drawing views act on (their threads and the UI thread). The
  // pen the multi-board view draws with keeps the palette colour and width 3;
  // the width and colour keys change m_nPenWidth and m_dwDrawColor. Where the
  // views stand in the points is theirs, not the record's.
  std::atomic<int> m_nPenWidth{3};
  std::uint32_t m_dwColor = 0;  // palette colour, red in the low byte; set once, before sharing
  std::atomic<std::uint32_t> m_dwDrawColor{0};  // starts as the palette colour
  // The point the board list, the drawing views and the upload count from.
  std::atomic<int> m_nPacketBase{0};

  // The counts start again at the current point: packet base = point count, and
  // the clear count moves. Any thread.
  void ResetDrawPos();
  // Counts ResetDrawPos calls: a consumer that keeps its own position over the
  // points (the upload side) starts again at point 0 when it sees it move. Any
  // thread.
  unsigned GetClearCount() const { return m_nClears.load(); }

  int m_nJoinTime = 0;  // ms from the start tick to creation; set once, before sharing

 private:
  struct BlockDir {
    int capacity = 0;
    std::unique_ptr<tagQZDataBlock*[]> blocks;
  };

  std::atomic<int> m_nPointCount{0};
  std::atomic<unsigned> m_nClears{0};
  CPointWaiters m_pointWaiters;
  // The writer owns the blocks and every directory it ever published; readers go
  // through m_pDir, which only grows, so a stale directory still holds their block.
  std::vector<std::unique_ptr<tagQZDataBlock>> m_vecBlocks;
  std::vector<std::unique_ptr<BlockDir>> m_vecDirs;
  std::atomic<BlockDir*> m_pDir{nullptr};

  // Keeps a newer connection's thread and Release off a read in progress.
  std::mutex m_recvMutex;
  mutable std::mutex m_mutex;
  std::string m_strStrength;
  int m_nStrokeFirst = 0;
  int m_nStrokeEnd = 0;
  int m_nStrokeStart = 0;
  bool m_bStrokeReady = false;
  bool m_bRecording = false;
  bool m_bWaiting = false;
  std::vector<std::string> m_vecStrokeX;
  std::vector<std::string> m_vecStrokeY;
  std::vector<std::string> m_vecStrokeP;

  void AppendBlock();
  void BuildStrokeStringsLocked(int xScale, int yScale, int indexScale);
};
