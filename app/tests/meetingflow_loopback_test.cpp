// The meetings side of the work link over loopback: the real board and work
// servers, board sender and meeting flow on a UI loop of their own, with
// simulated boards and work clients. Opening meetings, members moving and
// their notices, a meeting client leaving, ending meetings, pushed texts and
// board-state reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/boardsender.h"
#include "app/eventloop.h"
#include "app/hubeventdispatch.h"
#include "app/meetingflow.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/serverconfig.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/sendtesttable.h"
#include "net/wfserver.h"
#include "net/workserver.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"
#include "tools/worksim.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;

// Both servers on ephemeral ports, the send thread, and the loop (the UI
// thread) on a thread of its own. Param is "CLASS". Board records go to the
// registry and their comings and goings to the meeting flow; work-client
// messages go to the meeting flow, and when one asks for the end of the
// program the loop ends.
class LiveLink final : private IHubEventHandler {
 public:
  LiveLink() {
    m_ini = "/tmp/meet_work_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count) + ".ini";
    std::ofstream(m_ini) << "[SysInfo]\nParam=CLASS\n";
    m_config.SetIniPath(Utf8ToWide(m_ini));
    m_config.ReadConfig();
    m_sender->BuildBlankFrames();
    m_ok = m_wfServer->Start(0) && m_workServer->Start(0);
    m_sender->Start();
    m_thread = std::thread([this] {
      m_loop.Run();
      m_ended = true;
      // The components stop and go on the UI thread once its loop ended, when
      // the test has read what they left.
      m_release.get_future().wait();
      m_sender->Stop();
      m_workServer->Stop();
      m_wfServer->Stop();
      m_flow.reset();
      m_sender.reset();
      m_workServer.reset();
      m_wfServer.reset();
    });
  }
  ~LiveLink() override {
    m_loop.Quit();
    m_release.set_value();
    m_thread.join();
    ::unlink(m_ini.c_str());
  }
  bool Ok() const { return m_ok; }
  CMeetingRegistry& Meetings() { return m_meetings; }
  CWorkServer& WorkServer() { return *m_workServer; }
  bool Ended() const { return m_ended.load(); }
  int Quits() const { return m_quits.load(); }

  // A connected meeting (3) or data (4) client whose init was answered.
  std::unique_ptr<CWorkClientSim> Client(int kind) {
    auto sim = std::make_unique<CWorkClientSim>();
    if (!sim->Connect("127.0.0.1", m_workServer->GetListenPort())) return nullptr;
    sim->InitClient(kind);
    if (!sim->WaitForType(kJWInitClientReply, 1, kWait)) return nullptr;
    return sim;
  }
  // A board that identified itself and whose online event the UI thread handled.
  std::unique_ptr<CBoardSimulator> Board(const std::string& id) {
    auto sim = std::make_unique<CBoardSimulator>();
    if (!sim->Connect("127.0.0.1", m_wfServer->GetListenPort()) || !sim->Identify(id, 3)) return nullptr;
    if (!qztest::PollUntil([&] { return m_meetings.FindOnlineBoard(id) != nullptr; })) return nullptr;
    if (!Settled()) return nullptr;
    return sim;
  }
  // Waits until everything posted so far was handled on the UI thread.
  bool Settled() {
    std::atomic<bool> done{false};
    m_loop.PostTask([&] { done = true; });
    return qztest::PollUntil([&] { return done.load(); });
  }
  // Meeting fields that socket threads change are read on a copy.
  std::optional<tagMeetingView> Meeting(const std::string& meetingId) { return m_meetings.Snapshot(meetingId); }

