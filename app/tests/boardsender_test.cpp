#include "app/boardsender.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/jwmsg.h"
#include "net/boarddirectory.h"
#include "net/qzboardinfo.h"
#include "net/sendtesttable.h"
#include "tools/manualexecutor.h"
#include "tools/pollwait.h"

namespace {

struct Sent {
  std::uint32_t connId;
  std::string frame;
  std::thread::id thread;
  bool operator==(const Sent& o) const { return connId == o.connId && frame == o.frame; }
};

// The board records a test lists, as the registry would hand them out.
class ListedBoards final : public IBoardDirectory {
 public:
  std::vector<std::shared_ptr<tagQZBoardInfo>> GetBoards() const override { return list; }
  std::shared_ptr<tagQZBoardInfo> FindBoard(const std::string&) const override { return nullptr; }
  std::shared_ptr<tagQZBoardInfo> FindOnlineBoard(const std::string&) const override { return nullptr; }
  std::optional<tagUserBoardInfo> CopyMember(const std::string&) const override { return std::nullopt; }
  bool HasMemberOf(const std::string&) const override { return false; }
  std::vector<std::shared_ptr<tagQZBoardInfo>> list;
};

class BoardSenderTest : public ::testing::Test {
 protected:
  std::vector<Sent> Taken() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
  }

  std::mutex m_mutex;
  std::vector<Sent> m_sent;
  CManualExecutor m_ui;
  ListedBoards m_boards;
  CSendTestTable m_tests;
  CBoardSender m_sender{[this](std::uint32_t connId, const std::string& cmd) {
                          std::lock_guard<std::mutex> lock(m_mutex);
                          m_sent.push_back({connId, cmd, std::this_thread::get_id()});
                        },
                        m_ui, m_boards, m_tests};
};

// Frames queued before and while the thread runs go out in queue order, from
// the send thread; once stopped nothing more is taken from the ring.
TEST_F(BoardSenderTest, QueuedFramesGoOutInOrderFromTheSendThread) {
  ASSERT_TRUE(m_sender.Queue(1, 4, "AA01"));
  ASSERT_TRUE(m_sender.Queue(2, 4, "BB02"));
  m_sender.Start();
  EXPECT_TRUE(m_sender.IsRunning());
  ASSERT_TRUE(m_sender.Queue(1, 4, "CC03"));
  ASSERT_TRUE(qztest::PollUntil([&] { return Taken().size() == 3; }));
  m_sender.Stop();
  EXPECT_FALSE(m_sender.IsRunning());

  const std::vector<Sent> sent = Taken();
  EXPECT_EQ(sent, (std::vector<Sent>{{1, "AA01", {}}, {2, "BB02", {}}, {1, "CC03", {}}}));
  for (const Sent& s : sent) EXPECT_NE(s.thread, std::this_thread::get_id());

  ASSERT_TRUE(m_sender.Queue(3, 4, "DD04"));
  EXPECT_EQ(m_sender.Ring().Waiting(), 1) << "a stopped sender leaves the ring alone";
  EXPECT_TRUE(m_sender.SendNext());
  EXPECT_FALSE(m_sender.SendNext());
  EXPECT_EQ(Taken().back(), (Sent{3, "DD04", {}}));
}

TEST_F(BoardSenderTest, AFullRingDropsTheNewFrameAndKeepsTheWaitingOnes) {
  for (int i = 0; i < CSendRing::kMaxWaiting; ++i) {
    ASSERT_TRUE(m_sender.Queue(static_cast<std::uint32_t>(i), 2, "AA"));
  }
  EXPECT_FALSE(m_sender.Queue(99999, 2, "BB"));
  int sent = 0;
  while (m_sender.SendNext()) ++sent;
  EXPECT_EQ(sent, CSendRing::kMaxWaiting);
  const std::vector<Sent> all = Taken();
  EXPECT_EQ(all.front().connId, 0u);
  EXPECT_EQ(all.back().connId, static_cast<std::uint32_t>(CSendRing::kMaxWaiting - 1));
}

