#include "app/qzlocalserverdlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hubui.h"
#include "common/helpers.h"
#include "net/qzboardinfo.h"
#include "platform/modulepath.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"

namespace {

struct Tracker {
  std::atomic<bool> released{false};
  std::atomic<bool> freed{false};
};

class TrackedMsg : public CQZComMsg {
 public:
  explicit TrackedMsg(Tracker& t) : CQZComMsg("m", 16), m_t(t) {}
  ~TrackedMsg() override { m_t.freed = true; }
  void ReleaseData() override { m_t.released = true; }

 private:
  Tracker& m_t;
};

HubEvent WorkMsg(Tracker& t, std::uint32_t connId = 5) {
  HubEvent ev;
  ev.code = kEvWorkClientMsg;
  ev.msg = std::make_unique<tagMsgEvent>(connId, std::make_unique<TrackedMsg>(t));
  return ev;
}

// Records what the hub asks of the UI and on which thread.
class RecordingUi : public IHubUi {
 public:
  void BoardsRemoved() override { Note("boards removed"); }
  void Quit() override { ++quits; }
  void CloseDialogs() override { Note("close dialogs"); }

  void Note(const char* what) {
    calls.push_back(what);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> calls;  // UI thread only
  std::vector<std::thread::id> threads;
  std::atomic<int> quits{0};
};

class HubTest : public ::testing::Test {
 protected:
  CEventLoop m_loop;
  RecordingUi m_ui;
  std::unique_ptr<CQZLocalServerDlg> m_hub = std::make_unique<CQZLocalServerDlg>(m_loop, m_ui);
};

TEST_F(HubTest, PostedMessagesAreHandledOnTheLoopAndFreedAfterQuit) {
  constexpr int kPosters = 4;
  constexpr int kEach = 50;
  std::vector<std::unique_ptr<Tracker>> trackers;
  for (int i = 0; i < kPosters * kEach; ++i) trackers.push_back(std::make_unique<Tracker>());

  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) m_hub->Events().Post(WorkMsg(*trackers[p * kEach + i]));
    });
  }
  for (auto& t : posters) t.join();
  m_hub->QuitApp();
  EXPECT_EQ(m_ui.quits.load(), 1) << "the UI is told to end its own loop";
  m_loop.Run();
  for (const auto& t : trackers) {
    EXPECT_TRUE(t->released);
    EXPECT_TRUE(t->freed);
  }

  Tracker late;
  m_hub->Events().Post(WorkMsg(late));
  EXPECT_TRUE(late.released) << "a post after quit frees its message at once";
  EXPECT_TRUE(late.freed);
}

TEST_F(HubTest, UiRequestsRunOnTheLoopThread) {
  // A board long offline: the sixth pass of the sweep, on a thread of its own,
  // removes it and tells the UI.
  m_hub->Meetings().BoardOffline(m_hub->Meetings().BoardOnline(1, "G1", 3, false)->m_dwConnID.load(), "G1");
  std::thread sweeper([&] {
    for (int pass = 0; pass < 6; ++pass) m_hub->BoardSweep().SweepOnce();
  });
  sweeper.join();
  ASSERT_EQ(m_hub->Meetings().FindBoard("G1"), nullptr);
  m_loop.PostTask([&] {
    m_hub->OnCancel();  // Escape does nothing
    m_hub->OnOK();      // Enter quits
  });
  m_loop.Run();
  EXPECT_EQ(m_ui.calls, (std::vector<std::string>{"boards removed"}));
  for (const auto& id : m_ui.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(m_ui.quits.load(), 1);
}

TEST_F(HubTest, ThreadStartersStartOnceAndStoppersJoin) {
  struct ThreadCase {
    const char* name;
    void (CQZLocalServerDlg::*start)();
    void (CQZLocalServerDlg::*stop)();
    bool (CQZLocalServerDlg::*running)() const;
  };
  const ThreadCase cases[] = {
      {"board sweep", &CQZLocalServerDlg::StartBoardSweepThread, &CQZLocalServerDlg::StopBoardSweepThread,
       &CQZLocalServerDlg::IsBoardSweepRunning},
      {"meeting sweep", &CQZLocalServerDlg::StartMeetingSweepThread, &CQZLocalServerDlg::StopMeetingSweepThread,
       &CQZLocalServerDlg::IsMeetingSweepRunning},
      {"reconnect", &CQZLocalServerDlg::StartRemoteReconnectThread,
       &CQZLocalServerDlg::StopRemoteReconnectThread, &CQZLocalServerDlg::IsRemoteReconnectRunning},
      {"send", &CQZLocalServerDlg::StartSendThread, &CQZLocalServerDlg::StopSendThread,
       &CQZLocalServerDlg::IsSendRunning},
  };
  CQZLocalServerDlg& hub = *m_hub;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE((hub.*c.running)());
    (hub.*c.stop)();  // stopping a thread that never ran returns at once
    (hub.*c.start)();
    (hub.*c.start)();
    EXPECT_TRUE((hub.*c.running)());
    (hub.*c.stop)();  // interrupts the thread's long wait and joins it
    EXPECT_FALSE((hub.*c.running)());
    (hub.*c.start)();
    EXPECT_TRUE((hub.*c.running)()) << "a stopped thread can start again";
  }
  m_hub.reset();  // joins whatever still runs
}

