// The meetings over the registry, the work server and the meeting flow:
// opening meetings, making one current, announced members moving between
// meetings, the meeting sweep and clearing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/boardoutput.h"
#include "app/meetingflow.h"
#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/serverconfig.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"
#include "tools/manualexecutor.h"

namespace {

// The work server is never started here: nothing is received, so nothing is
// posted and no frame goes out.
class NoEvents final : public IEventSink {
 public:
  void Post(HubEvent) override {}
};
class NoBoardOutput final : public IBoardOutput {
 public:
  void QueueFrame(std::uint32_t, const std::string&) override {}
  void QueueBlankFrames(std::uint32_t) override {}
  void SendCmd(std::uint32_t, const std::string&) override {}
};

class Meetings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Param "CLASS" makes meetings of that name the current one.
    m_ini = "/tmp/meet_flow_" + std::to_string(::getpid()) + ".ini";
    std::ofstream(m_ini) << "[SysInfo]\nParam=CLASS\n";
    m_config.SetIniPath(Utf8ToWide(m_ini));
    m_config.ReadConfig();
  }
  void TearDown() override { ::unlink(m_ini.c_str()); }

  // Registers the meeting and names it by its id.
  std::string Open(const std::string& id, const std::string& key, std::uint64_t t1 = 0, std::uint64_t t2 = 0) {
    EXPECT_TRUE(m_meetings.AddMeeting(id, key, t1, t2)) << id;
    return id;
  }
  void MakeCurrent(const std::string& m, std::uint32_t value) { m_meetings.MakeCurrent(m, value); }
  void Announce(const std::string& m, std::uint32_t value, const std::vector<tagUserBoardInfo>& members) {
    m_meetings.EnterMembers(m, value, members);
  }
  // The connection owns the meeting, as a meeting client opening it does;
  // Disown gives it up, as that client's closing does.
  void Own(const std::string& m, std::uint32_t connId) {
    const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
    const tagOpenPlan plan = m_meetings.PlanOpen(m, "", noParam, {}, 1000);
    ASSERT_TRUE(plan.bFound) << m;
    ASSERT_TRUE(m_meetings.Open(plan, m, "", true, connId, noParam, {}).bJoined) << m;
  }
  void Disown(const std::string& m, std::uint32_t connId) {
    std::vector<std::uint32_t> data;
    ASSERT_TRUE(m_meetings.LeaveAsMeetingClient(m, connId, data)) << m;
  }
  int IdleCount(const std::string& m) {
    const std::optional<tagMeetingView> view = m_meetings.Snapshot(m);
    return view ? view->nIdleCount : -1;
  }
  // How often the meeting lists the board's member.
  std::size_t Listed(const std::string& meetingId, const std::string& boardKey) {
    const std::optional<tagMeetingView> view = m_meetings.Snapshot(meetingId);
    if (!view) return 0;
    std::size_t n = 0;
    for (const tagUserBoardInfo& member : view->members) n += (member.m_strBoardKey == boardKey);
    return n;
  }
  std::size_t MemberCountOf(const std::string& meetingId) {
    const std::optional<tagMeetingView> view = m_meetings.Snapshot(meetingId);
    return view ? view->members.size() : 0;
  }
  std::shared_ptr<tagQZBoardInfo> Online(std::uint32_t connId, const std::string& boardId) {
    return m_meetings.BoardOnline(connId, boardId, 3, false);
  }

  std::string m_ini;
  CServerConfig m_config;
  CMeetingRegistry m_meetings{CServerSettings(&m_config), [this] { return m_config.GetStartTime(); }};
  NoEvents m_events;
  CManualExecutor m_ui;
  CWorkServer m_workServer{m_meetings, m_events, m_ui, CServerSettings(&m_config)};
  NoBoardOutput m_output;
  CMeetingFlow m_flow{m_meetings, m_workServer, m_output, m_ui};
};