 private:
  void OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) override {
    m_flow->ReportBoardState(board, online);
  }
  void OnBoardKeyEvent(std::unique_ptr<PenEvent>) override {}
  void OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) override {
    if (m_flow->HandleWorkMsg(event->m_dwConnID, *event->m_pMsg)) {
      ++m_quits;
      m_loop.Quit();
    }
    FreeMsgEvent(std::move(event));
  }
  void OnRemoteLinkEvent(std::uint32_t, bool) override {}
  void OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) override { FreeMsgEvent(std::move(event)); }

  static inline std::atomic<int> s_count{0};
  std::string m_ini;
  CServerConfig m_config;
  CEventLoop m_loop;
  // Hands each posted event to its handler here on the loop's thread.
  CHubEventPoster m_events{m_loop, *this};
  // The board server's board hub; posts boards coming and going to the loop.
  CMeetingRegistry m_meetings{CServerSettings(&m_config), [this] { return m_config.GetStartTime(); }, &m_events};
  CSendTestTable m_tests;  // no send test runs here
  // Made before the loop runs; stopped and freed on its thread once it ended.
  std::optional<CWFServer> m_wfServer{std::in_place, &m_meetings, &m_events, m_loop, CServerSettings(&m_config)};
  std::optional<CWorkServer> m_workServer{std::in_place, m_meetings, m_events, m_loop, CServerSettings(&m_config)};
  std::optional<CBoardSender> m_sender{
      std::in_place, [this](std::uint32_t connId, const std::string& cmd) { m_wfServer->SendCmd(connId, cmd); },
      m_loop, m_meetings, m_tests};
  std::optional<CMeetingFlow> m_flow{std::in_place, m_meetings, *m_workServer, *m_sender, m_loop};
  bool m_ok = false;
  std::atomic<int> m_quits{0};
  std::atomic<bool> m_ended{false};
  std::promise<void> m_release;  // the test is done with the components
  std::thread m_thread;
};

template <class T>
std::vector<std::shared_ptr<T>> Of(const CWorkClientSim& sim, int type) {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& m : sim.MessagesOfType(type))
    if (auto t = std::dynamic_pointer_cast<T>(m)) out.push_back(t);
  return out;
}

std::shared_ptr<CJWInitMeetingReplyMsg> OpenMeeting(CWorkClientSim& sim, const std::string& id, const std::string& name,
                                                    int mode, const std::vector<tagUserBoardInfo>& members = {}) {
  const std::size_t before = sim.MessagesOfType(kJWInitMeetingReply).size();
  sim.InitMeeting(id, name, mode, members);
  if (!sim.WaitForType(kJWInitMeetingReply, before + 1, kWait)) return nullptr;
  return Of<CJWInitMeetingReplyMsg>(sim, kJWInitMeetingReply).back();
}

tagUserBoardInfo Member(const std::string& meetingId, const std::string& user, const std::string& board) {
  return tagUserBoardInfo(meetingId, user, board);
}

