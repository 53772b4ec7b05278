#include "dialogs/drawcursor.h"

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/tests/scriptedboard.h"

namespace {

// A cursor belongs to one record: the same record finds it again wherever it
// is asked for, a record made again for the same board starts at its first
// point, and the cursors of freed records go.
TEST(DrawCursors, OneCursorPerRecord) {
  CDrawCursors cursors;
  auto board = scripted::Board("B1");
  const std::shared_ptr<CDrawCursor> first = cursors.For(board);
  first->Reset(7);
  first->SetInSingleView(true);
  EXPECT_EQ(cursors.For(board), first);
  EXPECT_EQ(cursors.For(board)->Position(), 7);

  auto other = scripted::Board("B2");
  EXPECT_NE(cursors.For(other), first);
  EXPECT_EQ(cursors.Size(), 2u);

  board.reset();  // swept; the same board comes back as a new record
  auto again = scripted::Board("B1");
  const std::shared_ptr<CDrawCursor> fresh = cursors.For(again);
  EXPECT_EQ(fresh->Position(), 0);
  EXPECT_FALSE(fresh->InSingleView());
  EXPECT_EQ(cursors.Size(), 2u);
}

// A reset moves the position to the board's packet base and counts itself; an
// advance read before a reset loses to it.
TEST(DrawCursor, ResetWinsOverAnAdvanceReadBeforeIt) {
  auto board = scripted::Board("B1");
  for (int i = 0; i < 4; ++i) scripted::Pen(*board, kPenMove, 0.5f, 0.5f);
  board->ResetDrawPos();  // packet base 4
  CDrawCursor cursor;
  EXPECT_TRUE(cursor.Advance(0, 3));
  const int read = cursor.Position();
  const unsigned resets = cursor.Resets();
  cursor.ResetToBase(*board);
  EXPECT_EQ(cursor.Resets(), resets + 1);
  EXPECT_FALSE(cursor.Advance(read, 9));
  EXPECT_EQ(cursor.Position(), 4);
  EXPECT_TRUE(cursor.Advance(4, 9));
  EXPECT_EQ(cursor.Position(), 9);
}

}  // namespace
