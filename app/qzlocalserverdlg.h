// The hub: owns the configuration, the network endpoints, the registries and
// the worker threads and runs the start-up and shut-down sequences. Plain C++:
// it reaches the tray and the operator dialogs only through IHubUi.
//
// A thin layer: the rules live in the components it composes (the meeting
// registry with the board registry, the servers, the board sender, the
// meeting flow, the recognition link and flow, the answer cards, the mode keys
// and the board switches); the hub states the start and stop order once
// (OnInitDialog, OnDestroy). Posted events reach the components through the
// event routes (app/eventroutes.h), not through the hub. Callers reach a
// component through its accessor, not through a forward on the hub. Its files:
//   qzlocalserverdlg.cpp          construction, start-up, shut-down, quit
//   qzlocalserverdlg_threads.cpp  worker-thread starters and stoppers
//   qzlocalserverdlg_boards.cpp   board server start and stop, its data log
//   qzlocalserverdlg_work.cpp     work server start and stop
//   qzlocalserverdlg_recg.cpp     recognition keys
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/answercards.h"
#include "app/answerkeys.h"
#include "app/boardsender.h"
#include "app/boardsends.h"
#include "app/boardsweep.h"
#include "app/boardswitches.h"
#include "app/eventloop.h"
#include "app/eventroutes.h"
#include "app/hubeventdispatch.h"
#include "app/hubui.h"
#include "app/meetingflow.h"
#include "app/modekeys.h"
#include "app/recognitionflow.h"
#include "app/recognitionlink.h"
#include "app/sendring.h"
#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/periodicworker.h"
#include "common/serverconfig.h"
#include "common/tminfomanager.h"
#include "net/meetingregistry.h"
#include "net/remoterecgrequest.h"
#include "net/remoteuserclient.h"
#include "net/sendtesttable.h"
#include "net/wfserver.h"
#include "net/workserver.h"

class CJWPushMsg;
struct tagUserAnswerInfo;
class CQZTMPaperMsg;
class CQZTMMsg;

class CQZLocalServerDlg final {
 public:
  // Builds the members; starts nothing. The loop and the UI must outlive the
  // hub. UI thread.
  CQZLocalServerDlg(CEventLoop& loop, IHubUi& ui);
  // UI thread, after OnDestroy.
  ~CQZLocalServerDlg();
  CQZLocalServerDlg(const CQZLocalServerDlg&) = delete;
  CQZLocalServerDlg& operator=(const CQZLocalServerDlg&) = delete;

  // ---- Life cycle --------------------------------------------------------
  // The start-up sequence: settings, path defaults, logging, then the links
  // and their threads. Returns true. UI thread, once, before the loop runs.
  bool OnInitDialog();
  // The shut-down sequence: threads, meetings, links, logging, final clean-up.
  // UI thread, once, after the loop ended.
  void OnDestroy();
  // Ends the main loop; shut-down follows. Any thread.
  void QuitApp();
  // Enter on the menu window ends the program; Escape does nothing. UI thread.
  void OnOK() {
    m_loop.AssertCurrent();
    QuitApp();
  }
  void OnCancel() {}

  // ---- UI-thread posting -------------------------------------------------
  // Where the links and threads post their events: the event poster, which
  // hands each to the event routes on the UI thread and frees it after quit.
  IEventSink& Events() { return m_events; }
  // Runs a task on the UI thread (false, task freed, after quit). Any thread.
  bool PostTask(LoopTask task) { return m_loop.PostTask(std::move(task)); }
  // Runs a task on the UI thread once the delay passed; 0 after quit. Any thread.
  CEventLoop::TimerId RunAfter(CEventLoop::Clock::duration delay, LoopTask task) {
    return m_loop.RunAfter(delay, std::move(task));
  }
  CEventLoop& Loop() { return m_loop; }

