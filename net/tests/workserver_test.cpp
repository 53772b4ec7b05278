// The work server over real loopback sockets with simulated work clients, a small
// test hub and (where boards stream) the board server with simulated boards.
#include "net/workserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "boardproto/boardcmd.h"
#include "common/jwmsg.h"
#include "common/msgcodec.h"
#include "common/msgframe.h"
#include "common/qztmmsg.h"
#include "common/serverconfig.h"
#include "common/tmbasicinfo.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"
#include "platform/openfilelimit.h"
#include "tools/boardsim.h"
#include "tools/manualexecutor.h"
#include "tools/procmemory.h"
#include "tools/tcpconnect.h"
#include "tools/testworkhub.h"
#include "tools/worksim.h"
#include "tools/pollwait.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;

// Appends n points to a board as its socket thread would; a point's time is its
// index, so a receiver can tell which point it got.
void AddPoints(tagQZBoardInfo& board, int n) {
  board.Receive(board.m_dwConnID.load(), [&] {
    for (int i = 0; i < n; ++i) {
      tagQZDataPacket* slot = board.NextPointSlot();
      slot->m_byStatus = kPenMove;
      slot->m_byBitsB = 1;
      slot->m_nTime = board.GetPointCount();
      slot->m_fNormX = 0.25f;
      slot->m_fNormFlipY = 0.5f;
      slot->m_fPressure = 100.0f;
      board.AddPoint(slot);
    }
  });
}

// The sequence numbers a client received for a board, in arrival order.
std::vector<int> Seqs(const CWorkClientSim& sim, const std::string& boardId) {
  std::vector<int> out;
  for (const auto& p : sim.Points(boardId)) out.push_back(p.seq);
  return out;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

class WorkServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub.SetWorkServer(&server);
    ASSERT_TRUE(StartOnUi());
    port = server.GetListenPort();
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    hub.RunOnUi([&] {
      server.Stop();
      hub.SetWorkServer(nullptr);
      owned.reset();
    });
  }

  // The server's UI-thread-only calls run on the hub's UI thread, as in the program.
  std::unique_ptr<CWorkServer> MakeOnUi() {
    std::unique_ptr<CWorkServer> made;
    hub.RunOnUi([&] { made = std::make_unique<CWorkServer>(hub.Meetings(), hub, hub, CServerSettings(&config)); });
    return made;
  }
  bool StartOnUi() {
    bool started = false;
    hub.RunOnUi([&] { started = server.Start(0); });
    return started;
  }

  // A connected client after its init reply; its connection id in *connId.
  std::unique_ptr<CWorkClientSim> Client(int kind, CONNID* connId = nullptr) {
    auto sim = std::make_unique<CWorkClientSim>();
    EXPECT_TRUE(sim->Connect("127.0.0.1", port));
    const std::string id = sim->InitClient(kind);
    EXPECT_TRUE(sim->WaitForType(kJWInitClientReply, 1, kDeadline));
    if (connId != nullptr) {
      *connId = ConnOf(id);
    }
    return sim;
  }
  // The connection a request came from, as the hub saw it.
  CONNID ConnOf(const std::string& msgId) {
    CONNID conn = 0;
    hub.WaitFor(
        [&](const auto& records) {
          for (const auto& r : records) {
            if (r.msg->m_strMsgId == msgId) {
              conn = r.connId;
              return true;
            }
          }
          return false;
        },
        kDeadline);
    return conn;
  }
  // Opens a meeting as a meeting client and waits for the reply.
  std::shared_ptr<CJWInitMeetingReplyMsg> Open(CWorkClientSim& sim, const std::string& meetingId,
                                               const std::string& name, int mode,
                                               const std::vector<tagUserBoardInfo>& members = {}) {
    const std::size_t before = sim.MessagesOfType(kJWInitMeetingReply).size();
    sim.InitMeeting(meetingId, name, mode, members);
    if (!sim.WaitForType(kJWInitMeetingReply, before + 1, kDeadline)) return nullptr;
    return std::static_pointer_cast<CJWInitMeetingReplyMsg>(sim.MessagesOfType(kJWInitMeetingReply).back());
  }
  // A data client following the boards of an open meeting.
  std::unique_ptr<CWorkClientSim> DataClient(const std::string& meetingId, const std::vector<std::string>& boards,
                                             const std::vector<std::int32_t>& starts, CONNID* connId = nullptr) {
    auto sim = Client(kWKDataClient, connId);
    EXPECT_TRUE(sim->AddBoards(meetingId, boards, starts));
    return sim;
  }

  CServerConfig config;
  CTestWorkHub hub{CServerSettings(&config)};
  std::unique_ptr<CWorkServer> owned = MakeOnUi();
  CWorkServer& server = *owned;
  // The board servers some cases stream through are started and stopped by the
  // test itself: for them its thread is the UI thread.
  CManualExecutor boardsUi;
  USHORT port = 0;
};

// ---- data clients -----------------------------------------------------------------------

TEST_F(WorkServerTest, DataClientGetsEveryPointOnceInOrderAndAnAckMovesItBack) {
  auto board = hub.AddOnlineBoard("B1");
  AddPoints(*board, 25);
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto data = DataClient("m1", {"B1"}, {0});

  ASSERT_TRUE(data->WaitForPoints("B1", 25, kDeadline));
  EXPECT_EQ(Seqs(*data, "B1"), Range(0, 25));
  const auto packets = data->Packets();
  ASSERT_EQ(packets.size(), 3u);
  const int firstSeqs[] = {0, 10, 20};
  const int counts[] = {10, 10, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(packets[i].firstSeq, firstSeqs[i]);
    EXPECT_EQ(packets[i].count, counts[i]);
  }
  for (const auto& p : data->Points("B1")) {
    EXPECT_EQ(static_cast<int>(p.point.m_dwTime), p.seq) << "the point of its own sequence";
    EXPECT_EQ(p.point.m_byStatus, (1 << 4) | kPenMove);
    EXPECT_FLOAT_EQ(p.point.m_fX, 0.5f);
    EXPECT_FLOAT_EQ(p.point.m_fY, 0.25f);
  }

  // Points that arrive later follow; an acknowledgement sends the client back.
  AddPoints(*board, 5);
  ASSERT_TRUE(data->WaitForPoints("B1", 30, kDeadline));
  ASSERT_TRUE(data->Ack("B1", 12));
  ASSERT_TRUE(data->WaitForPoints("B1", 30 + 18, kDeadline));
  std::vector<int> expected = Range(0, 30);
  for (int s : Range(12, 30)) expected.push_back(s);
  EXPECT_EQ(Seqs(*data, "B1"), expected);
}

