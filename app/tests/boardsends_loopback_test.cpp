// The board sends over loopback with simulated boards: greetings of boards
// coming online together, the queued road, direct sends, broadcasts and the
// send tests, through the real board server, board sender and board switches
// over the meeting registry; and the greeting's command texts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/boardsends.h"
#include "app/eventloop.h"
#include "app/tests/boardrig.h"
#include "app/tests/onloop.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/tmbasicinfo.h"
#include "common/useranswerinfo.h"
#include "net/qzboardinfo.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 20s;  // generous for sanitizer builds
constexpr auto kGreetingGap = 100ms;

const char* const kPointer = "FEFE1000030000010f0a";
const char* const kHeartbeat = "FEFE0B00030000010A03";
const char* const kFilter = "FEFE1300070000010B9A08340519";

// ---- The greeting's commands ---------------------------------------------------

TEST(BoardGreeting, SendsTheFrameNumberHeartbeatAndTheModesCommand) {
  struct Case {
    const char* what;
    int state, mode, frameValue;
    bool flag;
    const char* pointer;
    std::vector<std::string> cmds;
  } cases[] = {
      {"mode 4 with the flag: filter third", 2, 4, 41, true, kPointer,
       {"FEFE580002000000" "2A", kHeartbeat, kFilter}},
      {"mode 5 with the flag: pointer third", 2, 5, 0x1233, true, kPointer,
       {"FEFE5800020000" "1234", kHeartbeat, kPointer}},
      {"mode 3 without the flag: two commands", 2, 3, 7, false, kPointer, {"FEFE5800020000" "0008", kHeartbeat}},
      {"no frame yet starts at 0", 2, 3, -1, false, kPointer, {"FEFE5800020000" "0000", kHeartbeat}},
      {"65535 wraps to 0", 2, 4, 65535, false, kPointer, {"FEFE5800020000" "0000", kHeartbeat}},
      {"upper-case digits", 2, 3, 0xABBA, false, kPointer, {"FEFE5800020000" "ABBB", kHeartbeat}},
      {"offline board: nothing", 1, 3, 0, true, kPointer, {}},
      {"unknown mode: nothing", 2, 6, 0, true, kPointer, {}},
      {"mode not yet known: nothing", 2, -1, 0, true, kPointer, {}},
      {"no pointer command: nothing", 2, 3, 0, true, "", {}},
  };
  for (const auto& c : cases) {
    tagGreetingInput in;
    in.state = c.state;
    in.mode = c.mode;
    in.frameValue = c.frameValue;
    in.greetingFlag = c.flag;
    in.pointerCmd = c.pointer;
    in.heartbeatCmd = kHeartbeat;
    in.filterCmd = kFilter;
    EXPECT_EQ(BuildGreeting(in), c.cmds) << c.what;
  }
}

// ---- The board link over loopback --------------------------------------------------

std::string Hex(const std::vector<std::uint8_t>& bytes) { return BytesToHexUpper(bytes.data(), bytes.size()); }

// Frames a simulated board received, as upper-case hexadecimal text, with the
// time each was first seen by the poller.
struct Seen {
  std::string hex;
  Clock::time_point at;
};

