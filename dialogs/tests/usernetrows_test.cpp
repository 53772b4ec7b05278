#include "dialogs/usernetrows.h"

#include <gtest/gtest.h>

#include <functional>

#include "net/qzboardinfo.h"

namespace {

using usernet::tagMemberColumns;

TEST(UserNetRows, ColumnsFollowTheBoardAndItsMember) {
  struct Case {
    const char* what;
    std::function<void(tagQZBoardInfo&)> setUp;
    std::optional<tagMemberColumns> member;
    int icon;
    // Columns 2 to 14.
    std::array<const char*, 13> cells;
    // Where the upload stands, the send test's counts, whether strength shows.
    usernet::tagBoardSide side{};
  } cases[] = {
      {"online, keys pressed, no member",
       [](tagQZBoardInfo& b) {
         b.m_nState = kBoardOnline;
         b.m_nConnections = 2;
         b.m_nHardKey = 3;
         b.m_nSoftKey = 0;
       },
       std::nullopt, 3, {"在线", "2", "0", "3", "", "5", "", "", "", "", "", "", ""}, {5, std::nullopt, false}},
      {"locked: the L flag",
       [](tagQZBoardInfo& b) {
         b.m_nState = kBoardOnline;
         b.m_bLFlag = true;
       },
       std::nullopt, 3, {"在线(L)", "0", "0", "", "", "0", "", "", "", "", "", "", ""}},
      {"offline with a member who answered right",
       [](tagQZBoardInfo& b) { b.m_nState = kBoardOffline; },
       tagMemberColumns{"M1", "U7", "Q3", "B", 12, 0}, 1,
       {"断线", "0", "0", "", "", "0", "", "M1", "U7", "Q3", "B", "12", "T"}},
      {"new, member answered wrong",
       [](tagQZBoardInfo& b) { b.m_nState = kBoardNew; },
       tagMemberColumns{"M1", "U7", "Q3", "C", 4, 1}, 0,
       {"未知", "0", "0", "", "", "0", "", "M1", "U7", "Q3", "C", "4", "F"}},
      {"test running: received and expected counts, strength shown",
       [](tagQZBoardInfo& b) {
         b.m_nState = kBoardOnline;
         b.m_nHardKey = 2;
         b.SetStrengthText("-40dBm");
       },
       std::nullopt, 3, {"在线", "0", "0", "7", "9", "0", "-40dBm", "", "", "", "", "", ""},
       {0, tagSendTestCounts{7, 9}, true}},
      {"counters count from the packet base",
       [](tagQZBoardInfo& b) {
         b.m_nState = kBoardOnline;
         b.m_nPacketBase = 4;
         b.SetStrengthText("hidden");
       },
       std::nullopt, 3, {"在线", "0", "-4", "", "", "6", "", "", "", "", "", "", ""}, {10, std::nullopt, false}},
  };
  for (const auto& c : cases) {
    tagQZBoardInfo board("B1");
    c.setUp(board);
    EXPECT_TRUE(usernet::HasRow(board)) << c.what;
    const auto row = usernet::BuildRow(board, c.member, c.side);
    ASSERT_TRUE(row) << c.what;
    EXPECT_EQ(row->stateIcon, c.icon) << c.what;
    for (int col = 2; col < usernet::kColumnCount; ++col) {
      EXPECT_EQ(row->cells[static_cast<std::size_t>(col)], c.cells[static_cast<std::size_t>(col - 2)])
          << c.what << " column " << usernet::kColumns[static_cast<std::size_t>(col)].header;
    }
  }
}

TEST(UserNetRows, DroppedBoardsGetNoRowAndNoUpdate) {
  tagQZBoardInfo board("B1");
  board.m_nState = kBoardDropped;
  EXPECT_FALSE(usernet::HasRow(board));
  EXPECT_FALSE(usernet::BuildRow(board, std::nullopt, {}));
}

}  // namespace