// A data client that joins late and reads slower than the boards wrote (about
// 25,000 points a second while 8 boards hold 150,000 points each) is paced, not
// overrun: it stays connected and gets every board's points once and in order.
TEST_F(WorkServerTest, SlowReaderStaysConnectedAndGetsEveryPointInOrder) {
  constexpr int kBoards = 8;
  constexpr int kHeld = 150000;
  constexpr int kPointsPerSecond = 25000;
  constexpr auto kRun = 20s;  // an overrun reader is dropped within seconds; a slow machine takes longer
  std::vector<std::string> ids;
  for (int b = 0; b < kBoards; ++b) {
    ids.push_back("S" + std::to_string(b));
    AddPoints(*hub.AddOnlineBoard(ids.back()), kHeld);
  }
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));

  // Reader thread only, read after Close joined it.
  std::map<std::string, int> next;
  int wrong = 0;
  std::int64_t received = 0;
  CWorkClientSim::Clock::time_point first{};
  CWorkClientSim sim;
  sim.SetPointHandler([&](const std::string& boardId, int seq, const PackedPenPoint& point,
                          CWorkClientSim::Clock::time_point arrival) {
    int& expected = next[boardId];
    if (seq != expected || static_cast<int>(point.m_dwTime) != seq) ++wrong;
    expected = seq + 1;
    if (received++ == 0) first = arrival;
    // The reader takes no more than its rate: the rest waits in the socket.
    const auto due = first + std::chrono::microseconds(received * 1000000 / kPointsPerSecond);
    if (due > CWorkClientSim::Clock::now()) std::this_thread::sleep_until(due);
  });
  ASSERT_TRUE(sim.Connect("127.0.0.1", port));
  sim.InitClient(kWKDataClient);
  ASSERT_TRUE(sim.WaitForType(kJWInitClientReply, 1, kDeadline));
  ASSERT_TRUE(sim.AddBoards("m1", ids, std::vector<std::int32_t>(kBoards, 0)));
  EXPECT_FALSE(sim.WaitClosed(std::chrono::duration_cast<std::chrono::milliseconds>(kRun)))
      << "the server dropped the reader";
  EXPECT_EQ(server.GetClientCount(), 2u);
  sim.Close();
  EXPECT_GT(received, 0);
  EXPECT_EQ(wrong, 0) << "points lost, repeated or out of order";
}

TEST_F(WorkServerTest, StartPositionsAndAcknowledgementsNeverGoBelowZero) {
  struct Case {
    const char* what;
    std::int32_t start;
    int ack;  // INT32_MIN: none
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"start -1 clamps to the first point", -1, INT32_MIN, Range(0, 4)},
      {"start 2 skips two points", 2, INT32_MIN, Range(2, 4)},
      {"an ack below the base restarts at 0", 3, -7, {3, 0, 1, 2, 3}},
  };
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = "C" + std::to_string(n++);
    AddPoints(*hub.AddOnlineBoard(id), 4);
    auto data = DataClient("m1", {id}, {c.start});
    const std::size_t first = c.ack == INT32_MIN ? c.expected.size() : static_cast<std::size_t>(4 - c.start);
    ASSERT_TRUE(data->WaitForPoints(id, first, kDeadline));
    if (c.ack != INT32_MIN) {
      ASSERT_TRUE(data->Ack(id, c.ack));
      ASSERT_TRUE(data->WaitForPoints(id, c.expected.size(), kDeadline));
    }
    EXPECT_EQ(Seqs(*data, id), c.expected);
  }
}

TEST_F(WorkServerTest, OfflineBoardIsSkippedAndResumesWhereItStopped) {
  auto board = hub.AddOnlineBoard("B1", 7);
  AddPoints(*board, 3);
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto data = DataClient("m1", {"B1"}, {0});
  ASSERT_TRUE(data->WaitForPoints("B1", 3, kDeadline));

  hub.BoardOffline(7, "B1");
  AddPoints(*board, 3);
  hub.AddOnlineBoard("B1", 8);
  ASSERT_TRUE(data->WaitForPoints("B1", 6, kDeadline));
  EXPECT_EQ(Seqs(*data, "B1"), Range(0, 6));
}

TEST_F(WorkServerTest, ManyBoardsAreSplitOverSmallMessagesAndNothingIsLost) {
  constexpr int kBoards = 300;
  std::vector<std::string> ids;
  std::vector<std::int32_t> starts;
  for (int i = 0; i < kBoards; ++i) {
    ids.push_back(std::string(60, 'b') + std::to_string(i));  // long ids: big packets
    starts.push_back(0);
    AddPoints(*hub.AddOnlineBoard(ids.back()), 25);
  }
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto data = DataClient("m1", ids, starts);
  ASSERT_TRUE(data->WaitFor([&] { return data->PointCount() >= kBoards * 25u; }, kDeadline));
  EXPECT_EQ(data->BadFrames(), 0u);
  EXPECT_LE(data->LargestBody(), CWorkServer::kDataBodyBudget);
  EXPECT_GT(data->DataMessages(), 3u * 4u) << "each pass of 300 boards needs several messages";
  for (const auto& id : ids) {
    ASSERT_EQ(Seqs(*data, id), Range(0, 25)) << id;
  }
}

TEST_F(WorkServerTest, RefusedSendsLeavePositionsWhereTheyWere) {
  auto board = hub.AddOnlineBoard("B1");
  AddPoints(*board, 25);
  // A record whose connection does not exist: every send is refused.
  WKClientStruct ghost(0, 4242, "nowhere");
  ghost.m_nState.store(kWKInitialised);
  ghost.SetMeetingId("m1");
  auto followed = ghost.AddClientBoard(board);
  followed->m_nSeqBase.store(0);
  const auto result = server.PumpBoardsData(ghost);
  EXPECT_FALSE(result.sent);
  EXPECT_FALSE(result.pending) << "a refused send is not retried at once";
  EXPECT_EQ(followed->m_nSendIndex.load(), 0);
  // Once the client is going, a pass gives back what it took.
  ghost.m_nState.store(kWKDetached);
  EXPECT_TRUE(server.PumpBoardsData(ghost).sent);
  EXPECT_EQ(followed->m_nSendIndex.load(), 0);
}

