// The board side of the server for loopback tests, without a hub: the
// configuration, the meeting registry as the board server's board hub, the
// send tests' table, the board server, the board sender and the board switches. A board that comes
// online is greeted on the UI thread, the one board event these tests route.
//
// The executor must outlive the rig; tasks the rig posted must have run or been
// dropped (the loop quit) before it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/boardsender.h"
#include "app/boardswitches.h"
#include "common/hubevents.h"
#include "common/serverconfig.h"
#include "common/uiexecutor.h"
#include "net/meetingregistry.h"
#include "net/sendtesttable.h"
#include "net/serversettings.h"
#include "net/wfserver.h"

class CBoardRig final : public IEventSink {
 public:
  explicit CBoardRig(IUiExecutor& ui) : m_ui(ui) {}
  CBoardRig(const CBoardRig&) = delete;
  CBoardRig& operator=(const CBoardRig&) = delete;
  ~CBoardRig() override {
    // The send thread and the send tests end before the server they send through.
    sender.Stop();
    server.Stop();
  }

  // Any thread.
  void Post(HubEvent ev) override {
    if (ev.code != kEvBoardOnline || !ev.board) return;
    m_ui.PostTask([this, board = std::move(ev.board)] { switches.Greet(board); });
  }

 private:
  IUiExecutor& m_ui;

 public:
  CServerConfig config;
  CMeetingRegistry meetings{CServerSettings(&config), [this] { return config.GetStartTime(); }, this};
  CSendTestTable tests;
  CWFServer server{&meetings, this, m_ui, CServerSettings(&config), &tests};
  CBoardSender sender{[this](std::uint32_t connId, const std::string& cmd) { server.SendCmd(connId, cmd); }, m_ui,
                      meetings, tests};
  CBoardSwitches switches{config, sender, meetings, server, m_ui};
};
