// The hub's meeting registry and members: opening meetings, making one current,
// announced members moving between meetings, the meeting sweep and clearing.
#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/hubui.h"
#include "app/qzlocalserverdlg.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {

class HubMeetings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Param "CLASS" makes meetings of that name the current one.
    m_ini = "/tmp/meet_hub_" + std::to_string(::getpid()) + ".ini";
    std::ofstream(m_ini) << "[SysInfo]\nParam=CLASS\n";
    m_hub->Config().SetIniPath(Utf8ToWide(m_ini));
    m_hub->Config().ReadConfig();
  }
  void TearDown() override {
    m_hub.reset();
    ::unlink(m_ini.c_str());
  }

  // Registers the meeting and names it by its id.
  std::string Open(const std::string& id, const std::string& key, std::uint64_t t1 = 0, std::uint64_t t2 = 0) {
    EXPECT_TRUE(m_hub->AddMeeting(id, key, t1, t2)) << id;
    return id;
  }
  void MakeCurrent(const std::string& m, std::uint32_t value) { m_hub->SetCurrentMeeting(m, value); }
  void Announce(const std::string& m, std::uint32_t value, const std::vector<tagUserBoardInfo>& members) {
    m_hub->AddMeetingMembers(m, value, members);
  }
  // The connection owns the meeting, as a meeting client opening it does;
  // Disown gives it up, as that client's closing does.
  void Own(const std::string& m, std::uint32_t connId) {
    const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
    CMeetingRegistry& meetings = m_hub->Meetings();
    const tagOpenPlan plan = meetings.PlanOpen(m, "", noParam, {}, 1000);
    ASSERT_TRUE(plan.bFound) << m;
    ASSERT_TRUE(meetings.Open(plan, m, "", true, connId, noParam, {}).bJoined) << m;
  }
  void Disown(const std::string& m, std::uint32_t connId) {
    std::vector<std::uint32_t> data;
    ASSERT_TRUE(m_hub->Meetings().LeaveAsMeetingClient(m, connId, data)) << m;
  }
  int IdleCount(const std::string& m) {
    const std::optional<tagMeetingView> view = m_hub->SnapshotMeeting(m);
    return view ? view->nIdleCount : -1;
  }
  // How often the meeting lists the board's member.
  std::size_t Listed(const std::string& meetingId, const std::string& boardKey) {
    const std::optional<tagMeetingView> view = m_hub->SnapshotMeeting(meetingId);
    if (!view) return 0;
    std::size_t n = 0;
    for (const tagUserBoardInfo& member : view->members) n += (member.m_strBoardKey == boardKey);
    return n;
  }
  std::size_t MemberCountOf(const std::string& meetingId) {
    const std::optional<tagMeetingView> view = m_hub->SnapshotMeeting(meetingId);
    return view ? view->members.size() : 0;
  }

  std::string m_ini;
  CEventLoop m_loop;
  CHeadlessUi m_ui;
  std::unique_ptr<CQZLocalServerDlg> m_hub = std::make_unique<CQZLocalServerDlg>(m_loop, m_ui);
};

