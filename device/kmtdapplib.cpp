#include "device/kmtdapplib.h"

#include "device/devicelib.h"

void QZResetLib() { CDeviceLib::Process().ResetLib(); }
int QZOpenDevice(int arg) { return CDeviceLib::Process().OpenDevice(arg); }
void QZCloseDevice() { CDeviceLib::Process().CloseDevice(); }
int QZGetConnectState() { return CDeviceLib::Process().GetConnectState(); }
void QZGetDeviceInfo(QZDeviceInfo* info) { CDeviceLib::Process().GetDeviceInfo(info); }
int QZGetDeviceValue() { return CDeviceLib::Process().GetDeviceValue(); }
int QZGetPenMode() { return CDeviceLib::Process().GetPenMode(); }
int QZSetPenMode(int mode, int arg) { return CDeviceLib::Process().SetPenMode(mode, arg); }
int QZGetFlags() { return CDeviceLib::Process().GetFlags(); }
void QZSetFlags(int flags) { CDeviceLib::Process().SetFlags(flags); }
void QZSetOutputArea(int left, int top, int right, int bottom) {
  CDeviceLib::Process().SetOutputArea(left, top, right, bottom);
}
void QZSetDeviceOptions(int a, int b, int c, int d) { CDeviceLib::Process().SetDeviceOptions(a, b, c, d); }
int QZSetCommand(const std::uint8_t* bytes, int count) { return CDeviceLib::Process().SetCommand(bytes, count); }
int QZReadCommand(int what) { return CDeviceLib::Process().ReadCommand(what); }
void QZRegisterPenCallBack(QZPenCallBack callback, void* user) {
  CDeviceLib::Process().RegisterPenCallBack(callback, user);
}
void QZRegisterDeviceCallBack(QZDeviceCallBack callback, void* user) {
  CDeviceLib::Process().RegisterDeviceCallBack(callback, user);
}
void QZRegisterCmdCallBack(QZCmdCallBack callback, void* user) {
  CDeviceLib::Process().RegisterCmdCallBack(callback, user);
}
void QZRegisterHardKeyCallBack(QZKeyCallBack callback, void* user) {
  CDeviceLib::Process().RegisterHardKeyCallBack(callback, user);
}
void QZRegisterSoftKeyCallBack(QZKeyCallBack callback, void* user) {
  CDeviceLib::Process().RegisterSoftKeyCallBack(callback, user);
}