TEST(MeetingFlowLoopback, InitMeetingMatrix) {
  LiveLink live;
  ASSERT_TRUE(live.Ok());
  auto board = live.Board("B1");
  ASSERT_NE(board, nullptr);

  // Rows run in order on one link; each row has a client of its own, which
  // stays connected.
  struct Row {
    const char* what;
    int mode;
    const char* meetingId;
    const char* name;
    bool announceB1;
    int code;  // -1: no reply at all
    std::size_t replyMembers;
    bool owner;  // the requester owns the meeting afterwards
    std::vector<std::string> meetingsAfter;
    const char* currentAfter;
  };
  const Row rows[] = {
      {"open a new meeting", 1, "M1", "room", true, 1, 1, true, {"M1"}, ""},
      {"open it again while owned", 1, "M1", "room", false, 3, 0, false, {"M1"}, ""},
      {"join it by its name", 2, "M1", "room", false, 4, 1, false, {"M1"}, ""},
      {"join it by another name", 2, "M1", "wrong", false, 5, 0, false, {"M1"}, ""},
      {"join a missing meeting", 2, "none", "room", false, 6, 0, false, {"M1"}, ""},
      {"open the Param meeting", 1, "P1", "CLASS", false, 1, 1, true, {"P1"}, "P1"},
      {"open another while one is current", 1, "M2", "room", false, -1, 0, false, {"P1"}, "P1"},
      {"open a second Param meeting", 1, "P2", "CLASS", false, 0, 0, false, {"P2"}, ""},
      {"take over the ownerless meeting", 1, "P2", "CLASS", false, 2, 1, true, {"P2"}, "P2"},
  };
  std::vector<std::unique_ptr<CWorkClientSim>> clients;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clients.push_back(live.Client(3));
    ASSERT_NE(clients.back(), nullptr);
    CWorkClientSim& sim = *clients.back();
    std::vector<tagUserBoardInfo> members;
    if (row.announceB1) members.push_back(Member(row.meetingId, "u1", "B1"));
    if (row.code < 0) {
      // No reply: a later request on the same connection is the only answer.
      sim.InitMeeting(row.meetingId, row.name, row.mode, members);
      auto probe = OpenMeeting(sim, "none", "room", 2);
      ASSERT_NE(probe, nullptr);
      EXPECT_EQ(sim.MessagesOfType(kJWInitMeetingReply).size(), 1u);
      EXPECT_EQ(probe->m_byResult, 6);
    } else {
      auto reply = OpenMeeting(sim, row.meetingId, row.name, row.mode, members);
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->m_byResult, row.code);
      EXPECT_EQ(reply->m_strMeetingId, row.meetingId);
      ASSERT_EQ(reply->m_vecMembers.size(), row.replyMembers);
      for (const auto& m : reply->m_vecMembers) {
        EXPECT_EQ(m.m_strBoardKey, "B1");
        EXPECT_EQ(m.m_strLinkText, live.Meetings().FindBoard("B1")->m_strNumber);
        EXPECT_EQ(m.m_byBoardState, 2);
      }
      if (row.code <= 3) {
        EXPECT_NE(reply->m_ullFirstTime, 0u);
      } else if (row.code >= 5) {
        EXPECT_EQ(reply->m_ullFirstTime, 0u);
      }
      const std::optional<tagMeetingView> m = live.Meeting(row.meetingId);
      const bool owns = m && m->dwOwnerConnId == reply->m_dwConnId;
      EXPECT_EQ(owns, row.owner);
    }
    EXPECT_EQ(live.Meetings().MeetingIds(), row.meetingsAfter);
    EXPECT_EQ(live.Meetings().CurrentId(), row.currentAfter);
  }
  // Clearing for a Param meeting closed the clients of the meetings it ended.
  EXPECT_TRUE(clients[0]->WaitClosed(kWait));
  EXPECT_TRUE(clients[2]->WaitClosed(kWait));
  EXPECT_TRUE(clients[5]->WaitClosed(kWait));
}