TEST_F(WorkServerTest, BoardsStreamedByTheBoardServerReachTwoDataClients) {
  CWFServer boards(&hub, &hub, boardsUi, CServerSettings(&config));
  ASSERT_TRUE(boards.Start(0));
  CBoardSimulator sim;
  ASSERT_TRUE(sim.Connect("127.0.0.1", boards.GetListenPort()));
  ASSERT_TRUE(sim.Identify("PEN1"));
  ASSERT_TRUE(qztest::PollUntil([&] { return hub.FindBoard("PEN1") != nullptr; }));
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto first = DataClient("m1", {"PEN1"}, {0});
  auto second = DataClient("m1", {"PEN1"}, {0});

  constexpr int kFrames = 120;
  ASSERT_EQ(sim.StreamStroke(kFrames, 0, 100, 100, 50, 40), kFrames);
  auto board = hub.FindBoard("PEN1");
  ASSERT_TRUE(qztest::PollUntil([&] { return board->GetPointCount() >= kFrames; }));
  for (auto* c : {first.get(), second.get()}) {
    ASSERT_TRUE(c->WaitForPoints("PEN1", kFrames, kDeadline));
    EXPECT_EQ(Seqs(*c, "PEN1"), Range(0, kFrames));
  }
  // Both senders used one cached packed form per point.
  int length = 0;
  EXPECT_NE(board->GetPoint(0)->CachedBytes(length), nullptr);
  boards.Stop();
}

// A board that sends its mode-and-size frame right behind its identifying frame,
// in one write: the ranges it gives are those its points are normalised with.
TEST_F(WorkServerTest, RangesSentBehindTheIdentifyingFrameReachThePoints) {
  CWFServer boards(&hub, &hub, boardsUi, CServerSettings(&config));
  ASSERT_TRUE(boards.Start(0));
  CBoardSimulator sim;
  ASSERT_TRUE(sim.Connect("127.0.0.1", boards.GetListenPort()));
  std::vector<std::uint8_t> bytes = boardcmd::MakeCmdFrame(boardcmd::kCmdBoardId, "RNG1");
  for (const auto& frame : {boardcmd::MakeModeSizeFrame(4, 10000, 20000, 1024, 0),
                            boardcmd::MakePenFrame(boardcmd::kKindPos, boardcmd::kSubRange, 1000, 5000, 10)}) {
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(sim.Send(bytes));
  ASSERT_TRUE(qztest::PollUntil([&] {
    auto board = hub.FindBoard("RNG1");
    return board && board->GetPointCount() == 1;
  }));
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto data = DataClient("m1", {"RNG1"}, {0});
  ASSERT_TRUE(data->WaitForPoints("RNG1", 1, kDeadline));
  const auto point = data->Points("RNG1")[0].point;
  EXPECT_FLOAT_EQ(point.m_fX, 0.75f);  // (20000 - 5000) / 20000
  EXPECT_FLOAT_EQ(point.m_fY, 0.1f);   // 1000 / 10000
  boards.Stop();
}

// ---- receiving -----------------------------------------------------------------------------

std::vector<std::uint8_t> Frame(std::uint8_t type, const std::vector<std::uint8_t>& body) {
  return BuildFrame(type, body.data(), body.size());
}

TEST_F(WorkServerTest, HostileFramesAreDroppedAndTheConnectionKeepsServing) {
  CJWInitClientMsg init("x1");
  init.m_nClientKind = kWKMeetingClient;
  const std::vector<std::uint8_t> initBody = EncodeMsgBody(init);
  CQZTMPaperMsg paper("p1");
  tagQZTMDataPacket blob(kQZTMYesNo, 0);
  blob.m_nLength = 10;
  paper.m_vecBlobs.push_back(blob);
  paper.m_nBlobTotal = 10;
  std::vector<std::uint8_t> paperPart = EncodeMsgBody(paper);
  std::vector<std::uint8_t> shortPaper{static_cast<std::uint8_t>(paperPart.size() & 0xFF),
                                       static_cast<std::uint8_t>(paperPart.size() >> 8)};
  shortPaper.insert(shortPaper.end(), paperPart.begin(), paperPart.end());
  shortPaper.insert(shortPaper.end(), 4, 0xAA);  // 4 bytes where 10 were declared

  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;
  };
  const Case cases[] = {
      {"array claiming 2^31 elements", Frame(kJWInitMeeting, {0xDD, 0x80, 0x00, 0x00, 0x00, 0xA1, 'x'})},
      {"string claiming 4 GiB", Frame(kJWPush, {0x93, 0xA1, 'x', 0x10, 0xDB, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"map instead of array", Frame(kJWInitClient, {0x81, 0x01, 0x02})},
      {"body type differs from the frame's", Frame(kJWAddDownBoards, initBody)},
      {"answer card blobs shorter than declared", Frame(kQZTMPaper, shortPaper)},
      {"truncated msgpack", Frame(kJWInitClient, {0x93, 0xA2, 'x'})},
      {"a type the server only sends", Frame(kJWInitMembers, initBody)},
      {"garbage before a frame", {0x01, 0xFE, 0x02, 0xFD, 0x00}},
  };
  auto sim = std::make_unique<CWorkClientSim>();
  ASSERT_TRUE(sim->Connect("127.0.0.1", port));
  std::size_t replies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim->SendRaw(c.frame));
    ASSERT_TRUE(sim->SendMsg(init));
    ASSERT_TRUE(sim->WaitForType(kJWInitClientReply, ++replies, kDeadline));
  }
  EXPECT_FALSE(sim->IsClosedByPeer());
  for (const auto& r : hub.Records()) {
    EXPECT_EQ(r.type, kJWInitClient) << "only the valid frames reached the hub";
  }
  EXPECT_EQ(hub.CountType(kJWInitClient), replies);
}

