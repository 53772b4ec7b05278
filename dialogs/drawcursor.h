// Where the drawing views stand in each board's points. The board record keeps
// only the points the socket threads append; the views' read positions are
// theirs, one cursor per board shared by both views: the multi-board view
// passes a board over while the single view holds it, and the single view
// hands it back at the packet base.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>

struct tagQZBoardInfo;

// One board's place in the drawing views. Any thread: the views' drawing
// threads advance it, the UI thread and the passes reset it.
class CDrawCursor {
 public:
  // The next point to draw.
  int Position() const { return m_position.load(); }
  // Counts resets: a view that sees it move forgets its stroke in progress, so
  // that no segment joins a stroke to points from another place.
  unsigned Resets() const { return m_resets.load(); }
  // From `from` to `to`; false, and unchanged, when a reset came since `from`
  // was read (the reset wins).
  bool Advance(int from, int to) { return m_position.compare_exchange_strong(from, to); }
  // The next point to draw is the board's packet base, and every view's stroke
  // in progress ends.
  void ResetToBase(const tagQZBoardInfo& board);
  void Reset(int position) {
    // Counted first: a view that reads the new position also reads the new count.
    m_resets.fetch_add(1);
    m_position.store(position);
  }
  // Set while the single view draws the board; the multi-board view passes it over.
  bool InSingleView() const { return m_single.load(); }
  void SetInSingleView(bool on) { m_single.store(on); }

 private:
  std::atomic<int> m_position{0};
  std::atomic<unsigned> m_resets{0};
  std::atomic<bool> m_single{false};
};

// The cursors of the boards the views draw, by record (a record made again for
// the same board starts from its first point). Owned by the multi-board view,
// which hands the cursors to its regions and its single view; the thread of
// that owner only (the UI thread).
class CDrawCursors {
 public:
  // The board's cursor, made at point 0 on first use; cursors of freed records go.
  std::shared_ptr<CDrawCursor> For(const std::shared_ptr<tagQZBoardInfo>& board);
  std::size_t Size() const { return m_cursors.size(); }

 private:
  std::map<std::weak_ptr<tagQZBoardInfo>, std::shared_ptr<CDrawCursor>, std::owner_less<>> m_cursors;
};
