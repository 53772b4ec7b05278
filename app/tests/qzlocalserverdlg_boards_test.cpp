// The hub's board link: registry operations, the sweep and the board server's
// life cycle, with simulated boards over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hubui.h"
#include "app/qzlocalserverdlg.h"
#include "net/qzboardinfo.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"

namespace {

using namespace std::chrono_literals;

class CountingUi : public IHubUi {
 public:
  void BoardsRemoved() override { ++removed; }
  void Quit() override {}
  void CloseDialogs() override {}
  int removed = 0;  // UI thread only
};

class HubBoards : public ::testing::Test {
 protected:
  CEventLoop m_loop;
  CountingUi m_ui;
  std::unique_ptr<CQZLocalServerDlg> m_hub = std::make_unique<CQZLocalServerDlg>(m_loop, m_ui);
};

TEST_F(HubBoards, SweepRemovesAnOfflineBoardOnTheSixthPassAndTellsTheNetworkList) {
  CQZLocalServerDlg& hub = *m_hub;
  auto kept = hub.BoardOnline(1, "K1", 3, false);
  auto gone = hub.BoardOnline(2, "G1", 3, false);
  hub.BoardOffline(2, "G1");
  hub.BoardOffline(99, "K1");  // not K1's connection: nothing happens
  EXPECT_EQ(hub.FindOnlineBoard("K1"), kept);
  for (int pass = 1; pass <= 5; ++pass) {
    EXPECT_TRUE(hub.SweepBoards());
    EXPECT_EQ(gone->m_nMisses.load(), pass);
  }
  EXPECT_EQ(hub.FindLiveBoard("G1"), nullptr);
  EXPECT_EQ(hub.FindBoard("G1"), gone);
  hub.SweepBoards();
  EXPECT_EQ(hub.FindBoard("G1"), nullptr);
  EXPECT_EQ(hub.GetBoards().size(), 1u);
  EXPECT_EQ(gone->m_strBoardId, "G1") << "a holder keeps its record";
  hub.QuitApp();
  m_loop.Run();
  EXPECT_EQ(m_ui.removed, 1);
}

TEST_F(HubBoards, BoardServerFeedsTheRegistryAndShutDownReportsEveryBoardOffline) {
  CQZLocalServerDlg& hub = *m_hub;
  ASSERT_TRUE(hub.WFServer().Start(0));
  const USHORT port = hub.WFServer().GetListenPort();
  std::vector<std::unique_ptr<CBoardSimulator>> sims;
  for (int i = 0; i < 3; ++i) {
    sims.push_back(std::make_unique<CBoardSimulator>());
    ASSERT_TRUE(sims.back()->Connect("127.0.0.1", port));
    ASSERT_TRUE(sims.back()->Identify("H" + std::to_string(i), 4, 41));
  }
  ASSERT_TRUE(qztest::PollUntil([&] { return hub.GetBoards().size() == 3; }));
  auto h0 = hub.FindBoard("H0");
  EXPECT_EQ(h0->m_nFrameValue.load(), 40);
  EXPECT_EQ(h0->m_nMode.load(), 4);
  sims[0]->StreamStroke(30, 0, 1000, 1000, 50, 50);
  ASSERT_TRUE(qztest::PollUntil([&] { return h0->GetPointCount() == 30; }));
  sims[1]->Close();
  auto h1 = hub.FindBoard("H1");
  ASSERT_TRUE(qztest::PollUntil([&] { return h1->m_nState.load() == kBoardOffline; }));

  hub.QuitApp();
  m_loop.Run();
  hub.OnDestroy();
  EXPECT_FALSE(hub.WFServer().IsRunning());
  EXPECT_EQ(h0->m_nState.load(), kBoardOffline);
  EXPECT_EQ(h0->m_dwConnID.load(), 0u);
  EXPECT_EQ(h0->GetPointCount(), 30);
  EXPECT_TRUE(hub.GetBoards().empty()) << "final clean-up empties the registry";
  EXPECT_TRUE(sims[2]->WaitClosed(10s));
}

}  // namespace
