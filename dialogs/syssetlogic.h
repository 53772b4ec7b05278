// The system settings dialog's decisions, without a window: each control acts
// at once through the board-wide switches.
#pragma once

#include "app/boardswitches.h"

class IUiExecutor;

// The switches the dialog drives: the board switches component's.
using ISysSetHost = IBoardSwitches;

// The dialog's members with their defaults. The widget writes what the
// operator typed into them before a handler that reads the controls runs, and
// shows them back after. Every action: UI thread only, which ui asserts.
class CSysSetLogic {
 public:
  // Owns neither the host nor ui (the UI thread), which outlive it. UI thread.
  CSysSetLogic(ISysSetHost& host, IUiExecutor& ui);

  // The mouse pair from the configuration. UI thread.
  void Init();

  // Button "开始测试" / "结束测试". UI thread.
  void StressTest();
  const char* StressTestCaption() const;
  // Button "鼠标设置".
  void MouseSet();
  // Check boxes: each inverts its member (the box inverts itself on the same
  // click) and sends.
  void ToggleHeartbeat();
  void ToggleDataLog();
  void ToggleLowPass();
  void ToggleRestart();

  int interval = 1;
  int count = 500;
  int mouseX = 0;
  int mouseY = 0;
  bool mouseValid = true;
  bool hoverValid = false;
  bool heartbeat = true;
  bool dataLog = true;
  bool lowPass = false;
  bool restart = true;

 private:
  ISysSetHost& host_;
  IUiExecutor& ui_;
  bool testing_ = false;  // the caption reads "结束测试"
};
