#include "bench/ui/libbenchdevice.h"

#include "device/devicelib.h"

CLibBenchDevice::CLibBenchDevice(CDeviceLib& lib) : m_lib(lib) {
  m_lib.ResetLib();
  m_lib.RegisterPenCallBack(&CLibBenchDevice::OnPen, this);
  m_lib.RegisterDeviceCallBack(&CLibBenchDevice::OnDevice, this);
  m_lib.RegisterHardKeyCallBack(&CLibBenchDevice::OnKey, this);
  m_lib.RegisterSoftKeyCallBack(&CLibBenchDevice::OnKey, this);
  m_nDeviceValue = m_lib.GetDeviceValue();
  m_nPenMode = m_lib.GetPenMode();
}

CLibBenchDevice::~CLibBenchDevice() {
  // Null registrations return only after a running callback has returned.
  m_lib.RegisterPenCallBack(nullptr, nullptr);
  m_lib.RegisterDeviceCallBack(nullptr, nullptr);
  m_lib.RegisterHardKeyCallBack(nullptr, nullptr);
  m_lib.RegisterSoftKeyCallBack(nullptr, nullptr);
  if (IsConnected()) m_lib.CloseDevice();
  m_lib.ResetLib();
}

bool CLibBenchDevice::Open(int pageWidth, int pageHeight) {
  if (m_lib.OpenDevice(4) != 1) return false;
  QZDeviceInfo info;
  m_lib.GetDeviceInfo(&info);
  m_lib.SetDeviceOptions(0, 1, 0, 0);
  m_lib.SetFlags(m_lib.GetFlags() & ~1);
  m_nPenMode = m_lib.SetPenMode(1, 0);
  m_lib.SetOutputArea(0, 0, pageWidth, pageHeight);
  return true;
}

void CLibBenchDevice::Close() { m_lib.CloseDevice(); }

bool CLibBenchDevice::IsConnected() const { return m_lib.GetConnectState() >= 1; }

void CLibBenchDevice::SetPenSink(PenSink sink) {
  std::lock_guard<std::mutex> lock(m_sinkMutex);
  m_sink = std::move(sink);
}

int CLibBenchDevice::OnPen(const QZPenRecord* record, void* user) {
  auto* self = static_cast<CLibBenchDevice*>(user);
  if (self == nullptr || record == nullptr) return 0;
  std::lock_guard<std::mutex> lock(self->m_sinkMutex);
  if (self->m_sink) self->m_sink({record->event, record->outX, record->outY, record->time});
  return 0;
}

int CLibBenchDevice::OnDevice(const QZDeviceEvent*, void*) { return 0; }

int CLibBenchDevice::OnKey(int, void*) { return 0; }
