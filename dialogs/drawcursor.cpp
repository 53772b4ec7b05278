#include "dialogs/drawcursor.h"

#include "net/qzboardinfo.h"

void CDrawCursor::ResetToBase(const tagQZBoardInfo& board) { Reset(board.m_nPacketBase.load()); }

std::shared_ptr<CDrawCursor> CDrawCursors::For(const std::shared_ptr<tagQZBoardInfo>& board) {
  std::erase_if(m_cursors, [](const auto& entry) { return entry.first.expired(); });
  std::shared_ptr<CDrawCursor>& cursor = m_cursors[board];
  if (cursor == nullptr) {
    cursor = std::make_shared<CDrawCursor>();
  }
  return cursor;
}