// As the components' board output: a frame goes into the ring whole or not at
// all (empty ignored, half a byte dropped), and the blank frames go middle
// first, then bottom, once built.
TEST_F(BoardSenderTest, TheBoardOutputQueuesWholeFramesAndTheBlankFramesInOrder) {
  IBoardOutput& out = m_sender;
  out.QueueBlankFrames(9);
  EXPECT_EQ(m_sender.Ring().Waiting(), 0) << "nothing before the blank frames are built";
  m_sender.BuildBlankFrames();
  out.QueueFrame(1, "");
  out.QueueFrame(1, "FEF");
  out.QueueFrame(1, "FE01");
  out.QueueBlankFrames(2);
  while (m_sender.SendNext()) {
  }
  EXPECT_EQ(Taken(), (std::vector<Sent>{{1, "FE01", {}},
                                        {2, "FEFE5700030000000080", {}},
                                        {2, "FEFE5700030000000081", {}}}));
}

// The greeting and the stress test over fake timers: the timer tasks are kept and
// run by the test, so the spacing is a step, not a wait.
class BoardSenderStepsTest : public ::testing::Test {
 protected:
  std::shared_ptr<tagQZBoardInfo> Board(const std::string& id, std::uint32_t connId, bool online) {
    auto board = std::make_shared<tagQZBoardInfo>(id);
    board->m_dwConnID.store(connId);
    if (online) board->m_nState.store(kBoardOnline);
    m_boards.list.push_back(board);
    return board;
  }
  // Runs the timer tasks due so far, oldest first; false when none was due.
  bool RunTimers() { return m_ui.RunDue(); }

  std::vector<std::pair<std::uint32_t, std::string>> m_sent;
  ListedBoards m_boards;
  CManualExecutor m_ui;
  CSendTestTable m_tests;
  CBoardSender m_sender{[this](std::uint32_t connId, const std::string& cmd) { m_sent.emplace_back(connId, cmd); },
                        m_ui, m_boards, m_tests};
};

TEST_F(BoardSenderStepsTest, AGreetingSendsOneCommandPerTimerStepToItsConnection) {
  m_sender.Greet(7, {"A1", "B2", "C3"});
  EXPECT_EQ(m_sent, (std::vector<std::pair<std::uint32_t, std::string>>{{7, "A1"}}));
  EXPECT_TRUE(RunTimers());
  EXPECT_TRUE(RunTimers());
  EXPECT_FALSE(RunTimers()) << "nothing after the last command";
  EXPECT_EQ(m_sent, (std::vector<std::pair<std::uint32_t, std::string>>{{7, "A1"}, {7, "B2"}, {7, "C3"}}));
  EXPECT_EQ(m_ui.Delays(), (std::vector<IUiExecutor::Clock::duration>{std::chrono::milliseconds(100),
                                                                      std::chrono::milliseconds(100)}));
  m_sender.Greet(8, {});
  EXPECT_EQ(m_sent.size(), 3u) << "an empty greeting sends nothing";
}

// The stress test walks the online boards one per timer step; a stop clears
// every board's test mode, and a step still pending then sends nothing and puts
// no board back into test mode.
TEST_F(BoardSenderStepsTest, TheStressTestWalksOnlineBoardsAndAStopMakesPendingStepsStale) {
  auto b1 = Board("B1", 1, true);
  auto off = Board("OFF", 2, false);
  auto b3 = Board("B3", 3, true);
  auto b4 = Board("B4", 4, true);
  m_sender.RunSendTest("T");
  EXPECT_EQ(m_sent, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "T"}}));
  EXPECT_TRUE(m_tests.IsTesting(b1));
  EXPECT_TRUE(RunTimers());
  EXPECT_EQ(m_sent, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "T"}, {3, "T"}}))
      << "the offline board is passed over";
  EXPECT_FALSE(m_tests.IsTesting(off));

  m_sender.StopSendTest();
  for (const auto& board : m_boards.list) EXPECT_FALSE(m_tests.IsTesting(board)) << board->m_strBoardId;
  RunTimers();
  EXPECT_EQ(m_sent.size(), 2u) << "the step pending at the stop sends nothing";
  EXPECT_FALSE(m_tests.IsTesting(b4));
  EXPECT_FALSE(RunTimers());
}

}  // namespace

