#include "net/boardregistry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(BoardRegistry, FirstBoardTakesPaletteEntryZeroAndGoesOnline) {
  CBoardRegistry reg;
  auto b = reg.Online(7, "B1", 3, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->m_dwColor, CBoardRegistry::PaletteColor(0));
  EXPECT_EQ(b->m_dwColor, 0u);
  EXPECT_EQ(b->m_nPenWidth.load(), 3);
  EXPECT_EQ(b->m_nState.load(), kBoardOnline);
  EXPECT_EQ(b->m_nConnections.load(), 1);
  EXPECT_EQ(b->m_nFrameValue.load(), -1);
  EXPECT_EQ(b->m_dwConnID.load(), 7u);
  EXPECT_EQ(b->m_nMode.load(), 3);
  EXPECT_FALSE(b->m_strNumber.empty());
}

TEST(BoardRegistry, PaletteWrapsAfterSixteenBoards) {
  CBoardRegistry reg;
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < 17; ++i) {
    colours.push_back(reg.Online(static_cast<std::uint32_t>(i + 1), "B" + std::to_string(i), 3, false)->m_dwColor);
  }
  EXPECT_EQ(colours[16], colours[0]);
  EXPECT_EQ(colours[9], 0x0000FFu);   // (255, 0, 0), red in the low byte
  EXPECT_EQ(colours[15], 0x0E0E0Eu);
  EXPECT_EQ(std::set<std::uint32_t>(colours.begin(), colours.end()).size(), 16u);
}

TEST(BoardRegistry, ReconnectKeepsPointsColourAndNumber) {
  CBoardRegistry reg;
  auto b = reg.Online(1, "B1", 3, false);
  b->AddPoint(b->NextPointSlot());
  const std::string number = b->m_strNumber;
  ASSERT_EQ(reg.Offline(1, "B1"), b);
  EXPECT_EQ(b->m_nState.load(), kBoardOffline);
  EXPECT_EQ(b->m_dwConnID.load(), 0u);
  auto again = reg.Online(2, "B1", 4, false);
  EXPECT_EQ(again, b);
  EXPECT_EQ(b->GetPointCount(), 1);
  EXPECT_EQ(b->m_strNumber, number);
  EXPECT_EQ(b->m_nConnections.load(), 2);
  EXPECT_EQ(b->m_nMode.load(), 4);
  EXPECT_EQ(reg.Size(), 1u);
}

TEST(BoardRegistry, FrameValueRules) {
  struct Case {
    const char* name;
    int before;      // frame value on the record before it comes back
    bool withSeq;
    int value;       // sequence reported (withSeq) or keep flag (0/1)
    int after;
  } cases[] = {
      {"a known value is kept by a reported sequence", 40, true, 17, 40},
      {"a missing value takes the reported sequence", -1, true, 17, 17},
      {"an identification without sequence forgets it", 40, false, 0, -1},
      {"unless told to keep it", 40, false, 1, 40},
  };
  for (const Case& c : cases) {
    CBoardRegistry reg;
    auto b = reg.Online(1, "B1", 3, false);
    reg.Offline(1, "B1");
    b->m_nFrameValue.store(c.before);
    if (c.withSeq) {
      reg.OnlineWithSeq(2, "B1", 3, c.value);
    } else {
      reg.Online(2, "B1", 3, c.value != 0);
    }
    EXPECT_EQ(b->m_nFrameValue.load(), c.after) << c.name;
  }
}

TEST(BoardRegistry, OfflineForAnOlderConnectionChangesNothing) {
  CBoardRegistry reg;
  auto b = reg.Online(1, "B1", 3, false);
  reg.Online(2, "B1", 3, false);  // came back on a new connection first
  EXPECT_EQ(reg.Offline(1, "B1"), nullptr);
  EXPECT_EQ(b->m_nState.load(), kBoardOnline);
  EXPECT_EQ(b->m_dwConnID.load(), 2u);
  EXPECT_EQ(reg.Offline(9, "nobody"), nullptr);
}

TEST(BoardRegistry, SweepDropsAnOfflineBoardOnTheFifthPassAndRemovesItOnTheSixth) {
  CBoardRegistry reg;
  auto lonely = reg.Online(1, "B1", 3, false);
  auto member = reg.Online(2, "B2", 3, false);
  auto online = reg.Online(3, "B3", 3, false);
  reg.Offline(1, "B1");
  reg.Offline(2, "B2");
  auto hasMember = [](const std::string& id) { return id == "B2"; };
  for (int pass = 1; pass <= 4; ++pass) {
    EXPECT_EQ(reg.Sweep(hasMember), 0);
    EXPECT_EQ(reg.Misses("B1"), pass);
    EXPECT_EQ(lonely->m_nState.load(), kBoardOffline);
  }
  EXPECT_EQ(reg.Sweep(hasMember), 0);
  EXPECT_EQ(lonely->m_nState.load(), kBoardDropped);
  EXPECT_EQ(reg.FindLive("B1"), nullptr);
  EXPECT_EQ(reg.Find("B1"), lonely);
  EXPECT_EQ(reg.Sweep(hasMember), 1);
  EXPECT_EQ(reg.Find("B1"), nullptr);
  EXPECT_EQ(reg.Size(), 2u);
  EXPECT_EQ(reg.Misses("B2"), 0) << "a member's board is never dropped";
  EXPECT_EQ(member->m_nState.load(), kBoardOffline);
  EXPECT_EQ(reg.Misses("B3"), 0);
  EXPECT_EQ(reg.FindOnline("B3"), online);
  EXPECT_EQ(reg.FindOnline("B2"), nullptr);
  EXPECT_EQ(reg.FindLive("B2"), member);
  // The holder of a swept record keeps a valid record.
  EXPECT_EQ(lonely->m_strBoardId, "B1");
}

TEST(BoardRegistry, ADroppedBoardThatComesBackIsRevived) {
  for (bool withSeq : {false, true}) {
    CBoardRegistry reg;
    auto b = reg.Online(1, "B1", 3, false);
    reg.Offline(1, "B1");
    for (int i = 0; i < CBoardRegistry::kMissesToDrop; ++i) {
      reg.Sweep({});
    }
    ASSERT_EQ(b->m_nState.load(), kBoardDropped);
    auto back = withSeq ? reg.OnlineWithSeq(5, "B1", 3, 9) : reg.Online(5, "B1", 3, false);
    EXPECT_EQ(back, b);
    EXPECT_EQ(b->m_nState.load(), kBoardOnline) << withSeq;
    EXPECT_EQ(reg.Misses("B1"), 0);
    EXPECT_EQ(reg.Sweep({}), 0) << "a revived board is not removed";
    EXPECT_EQ(reg.Find("B1"), b);
  }
}

}  // namespace
