#include "app/boardsender.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/pollwait.h"

namespace {

struct Sent {
  std::uint32_t connId;
  std::string frame;
  std::thread::id thread;
  bool operator==(const Sent& o) const { return connId == o.connId && frame == o.frame; }
};

class BoardSenderTest : public ::testing::Test {
 protected:
  std::vector<Sent> Taken() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
  }

  std::mutex m_mutex;
  std::vector<Sent> m_sent;
  CBoardSender m_sender{[this](const tagSendItem& item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.push_back({item.m_dwConnID, item.m_strFrame, std::this_thread::get_id()});
  }};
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

}  // namespace