class BoardSends : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_rig.server.Start(0));
    m_port = m_rig.server.GetListenPort();
    // As the program does once its loop ended: the rig stops and goes on the UI thread.
    m_loopThread = std::thread([this] {
      m_loop.Run();
      m_ownRig.reset();
    });
  }
  void TearDown() override {
    m_loop.Quit();
    if (m_loopThread.joinable()) {
      m_loopThread.join();
    } else {
      m_ownRig.reset();  // no loop ran: the test's thread is still the UI thread
    }
  }

  // Runs fn on the UI thread and waits for it.
  void OnUi(std::function<void()> fn) { qztest::RunOnLoop(m_loop, std::move(fn)); }

  std::unique_ptr<CBoardSimulator> Board(const std::string& id, int mode, bool identify = true) {
    auto sim = std::make_unique<CBoardSimulator>();
    EXPECT_TRUE(sim->Connect("127.0.0.1", m_port));
    if (identify) {
      EXPECT_TRUE(sim->Identify(id, mode));
    }
    return sim;
  }

  std::shared_ptr<tagQZBoardInfo> Online(const std::string& id) {
    std::shared_ptr<tagQZBoardInfo> board;
    qztest::PollUntil([&] { return (board = m_rig.meetings.FindOnlineBoard(id)) != nullptr; }, kDeadline);
    return board;
  }

  static std::vector<std::string> Frames(const CBoardSimulator& sim) {
    std::vector<std::string> out;
    for (const auto& f : sim.Received()) out.push_back(Hex(f));
    return out;
  }

  CEventLoop m_loop;
  // Made before the loop runs; freed on its thread once it ended.
  std::optional<CBoardRig> m_ownRig{std::in_place, m_loop};
  CBoardRig& m_rig = *m_ownRig;
  std::uint16_t m_port = 0;
  std::thread m_loopThread;
};

TEST_F(BoardSends, BoardsComingOnlineTogetherEachGetTheirGreetingInOrderAndSpaced) {
  const int modes[] = {3, 4, 5, 4, 3, 5};
  constexpr std::size_t kBoards = std::size(modes);
  std::vector<std::unique_ptr<CBoardSimulator>> sims;
  for (std::size_t i = 0; i < kBoards; ++i) sims.push_back(Board("", 0, false));
  // One waiter per board notes when each frame arrived; the simulator wakes
  // it as soon as its reader has the frame.
  std::vector<std::vector<Seen>> seen(kBoards);
  std::vector<std::thread> waiters;
  for (std::size_t i = 0; i < kBoards; ++i) {
    waiters.emplace_back([&, i] {
      for (std::size_t n = 1; n <= 3; ++n) {
        if (!sims[i]->WaitForFrames(n, kDeadline)) return;
        const auto at = Clock::now();
        const auto frames = sims[i]->Received();
        while (seen[i].size() < std::min<std::size_t>(n, frames.size())) seen[i].push_back({Hex(frames[seen[i].size()]), at});
      }
    });
  }
  // The boards come online while the UI thread is busy, so their greetings
  // start together however slowly the machine delivers the identifications.
  std::promise<void> busy, release;
  m_loop.PostTask([&] {
    busy.set_value();
    release.get_future().wait();
  });
  busy.get_future().wait();
  // No greeting can start before its board identified itself.
  std::vector<Clock::time_point> identified(kBoards);
  for (std::size_t i = 0; i < kBoards; ++i) {
    identified[i] = Clock::now();
    EXPECT_TRUE(sims[i]->Identify("G" + std::to_string(i), modes[i]));
  }
  for (std::size_t i = 0; i < kBoards; ++i) EXPECT_NE(Online("G" + std::to_string(i)), nullptr);
  release.set_value();
  for (auto& w : waiters) w.join();

  Clock::time_point lastFirst{}, firstLast = Clock::time_point::max();
  for (std::size_t i = 0; i < kBoards; ++i) {
    const std::string third = modes[i] == 4 ? kFilter : kPointer;
    ASSERT_EQ(seen[i].size(), 3u) << "board " << i;
    EXPECT_EQ(seen[i][0].hex, "FEFE58000200000000") << "board " << i;
    EXPECT_EQ(seen[i][1].hex, kHeartbeat) << "board " << i;
    EXPECT_EQ(seen[i][2].hex, Hex(HexToBytes(third))) << "board " << i;
    // The sender waits at least 100 ms before each further command of a
    // greeting, so command k cannot arrive before k gaps after the board
    // identified itself, however late any frame is delivered.
    for (int k = 1; k < 3; ++k) {
      EXPECT_GE(seen[i][k].at - identified[i], k * kGreetingGap) << "board " << i << " command " << k;
    }
    lastFirst = std::max(lastFirst, seen[i][0].at);
    firstLast = std::min(firstLast, seen[i][2].at);
  }
  // The greetings ran side by side: every board had its first command before
  // any board had its last, which a one-after-the-other greeting cannot do.
  EXPECT_LT(lastFirst, firstLast);
}