TEST(MeetingFlowLoopback, MeetingClientLeavingParksDataClientsAndReturningNotifiesTheOthers) {
  LiveLink live;
  ASSERT_TRUE(live.Ok());
  auto b1 = live.Board("B1");
  auto b2 = live.Board("B2");
  ASSERT_TRUE(b1 && b2);
  auto owner = live.Client(3);
  auto other = live.Client(3);
  auto data = live.Client(4);
  ASSERT_TRUE(owner && other && data);
  auto opened = OpenMeeting(*owner, "M", "room", 1, {Member("M", "u1", "B1")});
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(opened->m_byResult, 1);
  auto joined = OpenMeeting(*other, "M", "room", 2, {Member("M", "u2", "B2")});
  ASSERT_NE(joined, nullptr);
  ASSERT_EQ(joined->m_byResult, 4);
  const std::uint32_t otherId = joined->m_dwConnId;
  data->AddBoards("M", {"B1"}, {0});
  std::optional<tagMeetingView> meeting;
  ASSERT_TRUE(qztest::PollUntil([&] {
    meeting = live.Meeting("M");
    return meeting && meeting->dataClients.size() == 1;
  }));
  const std::uint32_t dataId = meeting->dataClients[0];

  owner->Close();
  ASSERT_TRUE(qztest::PollUntil([&] {
    meeting = live.Meeting("M");
    return meeting && meeting->dwOwnerConnId == 0;
  }));
  {
    EXPECT_EQ(meeting->meetingClients, std::vector<std::uint32_t>{otherId});
    const tagUserBoardInfo* m1 = meeting->FindMember("B1");
    const tagUserBoardInfo* m2 = meeting->FindMember("B2");
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->m_dwValue, 0u);
    EXPECT_EQ(m1->m_byBoardState, 0);
    EXPECT_EQ(m2->m_dwValue, otherId);
    EXPECT_EQ(m2->m_byBoardState, 2);
  }
  auto dataRecord = live.WorkServer().FindClient(dataId);
  ASSERT_NE(dataRecord, nullptr);
  // The close path parks the data clients after it gave up the ownership.
  ASSERT_TRUE(qztest::PollUntil([&] { return dataRecord->GetParkedMeetingId() == "M"; }));
  EXPECT_EQ(dataRecord->GetMeetingId(), "");

  // The meeting client comes back in time: it owns the meeting again, the
  // other meeting client hears of the members it brought, the data client
  // resumes.
  auto back = live.Client(3);
  ASSERT_NE(back, nullptr);
  auto reopened = OpenMeeting(*back, "M", "room", 1, {Member("M", "u1b", "B1")});
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->m_byResult, 2);
  ASSERT_TRUE(other->WaitForType(kJWInitMembers, 1, kWait));
  auto notice = Of<CJWInitMembersMsg>(*other, kJWInitMembers).back();
  ASSERT_EQ(notice->m_vecMembers.size(), 1u);
  EXPECT_EQ(notice->m_vecMembers[0].m_strBoardKey, "B1");
  EXPECT_EQ(notice->m_vecMembers[0].m_strUserId, "u1b");
  EXPECT_EQ(dataRecord->GetMeetingId(), "M");
  EXPECT_TRUE(back->MessagesOfType(kJWInitMembers).empty()) << "the notice is for the others";
  meeting = live.Meeting("M");
  ASSERT_TRUE(meeting);
  EXPECT_EQ(meeting->nIdleCount, 0);
}

