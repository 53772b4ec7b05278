#include "net/meetingregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "net/boardregistry.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"
#include "tools/boardsim.h"
#include "tools/manualexecutor.h"
#include "tools/pollwait.h"
#include "tools/recordingsink.h"

namespace {

constexpr std::int64_t kStart = 1'700'000'000'000;

class MeetingRegistryTest : public ::testing::Test {
 protected:
  // Registers the meeting and names it by its id.
  std::string Open(const std::string& id) {
    EXPECT_TRUE(meetings.AddMeeting(id, id + "-name", 0, 0)) << id;
    return id;
  }
  static tagUserBoardInfo Announced(const std::string& key, const std::string& meetingId = "m1",
                                    const std::string& user = "u") {
    return tagUserBoardInfo(meetingId, user, key);
  }
  std::vector<std::string> Keys(const std::string& meetingId) const {
    const std::optional<tagMeetingView> view = meetings.Snapshot(meetingId);
    return view ? view->MemberKeys() : std::vector<std::string>{"<no meeting>"};
  }

  CMeetingRegistry meetings{CServerSettings{}, [] { return kStart; }};
};

TEST_F(MeetingRegistryTest, AnIdIsOpenedOnceAndTimesDefaultToNow) {
  ASSERT_TRUE(meetings.AddMeeting("m1", "lesson", 0, 0));
  std::optional<tagMeetingView> m1 = meetings.Snapshot("m1");
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1->strKeyText, "lesson");
  EXPECT_EQ(m1->nCreated, 1);
  EXPECT_GT(m1->llCreateTime, 0);
  EXPECT_EQ(m1->llSecondTime, m1->llCreateTime);
  EXPECT_FALSE(meetings.AddMeeting("m1", "again", 5, 6));
  EXPECT_EQ(meetings.Snapshot("m1")->strKeyText, "lesson") << "the first opening stays";
  ASSERT_TRUE(meetings.AddMeeting("m2", "other", 5, 0));
  const std::optional<tagMeetingView> m2 = meetings.Snapshot("m2");
  ASSERT_TRUE(m2);
  EXPECT_EQ(m2->llCreateTime, 5);
  EXPECT_EQ(m2->llSecondTime, 5);
  EXPECT_EQ(meetings.MeetingIds(), (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(meetings.CurrentId(), "");
  EXPECT_EQ(meetings.CurrentOrFirstId(), "m1");
  EXPECT_TRUE(meetings.HasMeeting("m2"));
  EXPECT_FALSE(meetings.HasMeeting("m3"));
}

// Announced members: who enters, into which meeting, and what they are linked to.
TEST_F(MeetingRegistryTest, AnnouncedMembersEnterTheAnnouncingMeeting) {
  struct Case {
    const char* what;
    std::vector<tagUserBoardInfo> first;   // announced by m1
    std::vector<tagUserBoardInfo> second;  // then announced by m2
    std::vector<std::string> m1Keys;
    std::vector<std::string> m2Keys;
    std::size_t memberCount;
  };
  const Case cases[] = {
      {"a member without a board key never enters", {Announced(""), Announced("K1")}, {}, {"K1"}, {}, 1},
      {"a member naming another meeting still enters the announcing one", {Announced("K1", "elsewhere")}, {}, {"K1"},
       {}, 1},
      {"a member announced again by another meeting moves there", {Announced("K1"), Announced("K2")},
       {Announced("K1", "m2")}, {"K2"}, {"K1"}, 2},
      {"a repeated announcement by the same meeting lists the member once", {Announced("K1"), Announced("K1")}, {},
       {"K1"}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m1 = Open("m1");
    auto m2 = Open("m2");
    meetings.EnterMembers(m1, 7, c.first);
    meetings.EnterMembers(m2, 8, c.second);
    EXPECT_EQ(Keys(m1), c.m1Keys);
    EXPECT_EQ(Keys(m2), c.m2Keys);
    EXPECT_EQ(meetings.GetMemberCount(), c.memberCount);
    for (const auto& [meeting, value] : {std::pair{m1, 7u}, std::pair{m2, 8u}}) {
      const std::optional<tagMeetingView> before = meetings.Snapshot(meeting);
      ASSERT_TRUE(before);
      for (const tagUserBoardInfo& member : before->members) {
        EXPECT_EQ(member.m_strMeetingId, meeting);
        EXPECT_EQ(member.m_dwValue, value);
        // The meeting lists the map's own record: a change through the map shows there.
        const int marker = member.m_nLastSeconds + 1;
        EXPECT_TRUE(meetings.UpdateMember(member.m_strBoardKey, [&](tagUserBoardInfo& m) { m.m_nLastSeconds = marker; }));
        const std::optional<tagMeetingView> after = meetings.Snapshot(meeting);
        ASSERT_TRUE(after);
        const tagUserBoardInfo* listed = after->FindMember(member.m_strBoardKey);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->m_nLastSeconds, marker);
      }
    }
    for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
  }
}

// A member announced by another meeting moves with its own record: what it
// gathered in the first meeting (answers, question state) goes along.
TEST_F(MeetingRegistryTest, AMovingMemberTakesItsRecordAlong) {
  auto m1 = Open("m1");
  auto m2 = Open("m2");
  meetings.EnterMembers(m1, 7, {Announced("K1")});
  ASSERT_TRUE(meetings.UpdateMember("K1", [](tagUserBoardInfo& m) {
    m.m_nLastSeconds = 42;
    m.AddAnswer(1, "q1");
  }));
  meetings.EnterMembers(m2, 8, {Announced("K1", "m2", "v")});
  EXPECT_EQ(meetings.GetMemberCount(), 1u);
  EXPECT_EQ(Keys(m1), std::vector<std::string>{});
  const std::optional<tagMeetingView> view = meetings.Snapshot("m2");
  ASSERT_TRUE(view);
  const tagUserBoardInfo* moved = view->FindMember("K1");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->m_strUserId, "v");
  EXPECT_EQ(moved->m_dwValue, 8u);
  EXPECT_EQ(moved->m_nLastSeconds, 42) << "the record moves, it is not re-made";
  EXPECT_EQ(moved->m_mapAnswers.count("q1"), 1u);
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

TEST_F(MeetingRegistryTest, MembersLinkToTheirLiveBoardsOnly) {
  auto online = meetings.BoardOnline(1, "ON", 3, false);
  online->m_nJoinTime = 250;
  meetings.BoardOnline(2, "GONE", 3, false);
  meetings.BoardOffline(2, "GONE");
  auto m1 = Open("m1");
  meetings.EnterMembers(m1, 7, {Announced("ON"), Announced("GONE"), Announced("NONE")});

  const std::optional<tagUserBoardInfo> on = meetings.CopyMember("ON");
  ASSERT_TRUE(on);
  EXPECT_EQ(on->m_strLinkText, online->m_strNumber);
  EXPECT_EQ(on->m_byBoardState, kBoardOnline);
  EXPECT_EQ(on->m_ullTimeBase, static_cast<std::uint64_t>(kStart + 250));

  const std::optional<tagUserBoardInfo> gone = meetings.CopyMember("GONE");
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->IsLinked()) << "an offline record is still live";
  EXPECT_EQ(gone->m_byBoardState, kBoardOffline);

  const std::optional<tagUserBoardInfo> none = meetings.CopyMember("NONE");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->IsLinked());
  EXPECT_EQ(none->m_byBoardState, 0);
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

TEST_F(MeetingRegistryTest, TheCurrentMeetingTakesOnlineBoardsWithoutAMember) {
  meetings.BoardOnline(1, "A", 3, false);
  meetings.BoardOnline(2, "B", 3, false);
  meetings.BoardOnline(3, "C", 3, false);
  meetings.BoardOffline(3, "C");
  auto m1 = Open("m1");
  auto param = Open("param");
  meetings.EnterMembers(m1, 7, {Announced("A")});
  meetings.MakeCurrent(param, 9);

  EXPECT_EQ(meetings.CurrentId(), param);
  EXPECT_EQ(Keys(m1), std::vector<std::string>{"A"}) << "a member stays in its meeting";
  EXPECT_EQ(Keys(param), std::vector<std::string>{"B"}) << "offline boards get no member";
  EXPECT_EQ(meetings.CopyMember("A")->m_dwValue, 9u);
  EXPECT_TRUE(meetings.CopyMember("B")->IsLinked());

  // A board coming online later joins the current meeting; one going offline
  // reports to its own member's meeting.
  auto d = meetings.BoardOnline(4, "D", 3, false);
  std::vector<tagUserBoardInfo> report;
  EXPECT_EQ(meetings.ReportBoard(*d, true, report), param);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].m_strBoardKey, "D");
  EXPECT_EQ(report[0].m_dwValue, meetings.Snapshot(param)->dwOwnerConnId);
  auto a = meetings.BoardOffline(1, "A");
  ASSERT_TRUE(a);
  report.clear();
  EXPECT_EQ(meetings.ReportBoard(*a, false, report), m1);
  auto e = meetings.BoardOnline(5, "E", 3, false);
  meetings.BoardOffline(5, "E");
  report.clear();
  EXPECT_EQ(meetings.ReportBoard(*e, false, report), "") << "an offline board without a member tells nobody";
  EXPECT_TRUE(report.empty());
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

