#include "net/idlereaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

class Closed {
 public:
  void Add(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ids.push_back(id);
    m_cv.notify_all();
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, 10s, [&] { return m_ids.size() >= n; });
  }
  std::vector<std::uint32_t> Ids() {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto ids = m_ids;
    std::sort(ids.begin(), ids.end());
    return ids;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::uint32_t> m_ids;
};

TEST(IdleReaper, ClosesOnlyWhatIsStillWatchedWhenItsTimeIsUp) {
  Closed closed;
  CIdleReaper reaper([&](std::uint32_t id) { closed.Add(id); });
  reaper.Start(30ms);
  reaper.Watch(1);
  reaper.Watch(2);
  reaper.Watch(3);
  reaper.Forget(2);  // introduced itself
  ASSERT_TRUE(closed.WaitFor(2));
  reaper.Watch(4);
  ASSERT_TRUE(closed.WaitFor(3));
  EXPECT_EQ(closed.Ids(), (std::vector<std::uint32_t>{1, 3, 4}));
  EXPECT_EQ(reaper.Watched(), 0u);
}

TEST(IdleReaper, StoppedReaperWatchesNothingAndStopForgets) {
  Closed closed;
  CIdleReaper reaper([&](std::uint32_t id) { closed.Add(id); });
  reaper.Watch(1);
  EXPECT_EQ(reaper.Watched(), 0u) << "not started";
  reaper.Start(1h);
  reaper.Watch(2);
  EXPECT_EQ(reaper.Watched(), 1u);
  reaper.Stop();
  EXPECT_EQ(reaper.Watched(), 0u);
  reaper.Start(1ms);  // a restart runs again
  reaper.Watch(5);
  ASSERT_TRUE(closed.WaitFor(1));
  EXPECT_EQ(closed.Ids(), (std::vector<std::uint32_t>{5}));
}

}  // namespace
