#include "net/uploadtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "net/qzboardinfo.h"

namespace {

using State = CUploadTable::State;
using Board = std::shared_ptr<tagQZBoardInfo>;

Board WithPoints(int count) {
  auto board = std::make_shared<tagQZBoardInfo>("B1");
  for (int i = 0; i < count; ++i) board->AddPoint(board->NextPointSlot());
  return board;
}

void Ack(CUploadTable& table, const Board& board, int position) {
  table.Request(board, [&](State& s) {
    s.position = position;
    return true;
  });
}

// A clear of the record is a restart request in the order it came among the
// others: an acknowledgement after it counts, one before it is undone, and a pass
// it overtook is not sent.
TEST(UploadTable, AClearRestartsTheUploadInItsPlaceAmongTheRequests) {
  const struct Case {
    const char* what;
    std::function<void(CUploadTable&, const Board&)> steps;
    int position;  // where the next pass starts
  } cases[] = {
      {"a clear alone", [](CUploadTable&, const Board& b) { b->ResetDrawPos(); }, 0},
      {"an acknowledgement after the clear",
       [](CUploadTable& t, const Board& b) {
         b->ResetDrawPos();
         Ack(t, b, 12);
       },
       12},
      {"a clear after the acknowledgement",
       [](CUploadTable& t, const Board& b) {
         Ack(t, b, 12);
         b->ResetDrawPos();
       },
       0},
      {"two clears, then an acknowledgement",
       [](CUploadTable& t, const Board& b) {
         b->ResetDrawPos();
         b->ResetDrawPos();
         Ack(t, b, 7);
       },
       7},
      {"a refused request after the clear",
       [](CUploadTable& t, const Board& b) {
         b->ResetDrawPos();
         t.Request(b, [](State&) { return false; });
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUploadTable table;
    const Board board = WithPoints(30);
    table.Request(board, [](State& s) {
      s = State{100, 20, 5};
      return true;
    });
    c.steps(table, board);
    EXPECT_EQ(table.Position(board), c.position) << "as the board list reads it";
    const auto pass = table.BeginPass(board, 10);
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->from, c.position);
    EXPECT_EQ(pass->seqBase, 100) << "a clear keeps the base";
    EXPECT_EQ(pass->timeOffset, 5) << "and the offset";
  }
}

TEST(UploadTable, AClearDuringAPassMakesItStale) {
  CUploadTable table;
  const Board board = WithPoints(30);
  table.Request(board, [](State& s) {
    s = State{0, 10, 0};
    return true;
  });
  const auto pass = table.BeginPass(board, 10);
  ASSERT_TRUE(pass);
  board->ResetDrawPos();
  EXPECT_FALSE(table.EndPass(board, *pass));
  const auto next = table.BeginPass(board, 10);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->from, 0);
  EXPECT_TRUE(table.EndPass(board, *next));
  EXPECT_EQ(table.Position(board), 10);
}

// Two records of one board id (one swept, one new) keep their own cursors and
// upstream ids; a clear before the table saw a record leaves it fresh.
TEST(UploadTable, EachRecordHasItsOwnCursor) {
  CUploadTable table;
  const Board old = WithPoints(30);
  const Board fresh = WithPoints(5);
  fresh->ResetDrawPos();
  table.Request(old, [](State& s) {
    s = State{40, 25, 0};
    return true;
  });
  table.SetUpstreamId(old, "up-old");
  EXPECT_EQ(table.Position(old), 25);
  EXPECT_EQ(table.GetUpstreamId(old), "up-old");
  EXPECT_EQ(table.Current(fresh).seqBase, -1);
  EXPECT_EQ(table.Position(fresh), 0);
  EXPECT_TRUE(table.GetUpstreamId(fresh).empty());
  EXPECT_FALSE(table.BeginPass(fresh, 10)) << "no base yet: nothing uploads";
  EXPECT_FALSE(table.Request(nullptr, [](State&) { return true; }));
  EXPECT_EQ(table.Position(nullptr), 0);
}

}  // namespace
