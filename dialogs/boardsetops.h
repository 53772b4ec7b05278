// What the board Wi-Fi and serial dialog asks of its parent, the board set-up
// dialog, which builds the board commands and sends them through the device.
#pragma once

#include <array>
#include <string>

class IBoardSetOps {
 public:
  virtual ~IBoardSetOps() = default;
  // The network settings query for item n (1..5; otherwise nothing); while
  // paced sends run it waits for their end. UI thread.
  virtual void ReadBoardNetConfig(int n) = 0;
  // Sends the serial number, waits the board's 200 ms, then asks for the
  // device information (the serial returns through it). Runs off the UI
  // thread; returns at once. UI thread.
  virtual void SetBoardSerial(const std::u16string& serial) = 0;
  // Sends the network settings three times (sequence 1, 2, 3) 3000 ms apart,
  // then reads them back with the query for item 1. Runs off the UI thread;
  // returns at once. UI thread.
  virtual void SetBoardWifi(const std::u16string& ssid, const std::u16string& password,
                            const std::array<int, 4>& octets, int port) = 0;
  // Asks the device for what n names (2: its information); while paced sends
  // run it waits for their end. UI thread.
  virtual void ReadCommand(int n) = 0;
};
