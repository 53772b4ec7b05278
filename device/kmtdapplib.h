// The attached-board device library: records, callback types and the calls the
// board set-up dialog and the bench make. Our own layer: a board on a USB-serial
// character device that speaks the board frame protocol (see devicelib.h).
#pragma once

#include <cstdint>

// One pen point, delivered by the pen callback.
struct QZPenRecord {
  std::int32_t event = 0;    // 1 down, 2 move, 3 up
  std::int32_t x = 0;        // board units
  std::int32_t y = 0;
  std::int32_t outX = 0;     // pixels in the output area
  std::int32_t outY = 0;
  float fracX = 0;           // fractions of the area's width and height, 0..1
  float fracY = 0;
  float pressure = 0;        // 0..1
  std::int32_t time = 0;     // milliseconds since the device was opened
  std::int32_t kind = 0;     // 5: a move point that turns a corner, to be taken twice
  std::int32_t count = 0;    // the point's number since the device was opened, from 1
};
static_assert(sizeof(QZPenRecord) == 44);

inline constexpr int kQZDevConnectChanged = 1;
inline constexpr int kQZDevInfoReady = 4;

struct QZDeviceEvent {
  std::int32_t code = 0;  // 1 connection changed, 4 device information ready
};

struct QZDeviceInfo {
  std::int32_t reserved[6] = {};  // five documented zeros and one unnamed field
  char szDeviceName[32] = {};     // the character device's node name
  char szFirmware[32] = {};       // not reported by the board: empty
  char szSerial[32] = {};         // the board's serial number, NUL-terminated
  char szVendor[32] = {};         // not reported by the board: empty
  std::int32_t nPreset = 1;
};
static_assert(sizeof(QZDeviceInfo) == 156);

// A command frame the board sent on its own or as an answer: its command byte
// and payload (code 50 is the network settings reply).
struct QZCmdReply {
  static constexpr int kBodyMax = 1016;
  std::int32_t code = 0;
  std::int32_t length = 0;  // bytes of body in use, at most kBodyMax
  std::uint8_t body[kBodyMax] = {};
};
static_assert(sizeof(QZCmdReply) == 1024);

// Callbacks return 0. They run on the device's reader thread; a callback that
// touches widgets must hand the record to its UI thread.
using QZPenCallBack = int (*)(const QZPenRecord* record, void* user);
using QZDeviceCallBack = int (*)(const QZDeviceEvent* event, void* user);
using QZCmdCallBack = int (*)(const QZCmdReply* reply, void* user);
using QZKeyCallBack = int (*)(int key, void* user);

// The calls, on the process's one device (CDeviceLib::Process()). Any thread.
// Registering a null callback (or another one) returns only after a callback
// already running has returned: a caller that unregisters before it is destroyed
// is never called afterwards.
void QZResetLib();
int QZOpenDevice(int arg);
void QZCloseDevice();
int QZGetConnectState();
void QZGetDeviceInfo(QZDeviceInfo* info);
int QZGetDeviceValue();
int QZGetPenMode();
int QZSetPenMode(int mode, int arg);
int QZGetFlags();
void QZSetFlags(int flags);
void QZSetOutputArea(int left, int top, int right, int bottom);
void QZSetDeviceOptions(int a, int b, int c, int d);
int QZSetCommand(const std::uint8_t* bytes, int count);
int QZReadCommand(int what);
void QZRegisterPenCallBack(QZPenCallBack callback, void* user);
void QZRegisterDeviceCallBack(QZDeviceCallBack callback, void* user);
void QZRegisterCmdCallBack(QZCmdCallBack callback, void* user);
void QZRegisterHardKeyCallBack(QZKeyCallBack callback, void* user);
void QZRegisterSoftKeyCallBack(QZKeyCallBack callback, void* user);