TEST_F(WorkServerTest, FramesSplitAnywhereArePostedInOrder) {
  auto sim = std::make_unique<CWorkClientSim>();
  ASSERT_TRUE(sim->Connect("127.0.0.1", port));
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 3; ++i) {
    CJWPushMsg push("push" + std::to_string(i));
    push.m_strText = std::string(30000, static_cast<char>('a' + i));  // frames larger than a receive chunk
    const auto f = BuildMsgFrame(push);
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  for (std::size_t done = 0; done < bytes.size(); done += 777) {
    ASSERT_TRUE(sim->SendRaw({bytes.begin() + done, bytes.begin() + std::min(done + 777, bytes.size())}));
  }
  ASSERT_TRUE(hub.WaitFor([](const auto& r) { return r.size() >= 3; }, kDeadline));
  const auto records = hub.Records();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].msg->m_strMsgId, "push" + std::to_string(i));
  }
}

// ---- init client ----------------------------------------------------------------------------

TEST_F(WorkServerTest, InitClientStoresTheKindAndRepliesWithTheRequestId) {
  struct Case {
    const char* what;
    int first;
    int second;  // 0: no second init
  };
  const Case cases[] = {
      {"meeting client", kWKMeetingClient, 0},
      {"data client", kWKDataClient, 0},
      {"unknown kind stored as it is", 9, 0},
      {"data client becomes a meeting client", kWKDataClient, kWKMeetingClient},
      {"meeting client becomes a data client", kWKMeetingClient, kWKDataClient},
      {"data client inits again", kWKDataClient, kWKDataClient},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sim = std::make_unique<CWorkClientSim>();
    ASSERT_TRUE(sim->Connect("127.0.0.1", port));
    const std::string id = sim->InitClient(c.first);
    ASSERT_TRUE(sim->WaitForType(kJWInitClientReply, 1, kDeadline));
    auto reply = std::static_pointer_cast<CJWInitClientReplyMsg>(sim->MessagesOfType(kJWInitClientReply)[0]);
    EXPECT_EQ(reply->m_strMsgId, id);
    EXPECT_EQ(reply->m_nState, 3);
    if (c.second != 0) {
      const std::string again = sim->InitClient(c.second);
      ASSERT_TRUE(sim->WaitForType(kJWInitClientReply, 2, kDeadline));
      EXPECT_EQ(sim->MessagesOfType(kJWInitClientReply)[1]->m_strMsgId, again);
    }
    auto client = server.FindClient(ConnOf(id));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->m_nKind.load(), c.second != 0 ? c.second : c.first);
    EXPECT_EQ(client->m_nState.load(), kWKInitialised);
  }
}

// A meeting client that inits again as a data client follows boards like any
// data client; inits repeated after that start no second sender.
TEST_F(WorkServerTest, RepeatedInitAsDataClientReceivesEveryPointOnce) {
  auto board = hub.AddOnlineBoard("B1");
  AddPoints(*board, 25);
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto sim = Client(kWKMeetingClient);
  for (std::size_t n = 2; n <= 3; ++n) {
    sim->InitClient(kWKDataClient);
    ASSERT_TRUE(sim->WaitForType(kJWInitClientReply, n, kDeadline));
  }
  ASSERT_TRUE(sim->AddBoards("m1", {"B1"}, {0}));
  ASSERT_TRUE(sim->WaitForPoints("B1", 25, kDeadline));
  AddPoints(*board, 25);
  ASSERT_TRUE(sim->WaitForPoints("B1", 50, kDeadline));
  EXPECT_EQ(Seqs(*sim, "B1"), Range(0, 50));
}

// ---- init meeting ---------------------------------------------------------------------------

TEST_F(WorkServerTest, InitMeetingAnswersEveryResultCode) {
  auto owner = Client(kWKMeetingClient);
  auto second = Client(kWKMeetingClient);
  auto third = Client(kWKMeetingClient);

  auto r = Open(*owner, "m1", "lesson", 1);  // nothing current: created and owned
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_byResult, 1);
  EXPECT_NE(r->m_ullFirstTime, 0u);

  struct Case {
    const char* what;
    CWorkClientSim* client;
    const char* meetingId;
    const char* name;
    int mode;
    int code;
    bool withTimes;
  };
  const Case cases[] = {
      {"open a meeting that has an owner", second.get(), "m1", "lesson", 1, 3, true},
      {"join with the right name", second.get(), "m1", "lesson", 2, 4, true},
      {"join with another name", third.get(), "m1", "other", 2, 5, false},
      {"join a meeting that does not exist", third.get(), "m9", "lesson", 2, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = Open(*c.client, c.meetingId, c.name, c.mode);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_byResult, c.code);
    EXPECT_EQ(reply->m_strMeetingId, c.meetingId);
    EXPECT_EQ(reply->m_ullFirstTime != 0, c.withTimes);
    EXPECT_TRUE(reply->m_vecMembers.empty());
  }

  // The owner leaves: the next opener owns the meeting again (code 2).
  owner->Close();
  ASSERT_TRUE(qztest::PollUntil([&] {
    const std::optional<tagMeetingView> m = hub.Snapshot("m1");
    return m && m->dwOwnerConnId == 0;
  }));
  r = Open(*third, "m1", "lesson", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_byResult, 2);
}

std::vector<tagUserBoardInfo> Members(const std::string& meetingId, const std::string& prefix, int n) {
  std::vector<tagUserBoardInfo> members;
  for (int i = 0; i < n; ++i) {
    members.emplace_back(meetingId, "u" + std::to_string(i), prefix + std::to_string(i));
  }
  return members;
}