TEST_F(HubMeetings, AddMeetingTimesAndDuplicates) {
  struct Case {
    const char* id;
    std::uint64_t first, second;
    bool now;  // both times are the current time
    std::int64_t wantFirst, wantSecond;
  } const cases[] = {
      {"t0", 0, 0, true, 0, 0},
      {"t1", 5000, 0, false, 5000, 5000},
      {"t2", 5000, 7000, false, 5000, 7000},
  };
  for (const Case& c : cases) {
    const std::int64_t before = EpochMillis();
    ASSERT_TRUE(m_hub->AddMeeting(c.id, "k", c.first, c.second)) << c.id;
    const std::optional<tagMeetingView> m = m_hub->SnapshotMeeting(c.id);
    ASSERT_TRUE(m) << c.id;
    EXPECT_EQ(m->nCreated, 1);
    EXPECT_EQ(m->strKeyText, "k");
    if (c.now) {
      EXPECT_GE(m->llCreateTime, before);
      EXPECT_LE(m->llCreateTime, EpochMillis());
      EXPECT_EQ(m->llSecondTime, m->llCreateTime);
    } else {
      EXPECT_EQ(m->llCreateTime, c.wantFirst);
      EXPECT_EQ(m->llSecondTime, c.wantSecond);
    }
  }
  EXPECT_FALSE(m_hub->AddMeeting("t1", "other", 1, 1)) << "an id is opened once";
  const std::optional<tagMeetingView> first = m_hub->SnapshotMeeting("t1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->strKeyText, "k");
  EXPECT_EQ(first->llCreateTime, 5000);
  EXPECT_EQ(m_hub->MeetingIds(), (std::vector<std::string>{"t0", "t1", "t2"}));
  // No current meeting: the first one stands in.
  EXPECT_EQ(m_hub->CurrentMeetingId(), "");
  EXPECT_EQ(m_hub->CurrentOrFirstMeetingId(), "t0");
}

TEST_F(HubMeetings, CurrentMeetingGetsAMemberForEveryOnlineBoardWithoutOne) {
  auto other = Open("other", "x");
  Announce(other, 4, {tagUserBoardInfo("other", "u3", "B3")});
  for (int i = 1; i <= 3; ++i) m_hub->BoardOnline(10 + i, "B" + std::to_string(i), 3, false);
  m_hub->BoardOnline(20, "OFF", 3, false);
  m_hub->BoardOffline(20, "OFF");

  auto cur = Open("cur", "CLASS");
  MakeCurrent(cur, 7);
  EXPECT_EQ(m_hub->CurrentMeetingId(), cur);
  const std::optional<tagMeetingView> view = m_hub->SnapshotMeeting("cur");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->MemberKeys(), (std::vector<std::string>{"B1", "B2"}));
  for (const char* key : {"B1", "B2"}) {
    const std::optional<tagUserBoardInfo> m = m_hub->FindMemberByBoard(key);
    ASSERT_TRUE(m) << key;
    EXPECT_EQ(m->m_strMeetingId, "cur");
    EXPECT_TRUE(m->m_strUserId.empty());
    EXPECT_EQ(m->m_dwValue, 7u);
    EXPECT_EQ(m->m_byBoardState, 2);
    EXPECT_EQ(m->m_byBoardMode, 3);
    EXPECT_EQ(m->m_strLinkText, m_hub->FindBoard(key)->m_strNumber);
    EXPECT_TRUE(m->IsLinked());
  }
  const std::optional<tagUserBoardInfo> third = m_hub->FindMemberByBoard("B3");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->m_strMeetingId, "other") << "an existing member keeps its meeting";
  EXPECT_EQ(third->m_dwValue, 7u);
  EXPECT_EQ(third->m_byBoardState, 2);
  EXPECT_EQ(view->FindMember("B3"), nullptr);
  EXPECT_FALSE(m_hub->FindMemberByBoard("OFF"));
  EXPECT_EQ(m_hub->CurrentOrFirstMeetingId(), cur);
}

TEST_F(HubMeetings, AnnouncedMembersMoveAndBelongToTheAnnouncingMeeting) {
  auto board = m_hub->BoardOnline(3, "B1", 4, false);
  auto a = Open("A", "a");
  auto b = Open("B", "b");
  Announce(a, 5, {tagUserBoardInfo("A", "alice", "B1")});
  ASSERT_TRUE(m_hub->FindMemberByBoard("B1"));
  EXPECT_EQ(m_hub->FindMemberByBoard("B1")->m_strLinkText, board->m_strNumber);
  ASSERT_EQ(Listed("A", "B1"), 1u);

  // That the record itself moves (not a new one) is the registry's test.
  tagUserBoardInfo moved("A", "bob", "B1");
  moved.m_nameItem = {"Bob", 1};
  Announce(b, 6, {moved});
  EXPECT_EQ(m_hub->GetMemberCount(), 1u);
  EXPECT_EQ(Listed("A", "B1"), 0u);
  EXPECT_EQ(Listed("B", "B1"), 1u);
  const std::optional<tagUserBoardInfo> member = m_hub->FindMemberByBoard("B1");
  ASSERT_TRUE(member);
  EXPECT_EQ(member->m_strMeetingId, "B");
  EXPECT_EQ(member->m_strUserId, "bob");
  EXPECT_EQ(member->m_nameItem.m_strText, "Bob");
  EXPECT_EQ(member->m_dwValue, 6u);
  EXPECT_EQ(member->m_strLinkText, board->m_strNumber) << "linked afresh";

  // Announced again by the same meeting: listed once.
  Announce(b, 6, {moved});
  EXPECT_EQ(Listed("B", "B1"), 1u);

  // New members: whatever meeting id the client wrote, they belong to the
  // meeting that announced them; a board never seen stays unlinked.
  struct Case {
    const char* writtenMeeting;
    const char* key;
  } const cases[] = {{"", "N1"}, {"elsewhere", "N2"}, {"A", "N3"}};
  for (const Case& c : cases) {
    Announce(b, 8, {tagUserBoardInfo(c.writtenMeeting, "u", c.key)});
    const std::optional<tagUserBoardInfo> n = m_hub->FindMemberByBoard(c.key);
    ASSERT_TRUE(n) << c.key;
    EXPECT_EQ(n->m_strMeetingId, "B") << c.key;
    EXPECT_EQ(Listed("B", c.key), 1u) << c.key;
    EXPECT_FALSE(n->IsLinked());
    EXPECT_EQ(n->m_byBoardState, 0);
  }
  EXPECT_EQ(MemberCountOf("A"), 0u);
  EXPECT_TRUE(m_hub->SnapshotMeeting("A"));
}