TEST_F(HubTest, ShutDownStopsEveryWorkerThread) {
  m_hub->Meetings().BoardOnline(1, "B1", 3, false);
  m_hub->StartMeetingSweepThread();
  m_hub->StartBoardSweepThread();
  m_hub->StartSendThread();
  m_hub->StartRemoteReconnectThread();
  m_hub->QuitApp();
  m_loop.Run();
  m_hub->OnDestroy();
  EXPECT_FALSE(m_hub->IsMeetingSweepRunning());
  EXPECT_FALSE(m_hub->IsBoardSweepRunning());
  EXPECT_FALSE(m_hub->IsSendRunning());
  EXPECT_FALSE(m_hub->IsRemoteReconnectRunning());
  EXPECT_EQ(m_ui.calls, std::vector<std::string>{"close dialogs"}) << "the dialogs go in the final clean-up";
  EXPECT_TRUE(m_hub->Meetings().GetBoards().empty()) << "so do the board records";
}

struct PathCase {
  const char* sub;
  const char* file;
  const char* tail;
};

TEST(HubModulePath, BuildsPathsBesideTheExecutable) {
  const std::string folder = qz::platform::GetModuleFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(folder.back(), '/');
  const PathCase cases[] = {
      {"data", "default.ini", "data/default.ini"},
      {"", "", ""},
      {"input", "", "input/"},
      {"", "main.log", "main.log"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CQZLocalServerDlg::BuildModulePath(c.sub, c.file), folder + c.tail) << c.sub << "|" << c.file;
  }
}

// Start-up builds the blank frames; they clear a board's areas through the ring.
TEST(HubStartUp, BuildsTheBlankFramesAndQueuesThem) {
  // Logging goes to main.log in the working directory: keep it out of the tree.
  const auto dir = std::filesystem::temp_directory_path() / ("qz-sends-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct CwdGuard {
    std::filesystem::path saved = std::filesystem::current_path();
    ~CwdGuard() { std::filesystem::current_path(saved); }
  } restore;
  std::filesystem::current_path(dir);
  CEventLoop loop;
  CHeadlessUi ui;
  {
    CQZLocalServerDlg hub(loop, ui);
    ASSERT_TRUE(hub.OnInitDialog());
    EXPECT_EQ(hub.BoardSender().BlankFrame(0), "FEFE5700030000000080");
    EXPECT_EQ(hub.BoardSender().BlankFrame(1), "FEFE5700030000000081");
    if (hub.WFServer().IsRunning()) {
      CBoardSimulator sim;
      ASSERT_TRUE(sim.Connect("127.0.0.1", hub.WFServer().GetListenPort()));
      ASSERT_TRUE(sim.Identify("B1", 3));
      std::shared_ptr<tagQZBoardInfo> board;
      qztest::PollUntil([&] { return (board = hub.Meetings().FindOnlineBoard("B1")) != nullptr; }, std::chrono::seconds(20));
      ASSERT_NE(board, nullptr);
      hub.BoardSender().QueueBlankFrames(board->m_dwConnID.load());
      ASSERT_TRUE(sim.WaitForFrames(2, std::chrono::seconds(20)));
      const auto frames = sim.Received();
      EXPECT_EQ(BytesToHexUpper(frames[0].data(), frames[0].size()), "FEFE5700030000000080");
      EXPECT_EQ(BytesToHexUpper(frames[1].data(), frames[1].size()), "FEFE5700030000000081");
    }
    hub.QuitApp();
    loop.Run();
    hub.OnDestroy();
  }
  std::filesystem::current_path(restore.saved);
  std::filesystem::remove_all(dir);
}

}  // namespace