TEST_F(WorkServerTest, MeetingAndMemberCapsRefuseWithTheFailureReplies) {
  tagServerLimits limits;
  limits.nMeetingsPerClient = 2;
  limits.nMembersPerMeeting = 3;
  config.SetLimits(limits);
  // The latest configuration of the process is not the one the server was given.
  CServerConfig unrelated;
  auto first = Client(kWKMeetingClient);
  auto second = Client(kWKMeetingClient);
  struct Case {
    const char* what;
    CWorkClientSim* client;
    const char* meetingId;
    int mode;
    std::vector<tagUserBoardInfo> members;
    int code;
  };
  const Case cases[] = {
      {"a first meeting", first.get(), "m1", 1, Members("m1", "A", 3), 1},
      {"a second meeting", first.get(), "m2", 1, {}, 1},
      {"a third meeting is past the client's cap", first.get(), "m3", 1, {}, 3},
      {"another client still opens meetings", second.get(), "m3", 1, {}, 1},
      {"a meeting announced with too many members", second.get(), "m4", 1, Members("m4", "C", 4), 3},
      {"a join that would add a fourth member", second.get(), "m1", 2, Members("m1", "B", 1), 5},
      {"a join naming members it already has", second.get(), "m1", 2, Members("m1", "A", 3), 4},
      {"empty board keys never count", second.get(), "m2", 2, std::vector<tagUserBoardInfo>(5, tagUserBoardInfo("m2", "u", "")), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = Open(*c.client, c.meetingId, "lesson", c.mode, c.members);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->m_byResult, c.code);
    EXPECT_EQ(reply->m_strMeetingId, c.meetingId);
  }
  EXPECT_FALSE(hub.HasMeeting("m4"));
  const std::optional<tagMeetingView> m1 = hub.Snapshot("m1");
  ASSERT_TRUE(m1);
  EXPECT_EQ(m1->members.size(), 3u);
  EXPECT_EQ(m1->FindMember("B0"), nullptr);
}

// One meeting client opening meetings with many members as fast as it can: the
// server holds no more than the caps allow, and a normal meeting and data client
// keep working.
TEST_F(WorkServerTest, AFloodingWorkClientStaysWithinItsCaps) {
  tagServerLimits limits;
  limits.nMeetingsPerClient = 5;
  limits.nMembersPerMeeting = 1000;
  config.SetLimits(limits);
  auto board = hub.AddOnlineBoard("B1");
  AddPoints(*board, 30);
  auto normal = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*normal, "n1", "lesson", 1));
  auto data = DataClient("n1", {"B1"}, {0});

  auto flood = Client(kWKMeetingClient);
  hub.SetKeepMembers(false);  // what the server holds is measured, not the test's records
  const long before = procmemory::ResidentKb();
  constexpr int kMeetings = 200;
  // Each request as soon as the last was answered: what the server keeps is
  // measured, not a queue of requests in flight.
  for (int i = 0; i < kMeetings; ++i) {
    const std::string id = "f" + std::to_string(i);
    ASSERT_FALSE(flood->InitMeeting(id, "lesson", 1, Members(id, id + "-", 1000)).empty());
    ASSERT_TRUE(flood->WaitForType(kJWInitMeetingReply, static_cast<std::size_t>(i) + 1, kDeadline));
  }
  const long growthKb = procmemory::ResidentKb() - before;
  int opened = 0;
  for (const auto& msg : flood->MessagesOfType(kJWInitMeetingReply)) {
    const int code = std::static_pointer_cast<CJWInitMeetingReplyMsg>(msg)->m_byResult;
    EXPECT_TRUE(code == 1 || code == 3) << code;
    opened += code == 1 ? 1 : 0;
  }
  EXPECT_EQ(opened, limits.nMeetingsPerClient);
  ASSERT_TRUE(data->WaitForPoints("B1", 30, kDeadline));
  EXPECT_EQ(Seqs(*data, "B1"), Range(0, 30));
  ASSERT_TRUE(Open(*normal, "n2", "lesson", 1));
  std::cout << "flooding work client: " << kMeetings << " meetings of 1000 members asked, " << opened
            << " opened, resident growth " << growthKb << " KiB\n";
  // Held in full the members would take over 100 MiB.
  if (!procmemory::kSanitized) {
    EXPECT_LT(growthKb, 48 * 1024);
  }
}

// Connections that never send a byte cost little, give back what they took when
// they close, are closed once silent too long, and never stand in the way of a
// real client.
TEST_F(WorkServerTest, IdleConnectionsAreCheapAndClosedWhenSilent) {
  ASSERT_EQ(RaiseOpenFileLimit().nError, 0);
  const auto waitCount = [&](std::size_t n) {
    return qztest::PollUntil([&] { return server.GetClientCount() == n; }, 60s);
  };
  constexpr int kIdle = 1000;
  const long before = procmemory::ResidentKb();
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) {
    const int fd = ConnectTcp("127.0.0.1", port);
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  ASSERT_TRUE(waitCount(kIdle));
  const long openKb = procmemory::ResidentKb() - before;
  auto normal = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*normal, "n1", "lesson", 1));
  for (int fd : idle) close(fd);
  ASSERT_TRUE(waitCount(1));
  const long closedKb = procmemory::ResidentKb() - before;
  std::cout << kIdle << " idle work connections: resident growth " << openKb << " KiB open, " << closedKb
            << " KiB after they closed\n";
  // The old receive path took 98 KiB per connection before a byte arrived.
  if (!procmemory::kSanitized) {
    EXPECT_LT(openKb, kIdle * 40);
    EXPECT_LT(closedKb, kIdle * 40);
  }

  // With a short time-out the silent ones are closed by the server.
  hub.RunOnUi([&] { server.Stop(); });
  tagServerLimits limits;
  limits.nIdentifyTimeout = 3;  // time enough for a real client's init on a busy machine
  config.SetLimits(limits);
  ASSERT_TRUE(StartOnUi());
  port = server.GetListenPort();
  auto real = Client(kWKMeetingClient);
  idle.clear();
  for (int i = 0; i < 20; ++i) {
    idle.push_back(ConnectTcp("127.0.0.1", port));
    ASSERT_GE(idle.back(), 0);
  }
  for (int fd : idle) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    char byte = 0;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "closed by the server";
    close(fd);
  }
  ASSERT_TRUE(waitCount(1));
  EXPECT_FALSE(real->IsClosedByPeer()) << "a client that sent its init stays";
  ASSERT_TRUE(Open(*real, "n2", "lesson", 1));
}