  // ---- Worker threads ----------------------------------------------------
  // Starters do nothing while the thread's flag is set; stoppers clear the
  // flag, interrupt the thread's wait and join it, or return at once when the
  // flag is clear. UI thread only.
  void StartBoardSweepThread();
  void StartMeetingSweepThread();
  void StartRemoteReconnectThread();
  void StartSendThread();
  void StopBoardSweepThread();
  void StopMeetingSweepThread();
  void StopSendThread();
  void StopRemoteReconnectThread();
  // Run flags. Any thread.
  bool IsBoardSweepRunning() const { return m_boardSweep.IsRunning(); }
  bool IsMeetingSweepRunning() const { return m_meetingSweepThread.IsRunning(); }
  bool IsRemoteReconnectRunning() const { return m_recgLink.IsReconnectRunning(); }
  bool IsSendRunning() const { return m_boardSender.IsRunning(); }

  // The executable's folder with a trailing '/', then `sub` and '/' when `sub`
  // is not empty, then `file`. Any thread.
  static std::string BuildModulePath(const std::string& sub, const std::string& file);

  // The one configuration object (also reachable as g_pServerConfig, which only
  // the dialogs and the bench read; the servers and registries are handed it).
  CServerConfig& Config() { return m_config; }
  const CServerConfig& Config() const { return m_config; }
  // The question manager. UI thread.
  CTMInfoManager& TMInfoManager() {
    m_loop.AssertCurrent();
    return m_tmInfoManager;
  }
  // ---- Components, for the composition root and the tests --------------
  // Each outlives every dialog and test that is handed it.
  CWFServer& WFServer() { return m_wfServer; }
  // The board and member directory, meetings and members; the board server's
  // board hub, which posts boards coming and going here.
  CMeetingRegistry& Meetings() { return m_meetings; }
  // The board sweep and its thread.
  CBoardSweep& BoardSweep() { return m_boardSweep; }
  // The board output: the send ring and its thread, greetings, send tests.
  CBoardSender& BoardSender() { return m_boardSender; }
  // Which boards are in a send test, and their counts.
  CSendTestTable& SendTests() { return m_sendTests; }
  // The board-wide switches, send tests and direct commands.
  CBoardSwitches& Switches() { return m_switches; }
  // The answer cards, the test question dialog's local cards.
  CAnswerCards& Cards() { return m_cards; }
  // The recognition flow, the recognition requests.
  CRecognitionFlow& RecgFlow() { return m_recgFlow; }
  // The recognition link: its client and its reconnect thread.
  CRecognitionLink& RecgLink() { return m_recgLink; }
  // The keys of boards in input mode 1 or more.
  CModeKeys& ModeKeys() { return m_modeKeys; }

  // ---- Work link (qzlocalserverdlg_work.cpp) -------------------------------
  CWorkServer& WorkServer() { return m_workServer; }
  // The meetings side of the work link: work-client messages about meetings,
  // board-state reports, the meeting sweep.
  CMeetingFlow& MeetingFlow() { return m_meetingFlow; }

 private:
  // ---- Start-up steps, in order (qzlocalserverdlg.cpp) ---------------------
  void LoadSettings();          // data/default.ini, created empty when missing
  void ApplyPathDefaults();     // WorkPath and InputPath beside the executable
  void ApplyDataLogFlag();      // configuration -> board server's hex logging
  void StartLogging();          // "main.log" in the working directory
  void InitQuestions();         // no current meeting; option-letter lists
  void StartBoardLink();        // board server, then board sweep and send threads
  void StartWorkLink();         // work server and meeting sweep, State bit 2
  void StartRemoteLink();       // recognition link as the settings name it, State bit 4
  void InstallRecognitionKeys();  // key pairs for the HTTP recognition client

  // ---- Shut-down steps (qzlocalserverdlg.cpp) -----------------------------
  void StopThreads();
  void StopLinks();
  void FinalCleanup();

  // ---- Links' start and stop steps and thread steps (in each link's file) --
  bool StartBoardServer();
  void StartWorkServer();
  void StopBoardServer();
  void StopWorkServer();

  CEventLoop& m_loop;
  IHubUi& m_ui;
  // Events posted by the links and threads reach the event routes (declared
  // after the components they route to) on the loop's thread.
  CHubEventPoster m_events{m_loop, m_routes};