TEST_F(BoardSends, QueuedTextFramesArriveInOrderWithNoneLost) {
  auto sim = Board("Q1", 3);
  auto board = Online("Q1");
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(sim->WaitForFrames(3, kDeadline));  // the greeting
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    CJWPushMsg msg;
    msg.m_nPosition = i % 3;
    msg.m_strText = Utf8ToAnsi("第" + std::to_string(i) + "条");
    expected.push_back(textframe::BuildTextFrame(msg));
  }
  const std::uint32_t connId = board->m_dwConnID.load();
  OnUi([&] {
    for (const auto& frame : expected) m_rig.sender.QueueFrame(connId, frame);
  });
  OnUi([&] { m_rig.sender.Start(); });
  ASSERT_TRUE(sim->WaitForFrames(3 + expected.size(), kDeadline));
  const auto frames = Frames(*sim);
  ASSERT_EQ(frames.size(), 3 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(frames[3 + i], Hex(HexToBytes(expected[i]))) << i;
  }
  EXPECT_TRUE(m_rig.sender.Ring().IsEmpty());
}

TEST_F(BoardSends, AFullRingDropsTheNewFrameAndKeepsTheWaitingOnes) {
  auto frame = [](int i) { return "FEFE5700010000" + WordToHex(static_cast<std::uint16_t>(i)); };
  OnUi([&] {
    m_rig.sender.QueueFrame(1, "");     // an empty frame is never queued
    m_rig.sender.QueueFrame(1, "FEF");  // nor half a byte
  });
  EXPECT_TRUE(m_rig.sender.Ring().IsEmpty());
  OnUi([&] {
    for (int i = 0; i < CSendRing::kMaxWaiting + 10; ++i) m_rig.sender.QueueFrame(1, frame(i));
  });
  ASSERT_EQ(m_rig.sender.Ring().Waiting(), CSendRing::kMaxWaiting);
  // The send thread is not running: this thread may take the consumer's part.
  for (int i = 0; i < CSendRing::kMaxWaiting; ++i) ASSERT_EQ(m_rig.sender.Ring().Pop()->m_strFrame, frame(i));
  EXPECT_EQ(m_rig.sender.Ring().Pop(), nullptr);
}

TEST_F(BoardSends, DirectSendsAndBroadcastsReachTheirBoards) {
  auto s3 = Board("D3", 3);
  auto s4 = Board("D4", 4);
  auto b3 = Online("D3");
  auto b4 = Online("D4");
  ASSERT_TRUE(b3 && b4);
  ASSERT_TRUE(s3->WaitForFrames(3, kDeadline));
  ASSERT_TRUE(s4->WaitForFrames(3, kDeadline));

  OnUi([&] {
    m_rig.switches.QueryStrength(b4);
    m_rig.switches.SendCmd(b4, WideToAnsi(L"FEFE0500010000ab"));
    m_rig.switches.SendCmd(nullptr, "FEFE0500010000cd");  // nothing
    m_rig.switches.BroadcastCmd("FEFE0600010000ef");      // mode 3 only
    m_rig.switches.SetFilter(true);
    m_rig.switches.SetMouse(true, false, 40, 20);
    m_rig.switches.SetHeartbeat(true, true);
  });
  ASSERT_TRUE(s3->WaitForFrames(7, kDeadline));
  ASSERT_TRUE(s4->WaitForFrames(5, kDeadline));
  const auto f3 = Frames(*s3);
  const auto f4 = Frames(*s4);
  EXPECT_EQ(std::vector<std::string>(f3.begin() + 3, f3.end()),
            (std::vector<std::string>{"FEFE0600010000EF", "FDFDF501010000", "FDFDF101002814", "FDFDF20101050A"}));
  EXPECT_EQ(std::vector<std::string>(f4.begin() + 3, f4.end()),
            (std::vector<std::string>{"FEFE1D00000000", "FEFE0500010000AB"}));

  OnUi([&] { m_rig.switches.SetDataLog(true); });
  EXPECT_TRUE(m_rig.config.GetDataLog());
  EXPECT_TRUE(m_rig.server.GetDataLog());
}