TEST_F(HubMeetings, SweepDropsAnOwnerlessMeetingOnTheTenthPass) {
  EXPECT_FALSE(m_hub->SweepMeetings()) << "nothing to sweep";
  m_hub->BoardOnline(1, "B1", 3, false);
  auto owned = Open("owned", "x");
  Own(owned, 9);
  auto cur = Open("cur", "CLASS");
  MakeCurrent(cur, 0);
  // A member that moved on to another meeting survives its old meeting.
  Announce(cur, 0, {tagUserBoardInfo("cur", "u2", "B2")});
  Announce(owned, 9, {tagUserBoardInfo("owned", "u2", "B2")});
  ASSERT_EQ(m_hub->GetMemberCount(), 2u);

  for (int pass = 1; pass <= 9; ++pass) {
    EXPECT_TRUE(m_hub->SweepMeetings()) << pass;
    EXPECT_EQ(IdleCount(cur), pass);
    EXPECT_EQ(IdleCount(owned), 0);
  }
  // A client re-opening the meeting in time resets the count.
  Own(cur, 4);
  EXPECT_FALSE(m_hub->SweepMeetings());
  EXPECT_EQ(IdleCount(cur), 0);
  Disown(cur, 4);
  for (int pass = 1; pass <= 9; ++pass) m_hub->SweepMeetings();
  EXPECT_TRUE(m_hub->SnapshotMeeting("cur"));
  EXPECT_TRUE(m_hub->SweepMeetings());
  EXPECT_FALSE(m_hub->SnapshotMeeting("cur"));
  EXPECT_EQ(m_hub->MeetingIds(), std::vector<std::string>{"owned"});
  EXPECT_EQ(m_hub->CurrentMeetingId(), "");
  EXPECT_FALSE(m_hub->FindMemberByBoard("B1"));
  EXPECT_TRUE(m_hub->FindMemberByBoard("B2"));
  EXPECT_EQ(m_hub->GetMemberCount(), 1u);
  // The record is freed on the UI thread.
  m_hub->QuitApp();
  m_loop.Run();
  EXPECT_FALSE(m_hub->SweepMeetings());
}

TEST_F(HubMeetings, ABoardWithAMemberIsNeverDropped) {
  auto board = m_hub->BoardOnline(1, "B1", 3, false);
  m_hub->BoardOnline(2, "B2", 3, false);
  Announce(Open("m", "x"), 1, {tagUserBoardInfo("m", "u", "B1")});
  m_hub->BoardOffline(1, "B1");
  m_hub->BoardOffline(2, "B2");
  for (int pass = 0; pass < 7; ++pass) m_hub->SweepBoards();
  EXPECT_EQ(m_hub->FindBoard("B1"), board);
  EXPECT_EQ(board->m_nMisses.load(), 0);
  EXPECT_EQ(m_hub->FindBoard("B2"), nullptr);
}

TEST_F(HubMeetings, ClearMeetingsFreesEverything) {
  m_hub->BoardOnline(1, "B1", 3, false);
  auto cur = Open("cur", "CLASS");
  MakeCurrent(cur, 1);
  Announce(Open("two", "x"), 1, {tagUserBoardInfo("two", "u", "B9")});
  m_hub->ClearMeetings();
  EXPECT_TRUE(m_hub->MeetingIds().empty());
  EXPECT_FALSE(m_hub->SnapshotMeeting("cur"));
  EXPECT_EQ(m_hub->CurrentMeetingId(), "");
  EXPECT_EQ(m_hub->CurrentOrFirstMeetingId(), "");
  EXPECT_EQ(m_hub->GetMemberCount(), 0u);
  EXPECT_TRUE(m_hub->AddMeeting("cur", "CLASS", 0, 0)) << "the id is free again";
}

}  // namespace