  // Later members, in their owners' order: the configuration first, since the
  // registries and servers are handed its settings; the work server and the
  // recognition link after the board server; the board sender after the
  // server it sends through; each component after those it is handed.
  CServerConfig m_config;
  // Meetings, members and the board registry it owns, with their lock; links
  // read the configuration's start time (only once running). The board
  // server's board hub: boards coming and going go to the event poster.
  CMeetingRegistry m_meetings{CServerSettings(&m_config), [this] { return m_config.GetStartTime(); }, &m_events};
  CTMInfoManager m_tmInfoManager;
  // What went wrong with default.ini before the log was up; logged by
  // StartLogging. UI thread.
  std::string m_strSettingsWarning;
  // The send tests' state of each board: the board sender's send tests switch
  // it, the board server counts counter frames into it, the board list reads
  // it. Before both, which hold it.
  CSendTestTable m_sendTests;
  // After the registry: its Stop in the destructor reports boards offline.
  CWFServer m_wfServer{&m_meetings, &m_events, m_loop, CServerSettings(&m_config), &m_sendTests};

  // After the meetings and the configuration it reads; posts through the event
  // poster; stopped by OnDestroy.
  CWorkServer m_workServer{m_meetings, m_events, m_loop, CServerSettings(&m_config)};

  // Recognition link: posts through the event poster; switched off, what was
  // queued before its Stop is dropped. Its reconnect thread is joined by
  // StopThreads.
  CRecognitionLink m_recgLink{m_events, m_loop};
  // The send ring and the send thread that drains it into the board server,
  // the greetings and the send tests: the components' board output. Stopped
  // (send tests joined) before the board server goes.
  CBoardSender m_boardSender{
      [this](std::uint32_t connId, const std::string& cmd) { m_wfServer.SendCmd(connId, cmd); }, m_loop, m_meetings,
      m_sendTests};
  // The keys of boards in input mode 1 or more: the Wi-Fi naming dialogue and
  // the subject list, over the registry; frames go out through the board
  // output. UI thread.
  CModeKeys m_modeKeys{m_meetings, m_loop, m_boardSender,
                       [this](int number) { return m_config.GetClassPreset(number); }};
  // The meetings side of the work link over the registry and the work server;
  // pushed texts go out through the board output. UI thread, but its sweep
  // pass runs on the meeting-sweep thread.
  CMeetingFlow m_meetingFlow{m_meetings, m_workServer, m_boardSender, m_loop};
  // The recognition flow: init requests, replies, routing by task, point files
  // and the batch requests it owns; over the link and the settings, boards and
  // members read from the registry, routed texts to the mode keys, the work
  // server and (handed after construction) the answer cards. It takes the
  // answer cards' requests. UI thread.
  CRecognitionFlow m_recgFlow{m_recgLink, m_config, m_loop, m_boardSender,
                              {m_meetings, m_workServer, m_modeKeys}};
  // The answer cards: the card flow and the keys on cards, over the registry
  // and the work server; frames go out through the board output, strokes to
  // the recognition flow. UI thread.
  CAnswerCards m_cards{m_meetings, m_workServer, m_tmInfoManager, m_loop, m_boardSender, m_recgFlow};
  // The board-wide switches over the configuration, the board output, the
  // registry's boards and the board server's data log. UI thread.
  CBoardSwitches m_switches{m_config, m_boardSender, m_meetings, m_wfServer, m_loop};

  // Each posted event to the component that does the work; a meeting client
  // that ends the program quits here. UI thread.
  CEventRoutes m_routes{{m_loop, m_meetings, m_workServer, m_switches, m_meetingFlow, m_modeKeys, m_cards,
                         m_recgFlow, [this] { QuitApp(); }}};

  // Declared last so that they are joined before anything they use goes.
  // The board sweep tells the board network list of every record it removed.
  CBoardSweep m_boardSweep{m_meetings, m_loop, [this] { m_ui.BoardsRemoved(); }};
  CPeriodicWorker m_meetingSweepThread{"MeetingSweep"};
};
