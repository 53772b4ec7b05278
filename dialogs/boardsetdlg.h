// The board set-up dialog ("板子配置"): the full-screen console for one board
// attached through the device library. It opens and closes the device, shows
// the connection state and the last keys, draws what the pen writes, and sends
// the serial number and network settings that its child, the Wi-Fi and serial
// dialog, takes in.
//
// Threads: the device calls back on its reader thread; every callback only
// posts the record to the UI thread's executor, where the handlers run. The
// destructor unregisters the callbacks first (a running one is waited for), and
// posted calls die with the dialog, so the device never reaches a freed dialog.
// Paced sends (the network settings take 3 x 3000 ms) run on a sequencer
// thread with a busy cursor; the dialog stays responsive. Nothing else reaches
// the board between their frames: a read asked for meanwhile waits for their
// end, connecting or disconnecting is refused with kBusyText. UI thread only.
#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "common/uitasks.h"
#include "device/kmtdapplib.h"
#include "dialogs/boardsetcommands.h"
#include "dialogs/boardsetops.h"
#include "dialogs/boardstroke.h"
#include "dialogs/cmdsequencer.h"

class QLineEdit;
class QPushButton;
class CBoardCanvas;
class CDeviceLib;
class CWifiCfgDlg;
class IMessageBox;

class CBoardSetDlg : public QDialog, private IBoardSetOps {
  Q_OBJECT

 public:
  static constexpr const char* kOpenText = "设备已打开";
  static constexpr const char* kClosedText = "设备已关闭";
  static constexpr const char* kBusyText = "正在向板子发送配置,请稍候!";

  // Resets the device and registers the callbacks. `device` and `ui` (the UI
  // thread's executor) must outlive the dialog; `box` too when given (else the
  // toolkit's boxes are used).
  CBoardSetDlg(CDeviceLib& device, IUiExecutor& ui, IMessageBox* box = nullptr, QWidget* parent = nullptr);
  // Unregisters the callbacks and cancels paced sends; the device stays open.
  ~CBoardSetDlg() override;

  // The pauses of the paced sends (3000 ms and 200 ms); tests shorten them.
  void SetPacing(std::chrono::milliseconds wifiPause, std::chrono::milliseconds serialPause);
  // Tests hold paced sends after a step's pause (see CCmdSequencer).
  void SetPauseGate(std::function<void(std::size_t step)> gate) { m_sequencer.SetPauseGate(std::move(gate)); }
  // True while paced sends run.
  bool SendsRunning() const { return m_sequencer.Busy(); }

  // The command text to bytes and out through the device, after paced sends
  // that run; an odd length shows "命令长度错误!" and sends nothing.
  void SendBoardCommand(const std::string& text);

  CWifiCfgDlg* WifiDlg() const { return m_wifiDlg; }
  CBoardCanvas* Canvas() const { return m_canvas; }
  QPushButton* ConnectButton() const { return m_connect; }
  QPushButton* ClearButton() const { return m_clear; }
  QPushButton* ConfigButton() const { return m_config; }
  QLineEdit* StateEdit() const { return m_state; }
  QLineEdit* HardKeyEdit() const { return m_hardKey; }
  QLineEdit* SoftKeyEdit() const { return m_softKey; }

 public slots:
  void OnBnClickedConnect();
  void OnBnClickedClear();
  void OnBnClickedConfig();

 private:
  // IBoardSetOps, for the child.
  void ReadBoardNetConfig(int n) override;
  void SetBoardSerial(const std::u16string& serial) override;
  void SetBoardWifi(const std::u16string& ssid, const std::u16string& password, const std::array<int, 4>& octets,
                    int port) override;
  void ReadCommand(int n) override;

  // Device callbacks: reader thread; they queue to the handlers below.
  static int PenCallBack(const QZPenRecord* record, void* user);
  static int DeviceCallBack(const QZDeviceEvent* event, void* user);
  static int CmdCallBack(const QZCmdReply* reply, void* user);
  static int HardKeyCallBack(int key, void* user);
  static int SoftKeyCallBack(int key, void* user);
  void OnPenEvent(const QZPenRecord& record);
  void OnDeviceEvent(int code);
  void OnCmdReply(const QZCmdReply& reply);
  void OnHardKey(int key);
  void OnSoftKey(int key);

  void UpdateConnectState(bool connected);
  void SetPenModeOn();
  void SetOutputAreaFromCanvas();
  void ClearCanvas();
  // Runs the steps on the sequencer; busy cursor and the child's send buttons
  // off until they are done.
  void RunPaced(std::vector<CCmdSequencer::Step> steps);
  // Each text as a step that sends its bytes, with its pause.
  std::vector<CCmdSequencer::Step> Steps(const std::vector<CBoardSetCommands::PacedText>& plan);
  void Unregister();
  // Runs the send now, or keeps it for the end of the paced sends that run.
  void SendWhenFree(std::function<void()> send);

  CDeviceLib& m_device;
  std::unique_ptr<IMessageBox> m_ownBox;
  IMessageBox& m_box;
  int m_deviceValue = 0;
  int m_penMode = 0;
  QColor m_penColour{0, 0, 0};
  float m_penWidth = 2.0f;
  CBoardStroke m_stroke{2.0f};
  std::chrono::milliseconds m_wifiPause = CBoardSetCommands::kWifiPause;
  std::chrono::milliseconds m_serialPause = CBoardSetCommands::kSerialPause;
  bool m_cursorSet = false;
  // From the start of paced sends until their completion reached this thread.
  bool m_pacedRunning = false;
  std::vector<std::function<void()>> m_waitingSends;

  QPushButton* m_connect = nullptr;
  QPushButton* m_clear = nullptr;
  QPushButton* m_config = nullptr;
  QLineEdit* m_state = nullptr;
  QLineEdit* m_hardKey = nullptr;
  QLineEdit* m_softKey = nullptr;
  CBoardCanvas* m_canvas = nullptr;
  CWifiCfgDlg* m_wifiDlg = nullptr;  // child window, owned through the toolkit's parent
  // Device callbacks and the sequencer's completion reach the UI thread here.
  CUiTasks m_uiTasks;
  // Last: destroyed (joined) first, before the widgets its completion touches.
  CCmdSequencer m_sequencer;
};
