// A hub with its real servers for loopback tests: the board server, the work
// server when asked, the send thread and the hub's loop on a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "app/eventloop.h"
#include "app/hubui.h"
#include "app/qzlocalserverdlg.h"

class HubLoopback : public ::testing::Test {
 protected:
  // Starts the servers, the send thread and the loop. Test thread.
  void Launch(bool workServer) {
    m_hub->BoardSender().BuildBlankFrames();
    ASSERT_TRUE(m_hub->WFServer().Start(0));
    if (workServer) {
      ASSERT_TRUE(m_hub->WorkServer().Start(0));
    }
    m_hub->StartSendThread();
    m_loopThread = std::thread([this] { m_loop.Run(); });
  }

  void TearDown() override {
    m_hub->QuitApp();
    if (m_loopThread.joinable()) m_loopThread.join();
    m_hub->OnDestroy();
  }

  // Runs fn on the hub's UI thread and waits for it.
  template <class Fn>
  auto OnUi(Fn fn) {
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    m_hub->PostTask([&task] { task(); });
    return result.get();
  }

  CEventLoop m_loop;
  CHeadlessUi m_ui;
  std::unique_ptr<CQZLocalServerDlg> m_hub = std::make_unique<CQZLocalServerDlg>(m_loop, m_ui);
  std::thread m_loopThread;
};