TEST_F(MeetingRegistryTest, SweepDropsAMeetingWithoutOwnerOnItsTenthPass) {
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  const tagOpenPlan plan = meetings.PlanOpen("owned", "owned-name", noParam, {}, 1000);
  ASSERT_TRUE(meetings.Open(plan, "owned", "owned-name", true, 4, noParam, {}).bJoined);
  auto idle = Open("idle");
  ASSERT_TRUE(meetings.Join("idle", "idle-name", 11, {}, 1000).bJoined);
  std::vector<std::shared_ptr<tagQZBoardInfo>> live;
  ASSERT_TRUE(meetings.AttachDataClient("idle", 12, {}, live));
  meetings.EnterMembers(idle, 0, {Announced("K1")});
  meetings.MakeCurrent(idle, 0);
  bool anyWithoutOwner = false;
  for (int pass = 1; pass < CMeetingRegistry::kSweepPassesToDrop; ++pass) {
    tagMeetingRemains r = meetings.SweepMeetings(anyWithoutOwner);
    EXPECT_TRUE(anyWithoutOwner);
    ASSERT_TRUE(r.meetings.empty()) << pass;
  }
  tagMeetingRemains r = meetings.SweepMeetings(anyWithoutOwner);
  ASSERT_EQ(r.meetings.size(), 1u);
  EXPECT_EQ(r.meetings.front()->MeetingId(), idle);
  EXPECT_EQ(r.clients, (std::vector<std::uint32_t>{11, 12}));
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_FALSE(meetings.CopyMember("K1"));
  EXPECT_EQ(meetings.CurrentId(), "");
  EXPECT_FALSE(meetings.HasMeeting("idle"));
  EXPECT_EQ(meetings.MeetingIds(), std::vector<std::string>{"owned"});
  EXPECT_EQ(meetings.Snapshot("owned")->nIdleCount, 0);
  meetings.Release(r);
  r = meetings.SweepMeetings(anyWithoutOwner);
  EXPECT_FALSE(anyWithoutOwner);
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

TEST_F(MeetingRegistryTest, TakingAMeetingLeavesTheMembersThatMovedOn) {
  auto m1 = Open("m1");
  auto m2 = Open("m2");
  meetings.EnterMembers(m1, 1, {Announced("K1"), Announced("K2")});
  meetings.EnterMembers(m2, 2, {Announced("K2")});
  tagMeetingRemains r = meetings.TakeMeeting("m1");
  ASSERT_EQ(r.meetings.size(), 1u);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_EQ(r.members.front()->m_strBoardKey, "K1");
  EXPECT_FALSE(meetings.CopyMember("K1"));
  ASSERT_TRUE(meetings.CopyMember("K2"));
  EXPECT_EQ(meetings.CopyMember("K2")->m_strMeetingId, "m2");
  EXPECT_TRUE(meetings.TakeMeeting("m1").meetings.empty()) << "taken once";
  r.meetings.front()->Clear();
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

// The work server's calls come from the UI thread and from every socket thread
// at once; each takes the registry's lock itself. Clients joining and leaving
// concurrently must leave exactly the ones that stayed, each member announced
// once and pointing back at its own client.
TEST_F(MeetingRegistryTest, ConcurrentJoinsAndLeavesLoseNoClientAndNoMember) {
  constexpr int kThreads = 8;
  constexpr int kClientsPerThread = 50;
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  const tagOpenPlan plan = meetings.PlanOpen("m1", "lesson", noParam, {}, 1000000);
  ASSERT_TRUE(plan.bCreate);
  ASSERT_TRUE(meetings.Open(plan, "m1", "lesson", true, 1, noParam, {}).bJoined);
  const std::int64_t opened = meetings.Snapshot("m1")->llCreateTime;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kClientsPerThread; ++i) {
        const auto connId = static_cast<std::uint32_t>(100 + t * kClientsPerThread + i);
        const std::string key = "K" + std::to_string(connId);
        tagJoinResult joined = meetings.Join("m1", "lesson", connId, {Announced(key)}, 1000000);
        EXPECT_TRUE(joined.bJoined);
        std::vector<std::uint32_t> data;
        // Every other client leaves again at once.
        if (i % 2 == 1) {
          EXPECT_TRUE(meetings.LeaveAsMeetingClient("m1", connId, data));
        }
        const std::vector<std::uint32_t> listed = meetings.MeetingClients("m1");
        EXPECT_EQ(std::count(listed.begin(), listed.end(), connId), i % 2 == 1 ? 0 : 1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::optional<tagMeetingView> meeting = meetings.Snapshot("m1");
  ASSERT_TRUE(meeting);
  EXPECT_EQ(meeting->llCreateTime, opened) << "the meeting opened first is still there";
  std::vector<std::uint32_t> expected{1};
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kClientsPerThread; i += 2) expected.push_back(static_cast<std::uint32_t>(100 + t * kClientsPerThread + i));
  }
  std::vector<std::uint32_t> clients = meeting->meetingClients;
  std::sort(clients.begin(), clients.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(clients, expected);
  ASSERT_EQ(meeting->members.size(), static_cast<std::size_t>(kThreads * kClientsPerThread));
  EXPECT_EQ(meetings.GetMemberCount(), meeting->members.size());
  for (const tagUserBoardInfo& member : meeting->members) {
    const std::uint32_t announcer = static_cast<std::uint32_t>(std::stoul(member.m_strBoardKey.substr(1)));
    // A client that left takes its members' links with it.
    const bool stayed = (announcer - 100) % 2 == 0;
    EXPECT_EQ(member.m_dwValue, stayed ? announcer : 0u) << member.m_strBoardKey;
  }
  for (auto& m : meetings.TakeAllMeetings().meetings) m->Clear();
}

// The answer cards change a member only through UpdateMember (UI thread) while
// work clients join and leave on socket threads, copying the linked members for
// their replies, and readers copy whole members: every copy shows answers,
// current question and last answer of one and the same moment, and the link the
// board gave.
TEST_F(MeetingRegistryTest, MemberCopiesAreWholeWhileAnswersAreRecorded) {
  constexpr int kAnswers = 1500;
  constexpr int kJoins = 300;
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  auto board = meetings.BoardOnline(7, "B1", 3, false);
  ASSERT_TRUE(board);
  const tagOpenPlan plan = meetings.PlanOpen("m1", "lesson", noParam, {Announced("B1")}, 1000);
  ASSERT_TRUE(meetings.Open(plan, "m1", "lesson", true, 1, noParam, {Announced("B1")}).bJoined);

  // What a whole copy holds after n recorded answers.
  auto checkWhole = [](const tagUserBoardInfo& m) {
    const std::size_t n = m.m_mapAnswers.size();
    if (n == 0) return m.m_strCurQuestionId.empty() && m.m_strLastAnswer.empty();
    const std::string last = "q" + std::to_string(n - 1);
    auto it = m.m_mapAnswers.find(last);
    if (m.m_strCurQuestionId != last || it == m.m_mapAnswers.end()) return false;
    if (m.m_strLastAnswer != it->second.m_strAnswer || m.m_strLastAnswer != "A" + std::to_string(n - 1)) return false;
    for (const auto& [id, answer] : m.m_mapAnswers) {
      if (answer.m_strQuestionId != id || answer.m_strBoardKey != "B1") return false;
    }
    return true;
  };

  std::thread ui([&] {
    for (int i = 0; i < kAnswers; ++i) {
      const std::string id = "q" + std::to_string(i);
      const bool found = meetings.UpdateMember("B1", [&](tagUserBoardInfo& m) {
        m.AddAnswer(1, id)->m_strAnswer = "A" + std::to_string(i);
        m.m_strCurQuestionId = id;
        m.m_strLastAnswer = "A" + std::to_string(i);
      });
      EXPECT_TRUE(found);
    }
  });
  std::thread socket([&] {
    for (int i = 0; i < kJoins; ++i) {
      const auto connId = static_cast<std::uint32_t>(100 + i);
      const tagJoinResult joined = meetings.Join("m1", "lesson", connId, {Announced("B1")}, 1000);
      EXPECT_TRUE(joined.bJoined);
      ASSERT_EQ(joined.linkedMembers.size(), 1u);
      EXPECT_EQ(joined.linkedMembers[0].m_strBoardKey, "B1");
      EXPECT_EQ(joined.linkedMembers[0].m_strLinkText, board->m_strNumber);
      EXPECT_EQ(joined.linkedMembers[0].m_dwValue, connId);
      std::vector<std::uint32_t> data;
      EXPECT_TRUE(meetings.LeaveAsMeetingClient("m1", connId, data));
      const std::optional<tagUserBoardInfo> copy = meetings.CopyMember("B1");
      ASSERT_TRUE(copy);
      EXPECT_TRUE(checkWhole(*copy)) << copy->m_mapAnswers.size() << " answers, current " << copy->m_strCurQuestionId
                                     << ", last " << copy->m_strLastAnswer;
      EXPECT_EQ(copy->m_strLinkText, board->m_strNumber);
      // A copy of the whole meeting is of one moment too: the client that just
      // left is gone from the list and from its member's link.
      const std::optional<tagMeetingView> view = meetings.Snapshot("m1");
      ASSERT_TRUE(view);
      EXPECT_EQ(view->meetingClients, std::vector<std::uint32_t>{1});
      ASSERT_EQ(view->members.size(), 1u);
      EXPECT_TRUE(checkWhole(view->members[0])) << view->members[0].m_mapAnswers.size() << " answers";
      EXPECT_EQ(view->members[0].m_dwValue, 0u);
    }
  });
  ui.join();
  socket.join();

  const std::optional<tagUserBoardInfo> final = meetings.CopyMember("B1");
  ASSERT_TRUE(final);
  EXPECT_EQ(final->m_mapAnswers.size(), static_cast<std::size_t>(kAnswers));
  EXPECT_TRUE(checkWhole(*final));
  EXPECT_EQ(final->m_dwValue, 0u) << "the last joiner left";
  tagMeetingRemains remains = meetings.TakeAllMeetings();
  meetings.Release(remains);
}

// A pushed text reaches the online boards of the meeting's own members: a member
// that moved to another meeting, an offline board and a key the meeting does not
// list are left out.
TEST_F(MeetingRegistryTest, OnlineBoardsOfAMeetingAreThoseOfItsOwnMembers) {
  auto m1 = Open("m1");
  auto m2 = Open("m2");
  meetings.BoardOnline(11, "ON1", 3, false);
  meetings.BoardOnline(12, "ON2", 3, false);
  meetings.BoardOnline(13, "MOVED", 3, false);
  meetings.BoardOnline(14, "OFF", 3, false);
  meetings.BoardOffline(14, "OFF");
  meetings.EnterMembers(m1, 1, {Announced("ON1"), Announced("ON2"), Announced("MOVED"), Announced("OFF")});
  meetings.EnterMembers(m2, 2, {Announced("MOVED", "m2")});
  struct Case {
    const char* what;
    std::string meetingId;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> connections;
  };
  const Case cases[] = {
      {"no keys: every own member online", "m1", {}, {11, 12}},
      {"listed keys in their order", "m1", {"ON2", "ON1"}, {12, 11}},
      {"a member that moved on, an offline board, an unknown key", "m1", {"MOVED", "OFF", "NONE"}, {}},
      {"the meeting the member moved to", "m2", {}, {13}},
      {"no such meeting", "m9", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(meetings.OnlineBoardsOf(c.meetingId, c.keys), c.connections);
  }
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

// The board sweep keeps an offline board that some member uses; the others go
// at the fifth miss, and the next pass removes them.
TEST_F(MeetingRegistryTest, BoardSweepKeepsBoardsOfMembers) {
  auto m1 = Open("m1");
  for (const char* id : {"KEPT", "GONE"}) {
    meetings.BoardOnline(1, id, 3, false);
    meetings.BoardOffline(1, id);
  }
  meetings.EnterMembers(m1, 1, {Announced("KEPT")});
  int removed = 0;
  for (int pass = 0; pass <= CBoardRegistry::kMissesToDrop; ++pass) removed += meetings.SweepBoards();
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(meetings.FindBoard("KEPT"));
  EXPECT_FALSE(meetings.FindBoard("GONE"));
  tagMeetingRemains remains = meetings.TakeAllMeetings();
  ASSERT_EQ(remains.members.size(), 1u);
  meetings.Release(remains);
  EXPECT_TRUE(remains.members.empty());
  EXPECT_EQ(meetings.GetMemberCount(), 0u);
}

// A board's report goes to its member's own meeting with a copy of the member in
// the board's state; an online board without one joins the current meeting.
TEST_F(MeetingRegistryTest, BoardReportsGoToTheMembersMeeting) {
  auto m1 = Open("m1");
  auto current = Open("current");
  meetings.EnterMembers(m1, 7, {Announced("B1")});
  meetings.MakeCurrent(current, 9);
  auto b1 = meetings.BoardOnline(1, "B1", 3, false);
  auto b2 = meetings.BoardOnline(2, "B2", 3, false);
  std::vector<tagUserBoardInfo> report;
  EXPECT_EQ(meetings.ReportBoard(*b1, true, report), m1);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].m_strBoardKey, "B1");
  EXPECT_EQ(report[0].m_byBoardState, kBoardOnline);
  report.clear();
  EXPECT_EQ(meetings.ReportBoard(*b2, true, report), current);
  ASSERT_EQ(report.size(), 1u);
  ASSERT_TRUE(meetings.CopyMember("B2"));
  EXPECT_EQ(meetings.CopyMember("B2")->m_strMeetingId, "current");
  EXPECT_FALSE(meetings.CopyMember("B3"));
  report.clear();
  meetings.BoardOffline(2, "B2");
  EXPECT_EQ(meetings.ReportBoard(*b2, false, report), current);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].m_byBoardState, kBoardOnline);
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

// A key's one look: the member with its own meeting (even when another one is
// current) and its board while live; a change made there is the member's.
TEST_F(MeetingRegistryTest, WithMemberSeesTheMemberItsMeetingAndItsLiveBoard) {
  auto m1 = Open("m1");
  auto current = Open("current");
  meetings.EnterMembers(m1, 7, {Announced("ON"), Announced("OFF"), Announced("NEVER")});
  meetings.MakeCurrent(current, 9);
  auto on = meetings.BoardOnline(1, "ON", 3, false);
  auto off = meetings.BoardOnline(2, "OFF", 3, false);
  meetings.BoardOffline(2, "OFF");
  struct Case {
    const char* key;
    bool found;
    const char* meetingId;  // "" when the lambda did not run
    std::shared_ptr<tagQZBoardInfo> board;
  };
  const Case cases[] = {
      {"ON", true, "m1", on},
      {"OFF", true, "m1", off},  // offline is still live
      {"NEVER", true, "m1", nullptr},
      {"NOBODY", false, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string meetingId;
    std::shared_ptr<tagQZBoardInfo> board;
    const bool found = meetings.WithMember(c.key, [&](tagUserBoardInfo& member, const CMeetingInfo* meeting,
                                                      const std::shared_ptr<tagQZBoardInfo>& live) {
      meetingId = meeting != nullptr ? meeting->MeetingId() : "<none>";
      board = live;
      member.m_nInputMode = 4;
    });
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(meetingId, c.meetingId);
    EXPECT_EQ(board, c.board);
    if (c.found) {
      EXPECT_EQ(meetings.CopyMember(c.key)->m_nInputMode, 4) << "the change is the member's";
    }
  }
  for (auto& meeting : meetings.TakeAllMeetings().meetings) meeting->Clear();
}

// What leaves the registry is a copy: a later change of the meeting or the
// member, or the meeting's end, leaves the copies taken before as they were.
TEST_F(MeetingRegistryTest, CopiesAreIndependentOfLaterChanges) {
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  struct Case {
    const char* what;
    std::function<void(CMeetingRegistry&)> change;
  };
  const Case cases[] = {
      {"a member's answer is recorded",
       [](CMeetingRegistry& r) {
         r.UpdateMember("K1", [](tagUserBoardInfo& m) { m.AddAnswer(1, "q9")->m_strAnswer = "changed"; });
       }},
      {"another client joins with a member",
       [](CMeetingRegistry& r) { r.Join("m1", "lesson", 8, {tagUserBoardInfo("m1", "v", "K2")}, 1000); }},
      {"the owner leaves",
       [](CMeetingRegistry& r) {
         std::vector<std::uint32_t> data;
         r.LeaveAsMeetingClient("m1", 7, data);
       }},
      {"the meeting ends",
       [](CMeetingRegistry& r) {
         tagMeetingRemains remains = r.TakeMeeting("m1");
         r.Release(remains);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tagOpenPlan plan = meetings.PlanOpen("m1", "lesson", noParam, {Announced("K1")}, 1000);
    ASSERT_TRUE(meetings.Open(plan, "m1", "lesson", true, 7, noParam, {Announced("K1")}).bJoined);
    ASSERT_TRUE(meetings.UpdateMember("K1", [](tagUserBoardInfo& m) { m.AddAnswer(1, "q1")->m_strAnswer = "A"; }));
    const std::optional<tagMeetingView> view = meetings.Snapshot("m1");
    const std::optional<tagUserBoardInfo> member = meetings.CopyMember("K1");
    ASSERT_TRUE(view && member);

    c.change(meetings);

    EXPECT_EQ(view->dwOwnerConnId, 7u);
    EXPECT_EQ(view->meetingClients, std::vector<std::uint32_t>{7});
    EXPECT_EQ(view->MemberKeys(), std::vector<std::string>{"K1"});
    ASSERT_NE(view->FindMember("K1"), nullptr);
    EXPECT_EQ(view->FindMember("K1")->m_dwValue, 7u);
    EXPECT_EQ(view->FindMember("K1")->m_mapAnswers.size(), 1u);
    EXPECT_EQ(member->m_dwValue, 7u);
    ASSERT_EQ(member->m_mapAnswers.size(), 1u);
    EXPECT_EQ(member->m_mapAnswers.at("q1").m_strAnswer, "A");
    tagMeetingRemains remains = meetings.TakeAllMeetings();
    meetings.Release(remains);
  }
}

// A plan names its meeting by id: a meeting that ended between the plan and the
// opening is not found, and nobody enters a meeting that is no longer there.
TEST_F(MeetingRegistryTest, OpeningAMeetingThatEndedAfterThePlanEntersNobody) {
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  Open("m1");
  const tagOpenPlan plan = meetings.PlanOpen("m1", "m1-name", noParam, {Announced("K1")}, 1000);
  ASSERT_TRUE(plan.bFound);
  ASSERT_FALSE(plan.bCreate);
  tagMeetingRemains remains = meetings.TakeMeeting("m1");
  meetings.Release(remains);
  const tagJoinResult result = meetings.Open(plan, "m1", "m1-name", true, 7, noParam, {Announced("K1")});
  EXPECT_FALSE(result.bFound);
  EXPECT_FALSE(result.bJoined);
  EXPECT_FALSE(meetings.CopyMember("K1")) << "a member of a meeting nobody can reach";
  EXPECT_EQ(meetings.GetMemberCount(), 0u);
  EXPECT_TRUE(meetings.MeetingIds().empty());
}

// One key's look runs in one taking of the lock: while socket threads join and
// leave, every look finds the member linked to a client the meeting lists (or
// to none), and the board the registry holds for the key.
TEST_F(MeetingRegistryTest, WithMemberSeesOneMomentWhileClientsJoinAndLeave) {
  constexpr int kJoins = 400;
  constexpr int kLooks = 2000;
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  auto board = meetings.BoardOnline(1, "B1", 3, false);
  const tagOpenPlan plan = meetings.PlanOpen("m1", "lesson", noParam, {Announced("B1")}, 1000);
  ASSERT_TRUE(meetings.Open(plan, "m1", "lesson", true, 1, noParam, {Announced("B1")}).bJoined);

  std::atomic<bool> done{false};
  std::thread socket([&] {
    for (int i = 0; i < kJoins; ++i) {
      const auto connId = static_cast<std::uint32_t>(100 + i);
      EXPECT_TRUE(meetings.Join("m1", "lesson", connId, {Announced("B1")}, 1000).bJoined);
      std::vector<std::uint32_t> data;
      EXPECT_TRUE(meetings.LeaveAsMeetingClient("m1", connId, data));
    }
    done = true;
  });
  // Looks go on for as long as the clients come and go.
  int looked = 0;
  for (int i = 0; i < kLooks || !done; ++i) {
    meetings.WithMember("B1", [&](tagUserBoardInfo& member, const CMeetingInfo* meeting,
                                  const std::shared_ptr<tagQZBoardInfo>& live) {
      ++looked;
      ASSERT_NE(meeting, nullptr);
      EXPECT_EQ(live, board);
      if (member.m_dwValue != 0) {
        EXPECT_TRUE(meeting->HasMeetingClient(member.m_dwValue)) << member.m_dwValue;
      }
    });
  }
  socket.join();
  EXPECT_GE(looked, kLooks);
  const std::optional<tagUserBoardInfo> final = meetings.CopyMember("B1");
  ASSERT_TRUE(final);
  EXPECT_EQ(final->m_dwValue, 0u) << "the last joiner left";
  EXPECT_EQ(meetings.MeetingClients("m1"), std::vector<std::uint32_t>{1});
  tagMeetingRemains remains = meetings.TakeAllMeetings();
  meetings.Release(remains);
}

// Meetings open and close on socket threads while the UI thread records answers
// in a meeting that stays and the sweep runs: the meeting that stays keeps every
// answer, and what the others entered leaves with them.
TEST_F(MeetingRegistryTest, ConcurrentOpenCloseAndAnswersKeepEveryTotal) {
  constexpr int kOpeners = 4;
  constexpr int kRounds = 60;
  constexpr int kAnswers = 600;
  const CMeetingRegistry::ParamTest noParam = [](const std::string&) { return false; };
  const tagOpenPlan stayPlan = meetings.PlanOpen("stay", "lesson", noParam, {Announced("S1")}, 1000);
  ASSERT_TRUE(meetings.Open(stayPlan, "stay", "lesson", true, 1, noParam, {Announced("S1", "stay")}).bJoined);

  std::vector<std::thread> threads;
  for (int t = 0; t < kOpeners; ++t) {
    threads.emplace_back([&, t] {
      const auto connId = static_cast<std::uint32_t>(10 + t);
      for (int round = 0; round < kRounds; ++round) {
        const std::string id = "t" + std::to_string(t) + "r" + std::to_string(round);
        const std::vector<tagUserBoardInfo> announced{Announced(id + "a", id), Announced(id + "b", id)};
        const tagOpenPlan plan = meetings.PlanOpen(id, id, noParam, announced, 1000);
        ASSERT_TRUE(plan.bCreate) << id;
        const tagJoinResult opened = meetings.Open(plan, id, id, true, connId, noParam, announced);
        EXPECT_TRUE(opened.bJoined) << id;
        EXPECT_EQ(opened.ownMembers.size(), 2u) << id;
        EXPECT_EQ(meetings.OwnMemberKeys(id), (std::vector<std::string>{id + "a", id + "b"}));
        tagMeetingRemains remains = meetings.TakeMeeting(id);
        EXPECT_EQ(remains.members.size(), 2u) << id;
        EXPECT_EQ(remains.clients, std::vector<std::uint32_t>{connId});
        meetings.Release(remains);
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kAnswers; ++i) {
      const std::string q = "q" + std::to_string(i);
      const bool found = meetings.WithMember("S1", [&](tagUserBoardInfo& member, const CMeetingInfo* meeting,
                                                      const std::shared_ptr<tagQZBoardInfo>&) {
        EXPECT_TRUE(meeting != nullptr && meeting->MeetingId() == "stay");
        member.AddAnswer(1, q)->m_strAnswer = q;
      });
      EXPECT_TRUE(found);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      bool anyWithoutOwner = false;
      tagMeetingRemains remains = meetings.SweepMeetings(anyWithoutOwner);
      EXPECT_TRUE(remains.meetings.empty()) << "every meeting has its owner";
      meetings.Release(remains);
      for (const std::string& id : meetings.MeetingIds()) {
        if (const std::optional<tagMeetingView> view = meetings.Snapshot(id)) {
          EXPECT_EQ(view->strMeetingId, id);
          EXPECT_EQ(view->meetingClients.size(), 1u) << id;
        }
      }
    }
  });
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(meetings.MeetingIds(), std::vector<std::string>{"stay"});
  EXPECT_EQ(meetings.GetMemberCount(), 1u);
  const std::optional<tagUserBoardInfo> stayed = meetings.CopyMember("S1");
  ASSERT_TRUE(stayed);
  EXPECT_EQ(stayed->m_mapAnswers.size(), static_cast<std::size_t>(kAnswers));
  tagMeetingRemains remains = meetings.TakeAllMeetings();
  meetings.Release(remains);
}

// The registry is the board server's board hub: boards that identify
// themselves come online in it, and each change is posted once the lock is let
// go, code 0 for every identification and code 1 for a record that went offline.
TEST(MeetingRegistryBoardHub, TheBoardServerFeedsItAndItPostsEachChange) {
  using namespace std::chrono_literals;
  qztest::CRecordingSink events;
  CMeetingRegistry meetings{CServerSettings{}, [] { return kStart; }, &events};
  CManualExecutor ui;  // the test's thread is the server's UI thread
  CWFServer server(&meetings, &events, ui);
  ASSERT_TRUE(server.Start(0));
  std::vector<std::unique_ptr<CBoardSimulator>> sims;
  for (int i = 0; i < 3; ++i) {
    sims.push_back(std::make_unique<CBoardSimulator>());
    ASSERT_TRUE(sims.back()->Connect("127.0.0.1", server.GetListenPort()));
    ASSERT_TRUE(sims.back()->Identify("H" + std::to_string(i), 4, 41));
  }
  ASSERT_TRUE(events.WaitCount(kEvBoardOnline, 3));
  ASSERT_EQ(meetings.GetBoards().size(), 3u);
  auto h0 = meetings.FindBoard("H0");
  EXPECT_EQ(h0->m_nFrameValue.load(), 40);
  EXPECT_EQ(h0->m_nMode.load(), 4);
  sims[0]->StreamStroke(30, 0, 1000, 1000, 50, 50);
  ASSERT_TRUE(qztest::PollUntil([&] { return h0->GetPointCount() == 30; }));
  EXPECT_EQ(meetings.BoardOffline(99, "H0"), nullptr) << "not H0's connection";
  sims[1]->Close();
  auto h1 = meetings.FindBoard("H1");
  ASSERT_TRUE(events.WaitCount(kEvBoardOffline, 1));
  EXPECT_EQ(h1->m_nState.load(), kBoardOffline);

  server.Stop();
  EXPECT_EQ(h0->m_nState.load(), kBoardOffline) << "stopping reports every board offline";
  EXPECT_EQ(h0->m_dwConnID.load(), 0u);
  EXPECT_EQ(h0->GetPointCount(), 30);
  EXPECT_EQ(events.Count(kEvBoardOnline), 3u);
  EXPECT_EQ(events.Count(kEvBoardOffline), 3u);
  EXPECT_TRUE(sims[2]->WaitClosed(10s));
  meetings.ClearBoards();
  EXPECT_TRUE(meetings.GetBoards().empty());
}

}  // namespace
