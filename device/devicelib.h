// The attached board behind the device library calls: a USB-serial character
// device in raw mode carrying board frames both ways.
//
// Wire use (the board frame protocol's command and pen frames):
// - to the board: the info request (command 0x03, one byte: what is asked),
//   sent on open and by ReadCommand; raw commands from SetCommand as given.
// - from the board: 0x61 mode and size (ranges for the fractions), 0x03 its
//   serial number (device event 4), pen frames (position sub-codes give down,
//   move and up; key frames give the hard and soft keys), and any other command
//   frame as a command reply whose code is the command byte. 0x0E, the
//   board's heartbeat, is answered with 0x0F as the board server answers it;
//   0x1E and 0x65 are link chatter of the network side, consumed silently.
//   Mode-and-size frames and positions without coordinates follow the board
//   server's rules (common/boardpenrules.h).
// - end of file or an I/O error on the device is an unplug: device event 1.
//
// Users (the board set-up dialog, the bench) take the process's device,
// Process(), or the QZ... calls of kmtdapplib.h on it; tests make their own
// instance over a pseudo-terminal (tools/pty/ptyboardsim.h). A user registers its
// callbacks with itself as user pointer and registers null ones before it is
// destroyed; callbacks come on the reader thread, so widgets are reached only
// through a queued call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/kmtdapplib.h"

class CDeviceLib {
 public:
  // The environment variable naming the device node.
  static constexpr const char* kPathVariable = "QZ_BOARD_DEVICE";
  static constexpr int kInfoRequestCmd = 0x03;

  CDeviceLib();
  CDeviceLib(const CDeviceLib&) = delete;
  CDeviceLib& operator=(const CDeviceLib&) = delete;
  // Closes the device and joins the reader. Not on the reader thread.
  ~CDeviceLib();

  // The process's one device, behind the QZ... calls. Any thread.
  static CDeviceLib& Process();

  // The node OpenDevice uses: the configured path when not empty, else the
  // environment variable, else the first /dev/ttyACM*; "" when there is none.
  // Any thread.
  void SetDevicePath(std::string path);
  std::string ResolveDevicePath() const;
  // The setting for SetDevicePath: [Device] Path of the INI file (UTF-8; "" when
  // missing or empty). Any thread.
  static std::string DevicePathSetting(const std::wstring& iniPath);

  // Closes the device, forgets the callbacks, pen mode, flags, area and options.
  // Any thread but the reader's.
  void ResetLib();
  // 1 when the device is open (already or now), 0 when it cannot be opened
  // (logged). Any thread.
  int OpenDevice(int arg);
  // Closes the device; no device event follows. Any thread; from a callback the
  // reader ends after that callback returns.
  void CloseDevice();
  // 1 while open and plugged, else 0. Any thread.
  int GetConnectState() const;
  void GetDeviceInfo(QZDeviceInfo* info) const;
  int GetDeviceValue() const;
  int GetPenMode() const;
  int SetPenMode(int mode, int arg);
  int GetFlags() const;
  void SetFlags(int flags);
  void SetOutputArea(int left, int top, int right, int bottom);
  void SetDeviceOptions(int a, int b, int c, int d);
  // Writes the bytes to the board; returns the count written, 0 when closed or
  // when the board takes nothing for a second (logged). Any thread.
  int SetCommand(const std::uint8_t* bytes, int count);
  // Asks the board for what `what` names (2: its identity, which returns as
  // device event 4). Returns 1 when sent. Any thread.
  int ReadCommand(int what);

  // See kmtdapplib.h: a registration returns after a running callback returned.
  // Any thread (also from inside a callback).
  void RegisterPenCallBack(QZPenCallBack callback, void* user);
  void RegisterDeviceCallBack(QZDeviceCallBack callback, void* user);
  void RegisterCmdCallBack(QZCmdCallBack callback, void* user);
  void RegisterHardKeyCallBack(QZKeyCallBack callback, void* user);
  void RegisterSoftKeyCallBack(QZKeyCallBack callback, void* user);

 private:
  template <class F>
  struct Slot {
    F fn = nullptr;
    void* user = nullptr;
  };

  void StopReader();
  void ReadLoop(int fd, int wakeFd);
  void OnBytes(const std::uint8_t* data, int length);
  void OnPenFrame(const std::uint8_t* frame);
  void OnCmdFrame(int cmd, const std::uint8_t* payload, int length);
  void OnUnplugged();
  void Deliver(const QZPenRecord& record);
  void DeliverDevice(int code);
  void DeliverKey(bool hard, int key);

  // Device state, under m_stateMutex.
  mutable std::mutex m_stateMutex;
  std::string m_configuredPath;
  std::string m_nodeName;
  std::string m_serial;
  int m_penMode = 0;
  int m_flags = 1;
  int m_area[4] = {0, 0, 0, 0};
  int m_options[4] = {0, 0, 0, 0};
  int m_xRange;
  int m_yRange;
  int m_pressureRange;

  // The open device: written by open/close/unplug under m_ioMutex, which also
  // orders writes to the board.
  mutable std::mutex m_ioMutex;
  int m_fd = -1;
  int m_wakeFd = -1;
  std::atomic<bool> m_connected{false};
  std::thread m_reader;
  std::chrono::steady_clock::time_point m_openedAt;

  // Reader thread only.
  std::vector<std::uint8_t> m_buf;
  bool m_penDown = false;
  int m_lastX = 0;
  int m_lastY = 0;
  int m_prevX = 0;  // the point before the last, for the corner test
  int m_prevY = 0;
  int m_movesSinceDown = 0;
  int m_count = 0;

  // Callbacks: invoked and replaced under this lock, so a replacement waits
  // for the running callback; recursive because callbacks may call back in.
  std::recursive_mutex m_cbMutex;
  Slot<QZPenCallBack> m_pen;
  Slot<QZDeviceCallBack> m_device;
  Slot<QZCmdCallBack> m_cmd;
  Slot<QZKeyCallBack> m_hardKey;
  Slot<QZKeyCallBack> m_softKey;
};