TEST_F(Meetings, AddMeetingTimesAndDuplicates) {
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
    ASSERT_TRUE(m_meetings.AddMeeting(c.id, "k", c.first, c.second)) << c.id;
    const std::optional<tagMeetingView> m = m_meetings.Snapshot(c.id);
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
  EXPECT_FALSE(m_meetings.AddMeeting("t1", "other", 1, 1)) << "an id is opened once";
  const std::optional<tagMeetingView> first = m_meetings.Snapshot("t1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->strKeyText, "k");
  EXPECT_EQ(first->llCreateTime, 5000);
  EXPECT_EQ(m_meetings.MeetingIds(), (std::vector<std::string>{"t0", "t1", "t2"}));
  // No current meeting: the first one stands in.
  EXPECT_EQ(m_meetings.CurrentId(), "");
  EXPECT_EQ(m_meetings.CurrentOrFirstId(), "t0");
}

TEST_F(Meetings, CurrentMeetingGetsAMemberForEveryOnlineBoardWithoutOne) {
  auto other = Open("other", "x");
  Announce(other, 4, {tagUserBoardInfo("other", "u3", "B3")});
  for (int i = 1; i <= 3; ++i) Online(10 + i, "B" + std::to_string(i));
  Online(20, "OFF");
  m_meetings.BoardOffline(20, "OFF");

  auto cur = Open("cur", "CLASS");
  MakeCurrent(cur, 7);
  EXPECT_EQ(m_meetings.CurrentId(), cur);
  const std::optional<tagMeetingView> view = m_meetings.Snapshot("cur");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->MemberKeys(), (std::vector<std::string>{"B1", "B2"}));
  for (const char* key : {"B1", "B2"}) {
    const std::optional<tagUserBoardInfo> m = m_meetings.CopyMember(key);
    ASSERT_TRUE(m) << key;
    EXPECT_EQ(m->m_strMeetingId, "cur");
    EXPECT_TRUE(m->m_strUserId.empty());
    EXPECT_EQ(m->m_dwValue, 7u);
    EXPECT_EQ(m->m_byBoardState, 2);
    EXPECT_EQ(m->m_byBoardMode, 3);
    EXPECT_EQ(m->m_strLinkText, m_meetings.FindBoard(key)->m_strNumber);
    EXPECT_TRUE(m->IsLinked());
  }
  const std::optional<tagUserBoardInfo> third = m_meetings.CopyMember("B3");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->m_strMeetingId, "other") << "an existing member keeps its meeting";
  EXPECT_EQ(third->m_dwValue, 7u);
  EXPECT_EQ(third->m_byBoardState, 2);
  EXPECT_EQ(view->FindMember("B3"), nullptr);
  EXPECT_FALSE(m_meetings.CopyMember("OFF"));
  EXPECT_EQ(m_meetings.CurrentOrFirstId(), cur);
}

TEST_F(Meetings, AnnouncedMembersMoveAndBelongToTheAnnouncingMeeting) {
  auto board = m_meetings.BoardOnline(3, "B1", 4, false);
  auto a = Open("A", "a");
  auto b = Open("B", "b");
  Announce(a, 5, {tagUserBoardInfo("A", "alice", "B1")});
  ASSERT_TRUE(m_meetings.CopyMember("B1"));
  EXPECT_EQ(m_meetings.CopyMember("B1")->m_strLinkText, board->m_strNumber);
  ASSERT_EQ(Listed("A", "B1"), 1u);

  // That the record itself moves (not a new one) is the registry's test.
  tagUserBoardInfo moved("A", "bob", "B1");
  moved.m_nameItem = {"Bob", 1};
  Announce(b, 6, {moved});
  EXPECT_EQ(m_meetings.GetMemberCount(), 1u);
  EXPECT_EQ(Listed("A", "B1"), 0u);
  EXPECT_EQ(Listed("B", "B1"), 1u);
  const std::optional<tagUserBoardInfo> member = m_meetings.CopyMember("B1");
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
    const std::optional<tagUserBoardInfo> n = m_meetings.CopyMember(c.key);
    ASSERT_TRUE(n) << c.key;
    EXPECT_EQ(n->m_strMeetingId, "B") << c.key;
    EXPECT_EQ(Listed("B", c.key), 1u) << c.key;
    EXPECT_FALSE(n->IsLinked());
    EXPECT_EQ(n->m_byBoardState, 0);
  }
  EXPECT_EQ(MemberCountOf("A"), 0u);
  EXPECT_TRUE(m_meetings.Snapshot("A"));
}