TEST_F(WorkServerTest, ParamMeetingReplacesTheCurrentOneAndANonParamOneGetsNoReply) {
  const std::string ini = ::testing::TempDir() + "wks_param.ini";
  {
    std::ofstream f(ini);
    f << "[SysInfo]\nParam=classroom\n";
  }
  config.SetIniPath(std::wstring(ini.begin(), ini.end()));
  config.ReadConfig();
  hub.AddOnlineBoard("B1");

  auto a = Client(kWKMeetingClient);
  auto r = Open(*a, "p1", "classroom", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_byResult, 1);
  ASSERT_EQ(r->m_vecMembers.size(), 1u) << "the current meeting gets a member per online board";
  EXPECT_EQ(r->m_vecMembers[0].m_strBoardKey, "B1");

  // A current meeting exists: some other meeting is not opened and not answered.
  auto c = Client(kWKMeetingClient);
  c->InitMeeting("x1", "private", 1);
  ASSERT_TRUE(hub.WaitFor(
      [](const auto& recs) {
        for (const auto& rec : recs) {
          if (rec.type == kJWInitMeeting && static_cast<const CJWInitMeetingMsg&>(*rec.msg).m_strMeetingId == "x1")
            return true;
        }
        return false;
      },
      kDeadline));
  hub.RunOnUi([] {});
  EXPECT_TRUE(c->MessagesOfType(kJWInitMeetingReply).empty());

  // Another Param meeting replaces the current one; its opener does not own it.
  auto b = Client(kWKMeetingClient);
  r = Open(*b, "p2", "classroom", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_byResult, 0);
  EXPECT_FALSE(hub.HasMeeting("x1"));
  EXPECT_FALSE(hub.HasMeeting("p1"));
  const std::optional<tagMeetingView> p2 = hub.Snapshot("p2");
  ASSERT_TRUE(p2);
  EXPECT_EQ(p2->dwOwnerConnId, 0u);
  // Clearing p1 disconnected its client.
  EXPECT_TRUE(a->WaitClosed(kDeadline));
  std::remove(ini.c_str());
}

TEST_F(WorkServerTest, MembersNoticeGoesOnlyToTheOtherMeetingClients) {
  hub.AddOnlineBoard("B1");
  auto other = Client(kWKMeetingClient);
  auto owner = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*owner, "m1", "lesson", 1));
  ASSERT_TRUE(Open(*other, "m1", "lesson", 2));
  owner->Close();
  ASSERT_TRUE(qztest::PollUntil([&] {
    const std::optional<tagMeetingView> m = hub.Snapshot("m1");
    return m && m->dwOwnerConnId == 0;
  }));

  // Re-opening without members of its own: nobody is told.
  auto back = Client(kWKMeetingClient);
  auto r = Open(*back, "m1", "lesson", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_byResult, 2);
  // Re-opening with members: the other meeting client hears of them, the requester does not.
  back->Close();
  ASSERT_TRUE(qztest::PollUntil([&] {
    const std::optional<tagMeetingView> m = hub.Snapshot("m1");
    return m && m->dwOwnerConnId == 0;
  }));
  auto last = Client(kWKMeetingClient);
  r = Open(*last, "m1", "lesson", 1, {tagUserBoardInfo("m1", "u1", "B1")});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->m_vecMembers.size(), 1u);
  EXPECT_EQ(r->m_vecMembers[0].m_strUserId, "u1");
  ASSERT_TRUE(other->WaitForType(kJWInitMembers, 1, kDeadline));
  auto notice = std::static_pointer_cast<CJWInitMembersMsg>(other->MessagesOfType(kJWInitMembers)[0]);
  ASSERT_EQ(notice->m_vecMembers.size(), 1u);
  EXPECT_EQ(notice->m_vecMembers[0].m_strBoardKey, "B1");
  hub.RunOnUi([] {});
  EXPECT_EQ(other->MessagesOfType(kJWInitMembers).size(), 1u);
  EXPECT_TRUE(last->MessagesOfType(kJWInitMembers).empty());
}

// ---- detaching ------------------------------------------------------------------------------

TEST_F(WorkServerTest, ClosingClientsDetachesThemAndParkedDataClientsResume) {
  auto board = hub.AddOnlineBoard("B1");
  AddPoints(*board, 5);
  CONNID ownerConn = 0;
  CONNID dataConn = 0;
  auto owner = Client(kWKMeetingClient, &ownerConn);
  ASSERT_TRUE(Open(*owner, "m1", "lesson", 1, {tagUserBoardInfo("m1", "u1", "B1")}));
  auto data = DataClient("m1", {"B1"}, {0}, &dataConn);
  ASSERT_TRUE(data->WaitForPoints("B1", 5, kDeadline));

  auto parked = server.FindClient(dataConn);
  ASSERT_TRUE(parked);
  owner->Close();
  // The owner's record leaves the map before its detach runs; parking the data
  // client is the detach's last step.
  ASSERT_TRUE(qztest::PollUntil([&] { return parked->GetParkedMeetingId() == "m1"; }));
  EXPECT_EQ(server.FindClient(ownerConn), nullptr);
  {
    const std::optional<tagMeetingView> m = hub.Snapshot("m1");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->dwOwnerConnId, 0u);
    EXPECT_EQ(std::count(m->meetingClients.begin(), m->meetingClients.end(), ownerConn), 0);
    const tagUserBoardInfo* b1 = m->FindMember("B1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->m_dwValue, 0u);
    EXPECT_EQ(b1->m_byBoardState, 0);
  }
  EXPECT_EQ(parked->GetMeetingId(), "");

  // Parked: no data flows. Re-opened: it resumes from where it stopped.
  AddPoints(*board, 5);
  auto back = Client(kWKMeetingClient);
  auto r = Open(*back, "m1", "lesson", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_byResult, 2);
  ASSERT_TRUE(data->WaitForPoints("B1", 10, kDeadline));
  EXPECT_EQ(Seqs(*data, "B1"), Range(0, 10));

  const auto followed = parked->GetClientBoards();
  ASSERT_EQ(followed.size(), 1u);
  data->Close();
  // Its boards are let go last: once they are, the whole detach has run.
  ASSERT_TRUE(qztest::PollUntil([&] { return followed[0]->m_nSeqBase.load() == -1 && parked->GetClientBoards().empty(); }));
  EXPECT_EQ(server.FindClient(dataConn), nullptr);
  EXPECT_EQ(parked->GetMeetingId(), "");
  EXPECT_EQ(parked->GetParkedMeetingId(), "");
  EXPECT_EQ(parked->m_nState.load(), kWKDetached);
  const std::optional<tagMeetingView> m1 = hub.Snapshot("m1");
  ASSERT_TRUE(m1);
  EXPECT_EQ(std::count(m1->dataClients.begin(), m1->dataClients.end(), dataConn), 0);
}