TEST_F(BoardSends, TheConcurrencyTestSendsOnlyToOnlineBoardsAndStopClearsTestMode) {
  auto sim = Board("T2", 3);
  auto online = Online("T2");
  ASSERT_NE(online, nullptr);
  ASSERT_TRUE(sim->WaitForFrames(3, kDeadline));
  auto before = m_rig.meetings.BoardOnline(900, "T1", 3, false);
  m_rig.meetings.BoardOffline(900, "T1");
  auto after = m_rig.meetings.BoardOnline(901, "T3", 3, false);
  m_rig.meetings.BoardOffline(901, "T3");

  OnUi([&] { m_rig.switches.StartSendTest({before, online, after}, 1000, 5); });
  ASSERT_TRUE(sim->WaitForFrames(4, kDeadline));
  EXPECT_EQ(Frames(*sim)[3], "FEFE1C0006000001" "000003E8" "05");
  EXPECT_TRUE(m_rig.tests.IsTesting(online));
  EXPECT_FALSE(m_rig.tests.IsTesting(before));
  EXPECT_FALSE(m_rig.tests.IsTesting(after));

  OnUi([&] { m_rig.switches.StopSendTest(); });
  EXPECT_FALSE(m_rig.tests.IsTesting(online));
}

TEST_F(BoardSends, TheStressTestWalksTheOnlineBoardsOnTheUiThread) {
  auto s1 = Board("S1", 3);
  auto s2 = Board("S2", 5);
  ASSERT_TRUE(Online("S1") && Online("S2"));
  ASSERT_TRUE(s1->WaitForFrames(3, kDeadline));
  ASSERT_TRUE(s2->WaitForFrames(3, kDeadline));
  m_rig.meetings.BoardOffline(m_rig.meetings.BoardOnline(950, "S0", 3, false)->m_dwConnID.load(), "S0");
  OnUi([&] { m_rig.switches.RunSendTest(2, 1); });
  ASSERT_TRUE(s1->WaitForFrames(4, kDeadline));
  ASSERT_TRUE(s2->WaitForFrames(4, kDeadline));
  const std::string cmd = "FEFE1C0006000001" "00000002" "01";
  EXPECT_EQ(Frames(*s1)[3], cmd);
  EXPECT_EQ(Frames(*s2)[3], cmd);
  EXPECT_TRUE(m_rig.tests.IsTesting(m_rig.meetings.FindBoard("S1")));
  EXPECT_FALSE(m_rig.tests.IsTesting(m_rig.meetings.FindBoard("S0")));
}

TEST_F(BoardSends, QuestionFramesAreQueuedBodyFirst) {
  auto sim = Board("P1", 3);
  auto board = Online("P1");
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(sim->WaitForFrames(3, kDeadline));
  CTMYesNoInfo q("q");
  q.m_nAnswer = 0;
  tagUserAnswerInfo answer("P1", 0, "q");
  answer.m_strAnswer = "F";
  std::string body, header;
  OnUi([&] {
    textframe::JudgeQuestionResult(&q, answer.m_strAnswer, answer.m_strRightAnswer, answer.m_nResult, 1, true, body,
                                   header);
    m_rig.sender.QueueFrame(board->m_dwConnID.load(), body);
    m_rig.sender.QueueFrame(board->m_dwConnID.load(), header);
    m_rig.sender.Start();
  });
  EXPECT_EQ(answer.m_nResult, 1);
  EXPECT_EQ(answer.m_strRightAnswer, "T");
  ASSERT_TRUE(sim->WaitForFrames(5, kDeadline));
  const auto frames = Frames(*sim);
  EXPECT_EQ(frames[3], Hex(HexToBytes(body)));
  EXPECT_EQ(frames[4], Hex(HexToBytes(header)));
}

}  // namespace
