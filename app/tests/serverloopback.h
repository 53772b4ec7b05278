// The server's components without a hub, for loopback tests of what the boards'
// keys and the meeting clients' cards reach: the configuration, the meeting
// registry as the board server's board hub, the question manager, the send
// tests' table, both servers, the board sender, the mode keys, the meeting
// flow, the recognition link and flow, the answer cards, the board switches
// and the event routes, composed in the program's order over a loop the test
// runs as the UI thread. No sweeps, no log, no settings file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "app/answercards.h"
#include "app/boardsender.h"
#include "app/boardswitches.h"
#include "app/eventloop.h"
#include "app/eventroutes.h"
#include "app/hubeventdispatch.h"
#include "app/meetingflow.h"
#include "app/modekeys.h"
#include "app/recognitionflow.h"
#include "app/recognitionlink.h"
#include "app/tests/onloop.h"
#include "common/serverconfig.h"
#include "common/tminfomanager.h"
#include "net/meetingregistry.h"
#include "net/sendtesttable.h"
#include "net/serversettings.h"
#include "net/wfserver.h"
#include "net/workserver.h"

// The components; the loop must outlive them. A meeting client that ends the
// program ends the loop.
struct CServerParts {
  explicit CServerParts(CEventLoop& ui) : loop(ui) { recgFlow.SetAnswers(cards); }
  CServerParts(const CServerParts&) = delete;
  CServerParts& operator=(const CServerParts&) = delete;

  // Starts the board server, the work server when asked, and the send thread.
  // Test thread, before the loop runs.
  bool Start(bool withWorkServer) {
    sender.BuildBlankFrames();
    if (!wfServer.Start(0) || (withWorkServer && !workServer.Start(0))) return false;
    sender.Start();
    return true;
  }
  // The program's shut-down order. Once the loop ended.
  void Stop() {
    recgLink.StopReconnect();
    sender.Stop();
    workServer.ClearMeetings();
    wfServer.Stop();
    workServer.Stop();
    recgLink.Stop();
    meetings.ClearBoards();
    sender.Clear();
  }

  CEventLoop& loop;
  CHubEventPoster events{loop, routes};
  CServerConfig config;
  CMeetingRegistry meetings{CServerSettings(&config), [this] { return config.GetStartTime(); }, &events};
  CTMInfoManager questions;
  CSendTestTable sendTests;
  CWFServer wfServer{&meetings, &events, loop, CServerSettings(&config), &sendTests};
  CWorkServer workServer{meetings, events, loop, CServerSettings(&config)};
  CRecognitionLink recgLink{events, loop};
  CBoardSender sender{[this](std::uint32_t connId, const std::string& cmd) { wfServer.SendCmd(connId, cmd); }, loop,
                      meetings, sendTests};
  CModeKeys modeKeys{meetings, loop, sender, [this](int number) { return config.GetClassPreset(number); }};
  CMeetingFlow meetingFlow{meetings, workServer, sender, loop};
  CRecognitionFlow recgFlow{recgLink, config, loop, sender, {meetings, workServer, modeKeys}};
  CAnswerCards cards{meetings, workServer, questions, loop, sender, recgFlow};
  CBoardSwitches switches{config, sender, meetings, wfServer, loop};
  CEventRoutes routes{{loop, meetings, workServer, switches, meetingFlow, modeKeys, cards, recgFlow,
                       [this] { loop.Quit(); }}};
};

// The components with the recognition link never opened (it sends nothing),
// the loop on a thread of its own.
class ServerLoopback : public ::testing::Test {
 protected:
  // Starts the servers, the send thread and the loop. Test thread.
  void Launch(bool workServer) {
    ASSERT_TRUE(m_server.Start(workServer));
    // As the program does once its loop ended: the components stop on the UI thread.
    m_loopThread = std::thread([this] {
      m_loop.Run();
      m_server.Stop();
      m_parts.reset();
    });
  }

  void TearDown() override {
    m_loop.Quit();
    if (m_loopThread.joinable()) {
      m_loopThread.join();
    } else {
      m_server.Stop();  // no loop ran: the test's thread is still the UI thread
    }
  }

  // Runs fn on the UI thread and waits for it.
  template <class Fn>
  auto OnUi(Fn fn) {
    return qztest::RunOnLoop(m_loop, std::move(fn));
  }

  CEventLoop m_loop;
  // Made before the loop runs; freed on its thread once it ended.
  std::optional<CServerParts> m_parts{std::in_place, m_loop};
  CServerParts& m_server = *m_parts;
  std::thread m_loopThread;
};