// An idle sender waits for news, not for a period: with its longest wait far
// beyond the deadline, every kind of news still reaches the client, each given
// while the sender waits.
TEST_F(WorkServerTest, AnIdleSenderIsWokenByEveryKindOfNews) {
  server.SetIdleWait(1h);
  auto b1 = hub.AddOnlineBoard("B1");
  auto b2 = hub.AddOnlineBoard("B2");
  AddPoints(*b1, 5);
  AddPoints(*b2, 4);
  CONNID ownerConn = 0;
  CONNID dataConn = 0;
  auto owner = Client(kWKMeetingClient, &ownerConn);
  ASSERT_TRUE(Open(*owner, "m1", "lesson", 1));
  auto data = DataClient("m1", {"B1"}, {0}, &dataConn);
  ASSERT_TRUE(data->WaitForPoints("B1", 5, kDeadline));
  std::unique_ptr<CWorkClientSim> reopened;
  auto waitingOnB1 = [&] { return qztest::PollUntil([&] { return b1->GetPointWaiterCount() == 1; }); };

  struct Step {
    const char* news;
    std::function<void()> give;
    std::string board;
    std::vector<int> seqs;  // every sequence the client holds for the board afterwards
  };
  std::vector<int> ackedAgain = Range(0, 8);
  for (int s : Range(2, 8)) ackedAgain.push_back(s);
  std::vector<int> resumed = ackedAgain;
  for (int s : Range(8, 10)) resumed.push_back(s);
  const Step steps[] = {
      {"a point after a pause in the pen", [&] { AddPoints(*b1, 3); }, "B1", Range(0, 8)},
      {"an acknowledgement that moves the position back", [&] { ASSERT_TRUE(data->Ack("B1", 2)); }, "B1",
       ackedAgain},
      {"a board added to the followed ones", [&] { ASSERT_TRUE(data->AddBoards("m1", {"B2"}, {0})); }, "B2",
       Range(0, 4)},
      {"the meeting re-opened after its meeting client left",
       [&] {
         owner->Close();
         ASSERT_TRUE(qztest::PollUntil([&] { return server.FindClient(dataConn)->GetParkedMeetingId() == "m1"; }));
         // Parked: the points wake the sender, it finds no meeting and waits again.
         AddPoints(*b1, 2);
         ASSERT_TRUE(qztest::PollUntil([&] { return b1->GetPointWaiterCount() == 0; }));
         reopened = Client(kWKMeetingClient);
         ASSERT_TRUE(Open(*reopened, "m1", "lesson", 1));
       },
       "B1", resumed},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.news);
    ASSERT_TRUE(waitingOnB1()) << "the sender waits for B1's next point";
    step.give();
    ASSERT_TRUE(data->WaitForPoints(step.board, step.seqs.size(), kDeadline));
    EXPECT_EQ(Seqs(*data, step.board), step.seqs);
  }
}

TEST_F(WorkServerTest, AddBoardsForAMissingMeetingDisconnectsAndAnotherMeetingIsIgnored) {
  hub.AddOnlineBoard("B1");
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  auto follower = DataClient("m1", {"B1"}, {0});
  ASSERT_TRUE(follower->AddBoards("m2", {"B1"}, {0}));  // another meeting: ignored
  auto stranger = DataClient("nope", {"B1"}, {0});
  EXPECT_TRUE(stranger->WaitClosed(kDeadline));
  hub.RunOnUi([] {});
  EXPECT_FALSE(follower->IsClosedByPeer());
}

// ---- sends ----------------------------------------------------------------------------------

TEST_F(WorkServerTest, LongAnswerListsAreSplitOverSeveralMessages) {
  CONNID conn = 0;
  auto sim = Client(kWKMeetingClient, &conn);
  std::vector<tagUserAnswerInfo> answers;
  for (int i = 0; i < 600; ++i) {
    answers.emplace_back("B" + std::to_string(i), 3, "q1");
    answers.back().m_strAnswer = std::string(300, 'x');
    answers.back().m_strRightAnswer = "r" + std::to_string(i);
  }
  std::vector<const tagUserAnswerInfo*> list;
  for (const auto& a : answers) list.push_back(&a);
  hub.RunOnUi([&] { server.SendAnswerInfosBroad(conn, list); });

  std::size_t got = 0;
  ASSERT_TRUE(qztest::PollUntil([&] {
    got = 0;
    for (const auto& m : sim->MessagesOfType(kQZTMUserAnswerInfosBroad))
      got += static_cast<const CQZTMUserAnswerInfosBroadMsg&>(*m).m_vecAnswers.size();
    return got >= answers.size();
  }));
  const auto msgs = sim->MessagesOfType(kQZTMUserAnswerInfosBroad);
  EXPECT_GT(msgs.size(), 1u);
  int i = 0;
  for (const auto& m : msgs) {
    for (const auto& item : static_cast<const CQZTMUserAnswerInfosBroadMsg&>(*m).m_vecAnswers) {
      EXPECT_EQ(item.m_strBoardKey, "B" + std::to_string(i));
      EXPECT_EQ(item.m_strAnswer1, "r" + std::to_string(i)) << "element 8 is the right answer";
      EXPECT_EQ(item.m_strAnswer2, answers[0].m_strAnswer);
      ++i;
    }
  }
  EXPECT_EQ(i, 600);
}