TEST_F(Meetings, SweepDropsAnOwnerlessMeetingOnTheTenthPass) {
  EXPECT_FALSE(m_flow.SweepMeetings()) << "nothing to sweep";
  Online(1, "B1");
  auto owned = Open("owned", "x");
  Own(owned, 9);
  auto cur = Open("cur", "CLASS");
  MakeCurrent(cur, 0);
  // A member that moved on to another meeting survives its old meeting.
  Announce(cur, 0, {tagUserBoardInfo("cur", "u2", "B2")});
  Announce(owned, 9, {tagUserBoardInfo("owned", "u2", "B2")});
  ASSERT_EQ(m_meetings.GetMemberCount(), 2u);

  for (int pass = 1; pass <= 9; ++pass) {
    EXPECT_TRUE(m_flow.SweepMeetings()) << pass;
    EXPECT_EQ(IdleCount(cur), pass);
    EXPECT_EQ(IdleCount(owned), 0);
  }
  // A client re-opening the meeting in time resets the count.
  Own(cur, 4);
  EXPECT_FALSE(m_flow.SweepMeetings());
  EXPECT_EQ(IdleCount(cur), 0);
  Disown(cur, 4);
  for (int pass = 1; pass <= 9; ++pass) m_flow.SweepMeetings();
  EXPECT_TRUE(m_meetings.Snapshot("cur"));
  EXPECT_TRUE(m_flow.SweepMeetings());
  EXPECT_FALSE(m_meetings.Snapshot("cur"));
  EXPECT_EQ(m_meetings.MeetingIds(), std::vector<std::string>{"owned"});
  EXPECT_EQ(m_meetings.CurrentId(), "");
  EXPECT_FALSE(m_meetings.CopyMember("B1"));
  EXPECT_TRUE(m_meetings.CopyMember("B2"));
  EXPECT_EQ(m_meetings.GetMemberCount(), 1u);
  // The record is freed on the UI thread.
  EXPECT_TRUE(m_ui.RunDue());
  EXPECT_FALSE(m_flow.SweepMeetings());
}

TEST_F(Meetings, ABoardWithAMemberIsNeverDropped) {
  auto board = Online(1, "B1");
  Online(2, "B2");
  Announce(Open("m", "x"), 1, {tagUserBoardInfo("m", "u", "B1")});
  m_meetings.BoardOffline(1, "B1");
  m_meetings.BoardOffline(2, "B2");
  for (int pass = 0; pass < 7; ++pass) m_meetings.SweepBoards();
  EXPECT_EQ(m_meetings.FindBoard("B1"), board);
  EXPECT_EQ(m_meetings.BoardMisses("B1"), 0);
  EXPECT_EQ(m_meetings.FindBoard("B2"), nullptr);
}

TEST_F(Meetings, ClearMeetingsFreesEverything) {
  Online(1, "B1");
  auto cur = Open("cur", "CLASS");
  MakeCurrent(cur, 1);
  Announce(Open("two", "x"), 1, {tagUserBoardInfo("two", "u", "B9")});
  m_workServer.ClearMeetings();
  EXPECT_TRUE(m_meetings.MeetingIds().empty());
  EXPECT_FALSE(m_meetings.Snapshot("cur"));
  EXPECT_EQ(m_meetings.CurrentId(), "");
  EXPECT_EQ(m_meetings.CurrentOrFirstId(), "");
  EXPECT_EQ(m_meetings.GetMemberCount(), 0u);
  EXPECT_TRUE(m_meetings.AddMeeting("cur", "CLASS", 0, 0)) << "the id is free again";
}

}  // namespace
