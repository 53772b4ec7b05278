// The operator's board-wide switches and tests: the settings that are stored
// and then broadcast to every mode-3 board, the data log, the send tests, the
// signal-strength query and the greeting of a board that came online. Frames
// and commands go out through the board sender, the records come from the
// board directory.
//
// Threads: UI thread, every method, except SendCmd and QueryStrength (any
// thread).
#pragma once

#include <memory>
#include <string>
#include <vector>

class CBoardSender;
class CServerConfig;
class CWFServer;
class IBoardDirectory;
class IUiExecutor;
struct tagQZBoardInfo;

// What the system settings dialog drives. UI thread only.
class IBoardSwitches {
 public:
  virtual ~IBoardSwitches() = default;
  // The stress test on every board, spaced by the UI thread's timers.
  virtual void RunSendTest(int count, int interval) = 0;
  // Ends every send test and clears every board's test mode.
  virtual void StopSendTest() = 0;
  // Each stores the setting, then broadcasts its command to every mode-3 board.
  virtual void SetMouse(bool pointerOn, bool hoverOn, int x, int y) = 0;
  virtual void SetHeartbeat(bool heartbeat, bool restart) = 0;
  virtual void SetFilter(bool on) = 0;
  // Stores the data-log flag and switches the board server's hex logging.
  virtual void SetDataLog(bool on) = 0;
  // The configuration's mouse pair.
  virtual int MouseX() = 0;
  virtual int MouseY() = 0;
};

// What the board network list sends to the boards it checked.
class IBoardCommands {
 public:
  virtual ~IBoardCommands() = default;
  // The per-board send test on a thread of its own. UI thread.
  virtual void StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, int count, int interval) = 0;
  // As IBoardSwitches::StopSendTest. UI thread.
  virtual void StopSendTest() = 0;
  // A command (hexadecimal text) to the board's current connection at once;
  // nothing for a null board. Any thread.
  virtual void SendCmd(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd) = 0;
  // The signal-strength query to the board; nothing for a null board. Any thread.
  virtual void QueryStrength(const std::shared_ptr<tagQZBoardInfo>& board) = 0;
};

class CBoardSwitches final : public IBoardSwitches, public IBoardCommands {
 public:
  // Everything it is handed must outlive it; ui is the UI thread, which the
  // UI-thread methods assert. UI thread.
  CBoardSwitches(CServerConfig& config, CBoardSender& sender, IBoardDirectory& boards, CWFServer& server,
                 IUiExecutor& ui);
  CBoardSwitches(const CBoardSwitches&) = delete;
  CBoardSwitches& operator=(const CBoardSwitches&) = delete;

  // ---- IBoardSwitches and IBoardCommands ----
  void RunSendTest(int count, int interval) override;
  void StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>> boards, int count, int interval) override;
  void StopSendTest() override;
  void SetMouse(bool pointerOn, bool hoverOn, int x, int y) override;
  void SetHeartbeat(bool heartbeat, bool restart) override;
  void SetFilter(bool on) override;
  void SetDataLog(bool on) override;
  int MouseX() override;
  int MouseY() override;
  void SendCmd(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& cmd) override;
  void QueryStrength(const std::shared_ptr<tagQZBoardInfo>& board) override;

  // The command to every mode-3 board of the directory. Any thread.
  void BroadcastCmd(const std::string& cmd);
  // The greeting of a board that came online, from its state and the
  // configuration's commands; nothing for a null board. UI thread.
  void Greet(const std::shared_ptr<tagQZBoardInfo>& board);

 private:
  CServerConfig& m_config;
  CBoardSender& m_sender;
  IBoardDirectory& m_boards;
  CWFServer& m_server;
  IUiExecutor& m_ui;
};
