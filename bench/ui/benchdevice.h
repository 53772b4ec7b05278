// The attached board as the bench uses it: open and close, pen mode 1 and the
// output area mapped to the page. The device layer for boards attached to the PC
// plugs in here; until it does, the bench runs with CNoBenchDevice, which never
// connects, and strokes come from request files.
//
// Threads: Open, Close, IsConnected on the UI thread. A device delivers pen events
// on its own thread through the sink; the bench hands them to its UI thread.
#pragma once

#include <functional>

struct tagBenchPenEvent {
  int m_nEvent = 0;  // 1 down, 2 move, 3 up
  int m_nX = 0;      // page pixels in the output area
  int m_nY = 0;
  int m_nTime = 0;   // milliseconds
};

class IBenchDevice {
 public:
  using PenSink = std::function<void(const tagBenchPenEvent&)>;
  virtual ~IBenchDevice() = default;
  // Opens the board, asks for its information, sets the bench's options, pen mode 1
  // and the output area (0, 0, width, height). False when no board opens.
  virtual bool Open(int pageWidth, int pageHeight) = 0;
  virtual void Close() = 0;
  virtual bool IsConnected() const = 0;
  // The pen mode in force; pen input is recorded only in mode 1.
  virtual int PenMode() const = 0;
  // Where pen events go; set before Open, any thread may call it afterwards.
  virtual void SetPenSink(PenSink sink) = 0;
};

class CNoBenchDevice final : public IBenchDevice {
 public:
  bool Open(int, int) override { return false; }
  void Close() override {}
  bool IsConnected() const override { return false; }
  int PenMode() const override { return 0; }
  void SetPenSink(PenSink) override {}
};
