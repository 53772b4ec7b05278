#include "dialogs/desktoploopdriver.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/eventloop.h"
#include "dialogs/tests/qtestapp.h"

namespace {

using namespace std::chrono_literals;

TEST(DesktopLoopDriver, RunsPostsAndTimersOnTheToolkitThreadAndEndsAtTheQuit) {
  qtestapp::App();
  CEventLoop loop;
  CDesktopLoopDriver driver(loop);
  const auto uiThread = std::this_thread::get_id();
  std::vector<std::string> ran;  // UI thread only
  bool offThread = false;

  // A worker posts a burst, a timer and finally the quit; a task posted after
  // the quit never runs.
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      loop.PostTask([&, i] {
        if (std::this_thread::get_id() != uiThread) offThread = true;
        ran.push_back("post" + std::to_string(i));
      });
    }
    loop.RunAfter(30ms, [&] {
      ran.push_back("timer");
      loop.PostTask([&] { ran.push_back("after-timer"); });
      loop.Quit();
      loop.PostTask([&] { ran.push_back("after-quit"); });
    });
  });
  // A safety net so that a broken driver fails instead of hanging.
  bool timedOut = false;
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  safety.start(60000);
  driver.Wake();
  const int rc = QCoreApplication::exec();
  worker.join();

  EXPECT_FALSE(timedOut);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(driver.Finished());
  EXPECT_FALSE(offThread);
  ASSERT_EQ(ran.size(), 102u);
  // The posts keep their order. A timer that came due before the toolkit thread
  // got round to the posts (a loaded machine) may run among them: due timers go
  // first. What the timer posts runs after it, and the quit ends the loop there.
  std::vector<std::string> posts;
  for (const std::string& r : ran)
    if (r.rfind("post", 0) == 0) posts.push_back(r);
  ASSERT_EQ(posts.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(posts[static_cast<std::size_t>(i)], "post" + std::to_string(i));
  EXPECT_EQ(ran[101], "after-timer");
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "timer"), 1);
}

}  // namespace
