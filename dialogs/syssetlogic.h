// The system settings dialog's decisions, without a window: each control acts
// at once through the hub's board-wide switches.
#pragma once

// The hub's switches the dialog drives. UI thread only.
class ISysSetHost {
 public:
  virtual ~ISysSetHost() = default;
  virtual void RunSendTest(int count, int interval) = 0;
  virtual void StopSendTest() = 0;
  virtual void SetMouse(bool pointerOn, bool hoverOn, int x, int y) = 0;
  virtual void SetHeartbeat(bool heartbeat, bool restart) = 0;
  virtual void SetDataLog(bool on) = 0;
  virtual void SetFilter(bool on) = 0;
  // The configuration's mouse pair.
  virtual int MouseX() = 0;
  virtual int MouseY() = 0;
};

// The dialog's members with their defaults. The widget writes what the
// operator typed into them before a handler that reads the controls runs, and
// shows them back after.
class CSysSetLogic {
 public:
  // Does not own the host, which outlives it.
  explicit CSysSetLogic(ISysSetHost& host) : host_(host) {}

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
  bool testing_ = false;  // the caption reads "结束测试"
};

class CQZLocalServerDlg;

// The switches of the running hub. Does not own it. UI thread only.
class CHubSysSetHost final : public ISysSetHost {
 public:
  explicit CHubSysSetHost(CQZLocalServerDlg& hub) : hub_(hub) {}
  void RunSendTest(int count, int interval) override;
  void StopSendTest() override;
  void SetMouse(bool pointerOn, bool hoverOn, int x, int y) override;
  void SetHeartbeat(bool heartbeat, bool restart) override;
  void SetDataLog(bool on) override;
  void SetFilter(bool on) override;
  int MouseX() override;
  int MouseY() override;

 private:
  CQZLocalServerDlg& hub_;
};
