// The bench's board through the attached-board device library: the bench's start
// sequence (reset, callbacks, device value, pen mode), its connect (options 0, 1,
// 0, 0, pen mode 1, the page as output area) and its pen events in page pixels.
//
// Threads: Open, Close, IsConnected and PenMode on the UI thread; the sink is
// called on the library's reader thread.
#pragma once

#include <mutex>

#include "bench/ui/benchdevice.h"
#include "device/kmtdapplib.h"

class CDeviceLib;

class CLibBenchDevice final : public IBenchDevice {
 public:
  // Does not own the library, which outlives this object (the process's one by
  // default; tests give their own).
  explicit CLibBenchDevice(CDeviceLib& lib);
  // Unregisters its callbacks, closes the device and resets the library.
  ~CLibBenchDevice() override;
  CLibBenchDevice(const CLibBenchDevice&) = delete;
  CLibBenchDevice& operator=(const CLibBenchDevice&) = delete;

  bool Open(int pageWidth, int pageHeight) override;
  void Close() override;
  bool IsConnected() const override;
  int PenMode() const override { return m_nPenMode; }
  void SetPenSink(PenSink sink) override;

 private:
  static int OnPen(const QZPenRecord* record, void* user);
  static int OnDevice(const QZDeviceEvent* event, void* user);
  static int OnKey(int key, void* user);

  CDeviceLib& m_lib;
  int m_nDeviceValue = 0;
  int m_nPenMode = 0;
  std::mutex m_sinkMutex;
  PenSink m_sink;
};