TEST_F(WorkServerTest, AnswerCardCarriesTheQuestionsTheMeetingKnows) {
  CONNID conn = 0;
  auto sim = Client(kWKMeetingClient, &conn);
  ASSERT_TRUE(Open(*sim, "m1", "lesson", 1));
  CTMPaperInfo card("card1");
  card.m_strTitle = "quiz";
  const std::string meeting = "m1";
  ASSERT_TRUE(hub.HasMeeting(meeting));
  {
    auto yes = std::make_unique<CTMYesNoInfo>("q1");
    auto radio = std::make_unique<CTMRadioInfo>("q2");
    radio->m_vecOptions = {"A", "B", "C"};
    radio->m_nAnswer = 1;
    std::vector<std::unique_ptr<CTMBasicInfo>> subs;
    subs.push_back(std::move(radio));
    hub.Meetings().AddQuestionGroup(meeting, std::move(yes), std::move(subs));
  }
  card.m_vecQuestionIds = {"q1", "missing", "q2"};
  hub.RunOnUi([&] { server.SendPaperToClients({conn, 999}, meeting, &card); });
  ASSERT_TRUE(sim->WaitForType(kQZTMPaper, 1, kDeadline));
  const auto& paper = static_cast<const CQZTMPaperMsg&>(*sim->MessagesOfType(kQZTMPaper)[0]);
  EXPECT_EQ(paper.m_strTitle, "quiz");
  EXPECT_EQ(paper.m_strQuestionId, "card1");
  EXPECT_EQ(paper.m_nAction, 4);
  ASSERT_EQ(paper.m_vecBlobs.size(), 2u);
  EXPECT_EQ(paper.m_vecBlobs[0].m_nType, kQZTMYesNo);
  EXPECT_EQ(paper.m_vecBlobs[1].m_nType, kQZTMRadio);
  EXPECT_EQ(paper.m_nBlobTotal, paper.m_vecBlobs[0].m_nLength + paper.m_vecBlobs[1].m_nLength);
  std::unique_ptr<CQZTMMsg> q2, cut;
  hub.RunOnUi([&] {
    q2 = server.GenQZTMMsg(kQZTMRadio, paper.m_vecBlobs[1].m_vecData.data(), paper.m_vecBlobs[1].m_vecData.size());
    cut = server.GenQZTMMsg(kQZTMYesNo, paper.m_vecBlobs[1].m_vecData.data(), 3);
  });
  ASSERT_TRUE(q2);
  EXPECT_EQ(q2->m_strQuestionId, "q2");
  EXPECT_EQ(q2->m_nNumber, 1);
  EXPECT_FALSE(cut);
}

TEST_F(WorkServerTest, MembersMessagesGoToMeetingClientsOnlyAndEmptyListsSendNothing) {
  CONNID conn = 0;
  auto sim = Client(kWKMeetingClient, &conn);
  ASSERT_TRUE(Open(*sim, "m1", "lesson", 1));
  auto data = DataClient("m1", {}, {});
  const std::string meeting = "m1";
  ASSERT_TRUE(hub.HasMeeting(meeting));
  tagUserBoardInfo member("m1", "u1", "B1");
  member.m_byBoardState = 2;
  hub.RunOnUi([&] {
    server.SendInitMembers(meeting, {});
    server.SendInitMembers(meeting, {member});
    server.SendMembersState(meeting, {member});
    server.SendPushReply(conn, "push7", 1);
    server.SendRecgResp(conn, "B1", "text");
  });
  ASSERT_TRUE(sim->WaitForType(kJWRecgResp, 1, kDeadline));
  const auto msgs = sim->Messages();
  std::vector<int> types;
  for (const auto& m : msgs) types.push_back(m->m_nType);
  EXPECT_EQ(types, (std::vector<int>{kJWInitClientReply, kJWInitMeetingReply, kJWInitMembers, kJWMembersState,
                                     kJWPushReply, kJWRecgResp}));
  const auto& state = static_cast<const CJWMembersStateMsg&>(*sim->MessagesOfType(kJWMembersState)[0]);
  EXPECT_EQ(state.m_vecBoardKeys, std::vector<std::string>{"B1"});
  EXPECT_EQ(state.m_vecStates, std::vector<std::uint8_t>{2});
  EXPECT_EQ(static_cast<const CJWPushReplyMsg&>(*sim->MessagesOfType(kJWPushReply)[0]).m_strPushId, "push7");
  EXPECT_EQ(data->MessagesOfType(kJWInitMembers).size(), 0u);
  EXPECT_EQ(server.NextMsgId().rfind(server.GetName(), 0), 0u);
}

// ---- threads ----------------------------------------------------------------------------------

TEST_F(WorkServerTest, ClientsJoinAndLeaveWhileBoardsStream) {
  CWFServer boards(&hub, &hub, boardsUi, CServerSettings(&config));
  ASSERT_TRUE(boards.Start(0));
  auto meeting = Client(kWKMeetingClient);
  ASSERT_TRUE(Open(*meeting, "m1", "lesson", 1));
  constexpr int kBoards = 3;
  std::vector<std::thread> streams;
  std::vector<std::unique_ptr<CBoardSimulator>> sims;
  std::vector<std::string> ids;
  for (int i = 0; i < kBoards; ++i) {
    ids.push_back("S" + std::to_string(i));
    sims.push_back(std::make_unique<CBoardSimulator>());
    ASSERT_TRUE(sims.back()->Connect("127.0.0.1", boards.GetListenPort()));
    ASSERT_TRUE(sims.back()->Identify(ids.back()));
  }
  ASSERT_TRUE(qztest::PollUntil([&] {
    for (const auto& id : ids)
      if (!hub.FindBoard(id)) return false;
    return true;
  }));
  for (auto& s : sims) {
    streams.emplace_back([&s] { s->StreamStroke(400, 1000, 100, 100, 50, 40); });
  }
  for (int round = 0; round < 6; ++round) {
    CONNID dataId = 0;
    CONNID otherId = 0;
    auto data = DataClient("m1", ids, {0, 0, 0}, &dataId);
    auto other = Client(kWKMeetingClient, &otherId);
    Open(*other, "m1", "lesson", round % 2 == 0 ? 2 : 1);
    EXPECT_TRUE(data->WaitFor([&] { return data->PointCount() > 0; }, kDeadline));
    if (round % 3 == 0) data->Ack(ids[0], 0);
    const auto records = {server.FindClient(otherId), server.FindClient(dataId)};
    other->Close();
    data->Close();
    // An owner's close parks the meeting's data clients: let it finish before the
    // next round's data client joins, or that one may be parked too. A record
    // leaves the map before its detach runs; the detached state comes last.
    ASSERT_TRUE(qztest::PollUntil([&] {
      for (const auto& r : records)
        if (r && r->m_nState.load() != kWKDetached) return false;
      return !server.FindClient(otherId) && !server.FindClient(dataId);
    }));
  }
  for (auto& t : streams) t.join();
  // Every data client that stayed gets the whole streams.
  auto last = DataClient("m1", ids, {0, 0, 0});
  for (const auto& id : ids) {
    const int n = hub.FindBoard(id)->GetPointCount();
    ASSERT_TRUE(last->WaitForPoints(id, static_cast<std::size_t>(n), kDeadline));
    EXPECT_EQ(Seqs(*last, id), Range(0, n));
  }
  boards.Stop();
}

}  // namespace