TEST(MeetingFlowLoopback, UnitMeetingEndsTheMeetingAndOnRequestTheProgram) {
  struct Case {
    const char* what;
    bool fromDataClient;
    const char* meetingId;
    int endFlag;
    bool ended;  // the meeting is gone
    bool quits;
  } const cases[] = {
      {"end the meeting", false, "M", 0, true, false},
      {"end the meeting and the program", false, "M", 1, true, true},
      {"an unknown meeting still ends the program", false, "nope", 1, false, true},
      {"a data client is ignored", true, "M", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveLink live;
    ASSERT_TRUE(live.Ok());
    auto board = live.Board("B1");
    auto owner = live.Client(3);
    auto data = live.Client(4);
    ASSERT_TRUE(board && owner && data);
    // M is the second of three meetings; the others stay whatever happens to it.
    live.Meetings().AddMeeting("A", "a", 0, 0);
    auto opened = OpenMeeting(*owner, "M", "room", 1, {Member("M", "u1", "B1")});
    ASSERT_NE(opened, nullptr);
    live.Meetings().AddMeeting("C", "c", 0, 0);
    ASSERT_TRUE(live.Meetings().CopyMember("B1"));

    CWorkClientSim& sender = c.fromDataClient ? *data : *owner;
    CJWUnitMeetingMsg unit(sender.NextId());
    unit.m_strMeetingId = c.meetingId;
    unit.m_nEndFlag = c.endFlag;
    ASSERT_TRUE(sender.SendMsg(unit));
    if (c.quits) {
      ASSERT_TRUE(qztest::PollUntil([&] { return live.Ended(); }));
      EXPECT_EQ(live.Quits(), 1);
    } else if (c.fromDataClient) {
      // Its next message on the same connection shows the unit was handled.
      data->AddBoards("M", {"B1"}, {0});
      ASSERT_TRUE(live.Meeting("M"));
      ASSERT_TRUE(qztest::PollUntil([&] {
        const std::optional<tagMeetingView> meeting = live.Meeting("M");
        return meeting && !meeting->dataClients.empty();
      }));
    } else {
      ASSERT_TRUE(owner->WaitClosed(kWait)) << "the requester works in the meeting it ended";
      ASSERT_TRUE(live.Settled());
    }
    EXPECT_EQ(!live.Meeting("M"), c.ended);
    const std::vector<std::string> ids = live.Meetings().MeetingIds();
    const std::vector<std::string> left = c.ended ? std::vector<std::string>{"A", "C"}
                                                  : std::vector<std::string>{"A", "M", "C"};
    EXPECT_EQ(ids, left);
    EXPECT_TRUE(live.Meeting("A"));
    EXPECT_TRUE(live.Meeting("C"));
    EXPECT_EQ(!live.Meetings().CopyMember("B1"), c.ended);
    if (!c.quits) {
      EXPECT_FALSE(live.Ended());
      EXPECT_EQ(live.Quits(), 0);
    }
  }
}

bool HasFrame(const CBoardSimulator& board, const std::vector<std::uint8_t>& frame) {
  for (const auto& f : board.Received())
    if (f == frame) return true;
  return false;
}

TEST(MeetingFlowLoopback, PushReachesTheListedOrAllMembersOnlineBoards) {
  LiveLink live;
  ASSERT_TRUE(live.Ok());
  auto b1 = live.Board("B1");
  auto b2 = live.Board("B2");
  auto b4 = live.Board("B4");
  ASSERT_TRUE(b1 && b2 && b4);
  auto teacher = live.Client(3);
  auto elsewhere = live.Client(3);
  auto loner = live.Client(3);
  ASSERT_TRUE(teacher && elsewhere && loner);
  // B3 never connects; B4 belongs to another meeting.
  ASSERT_NE(OpenMeeting(*teacher, "M", "room", 1,
                        {Member("M", "u1", "B1"), Member("M", "u2", "B2"), Member("M", "u3", "B3")}),
            nullptr);
  auto m2 = OpenMeeting(*elsewhere, "M2", "room", 2);
  ASSERT_NE(m2, nullptr);
  ASSERT_TRUE(live.Meetings().AddMeeting("M2", "room2", 0, 0));
  live.Meetings().EnterMembers("M2", m2->m_dwConnId, {Member("M2", "u4", "B4")});

  struct Case {
    const char* what;
    CWorkClientSim* sender;
    std::vector<std::string> keys;
    const char* text;
    std::vector<CBoardSimulator*> reached;
  } const cases[] = {
      {"listed keys", teacher.get(), {"B1", "B3", "B4", "B9"}, "hi", {b1.get()}},
      {"every member", teacher.get(), {}, "all", {b1.get(), b2.get()}},
      {"a client without a meeting", loner.get(), {}, "none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CJWPushMsg push(c.sender->NextId());
    push.m_nPosition = 2;
    push.m_nFontFlag = 1;
    push.m_strText = c.text;
    push.m_vecBoardKeys = c.keys;
    const auto frame = HexToBytes(textframe::BuildTextFrame(push));
    const std::size_t replies = c.sender->MessagesOfType(kJWPushReply).size();
    ASSERT_TRUE(c.sender->SendMsg(push));
    ASSERT_TRUE(c.sender->WaitForType(kJWPushReply, replies + 1, kWait));
    auto reply = Of<CJWPushReplyMsg>(*c.sender, kJWPushReply).back();
    EXPECT_EQ(reply->m_strPushId, push.m_strMsgId);
    EXPECT_EQ(reply->m_nResult, 1);
    for (CBoardSimulator* board : c.reached) EXPECT_TRUE(qztest::PollUntil([&] { return HasFrame(*board, frame); }));
  }
  // The ring is first in, first out: once the last frames arrived, a frame for
  // a board outside the meeting would have gone out before them.
  for (const char* text : {"hi", "all", "none"}) {
    CJWPushMsg probe("x");
    probe.m_nPosition = 2;
    probe.m_nFontFlag = 1;
    probe.m_strText = text;
    EXPECT_FALSE(HasFrame(*b4, HexToBytes(textframe::BuildTextFrame(probe)))) << text;
  }
  EXPECT_FALSE(HasFrame(*b2, HexToBytes([] {
    CJWPushMsg probe("x");
    probe.m_nPosition = 2;
    probe.m_nFontFlag = 1;
    probe.m_strText = "hi";
    return textframe::BuildTextFrame(probe);
  }())));
}

TEST(MeetingFlowLoopback, BoardStateGoesToTheMembersOwnMeeting) {
  LiveLink live;
  ASSERT_TRUE(live.Ok());
  auto teacher = live.Client(3);
  auto current = live.Client(3);
  ASSERT_TRUE(teacher && current);
  ASSERT_NE(OpenMeeting(*teacher, "M", "room", 1, {Member("M", "u5", "B5")}), nullptr);
  // The Param meeting becomes current beside M (as after a second Param
  // opening and a take-over): its owner is `current`, which takes over the
  // ownerless meeting registered beforehand.
  ASSERT_TRUE(live.Meetings().AddMeeting("P", "CLASS", 0, 0));
  auto probe = OpenMeeting(*current, "P", "CLASS", 1);
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->m_byResult, 2);
  ASSERT_EQ(live.Meetings().CurrentId(), "P");
  const std::optional<tagMeetingView> p = live.Meeting("P");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->dwOwnerConnId, probe->m_dwConnId);
  ASSERT_EQ(p->meetingClients, std::vector<std::uint32_t>{probe->m_dwConnId});

  auto b5 = live.Board("B5");
  ASSERT_NE(b5, nullptr);
  ASSERT_TRUE(teacher->WaitForType(kJWInitMembers, 1, kWait));
  auto toTeacher = Of<CJWInitMembersMsg>(*teacher, kJWInitMembers).back();
  EXPECT_EQ(toTeacher->m_strMeetingId, "M");
  ASSERT_EQ(toTeacher->m_vecMembers.size(), 1u);
  EXPECT_EQ(toTeacher->m_vecMembers[0].m_strBoardKey, "B5");
  EXPECT_EQ(toTeacher->m_vecMembers[0].m_byBoardState, 2);

  auto b6 = live.Board("B6");
  ASSERT_NE(b6, nullptr);
  ASSERT_TRUE(current->WaitForType(kJWInitMembers, 1, kWait));
  auto toCurrent = Of<CJWInitMembersMsg>(*current, kJWInitMembers);
  ASSERT_EQ(toCurrent.size(), 1u) << "B5 is not the current meeting's member";
  EXPECT_EQ(toCurrent[0]->m_strMeetingId, "P");
  ASSERT_EQ(toCurrent[0]->m_vecMembers.size(), 1u);
  EXPECT_EQ(toCurrent[0]->m_vecMembers[0].m_strBoardKey, "B6");
  EXPECT_EQ(toCurrent[0]->m_vecMembers[0].m_dwValue, probe->m_dwConnId);
  EXPECT_FALSE(toCurrent[0]->m_vecMembers[0].m_strLinkText.empty());

  b5->Close();
  ASSERT_TRUE(teacher->WaitForType(kJWMembersState, 1, kWait));
  auto state = Of<CJWMembersStateMsg>(*teacher, kJWMembersState).back();
  EXPECT_EQ(state->m_vecBoardKeys, std::vector<std::string>{"B5"});
  EXPECT_EQ(state->m_vecStates, std::vector<std::uint8_t>{1});
  EXPECT_TRUE(current->MessagesOfType(kJWMembersState).empty());
}

}  // namespace
