// A simulated attached board behind a pseudo-terminal, for the device library's
// tests and by hand: the device library opens the terminal's path as it would a
// USB-serial board. The simulator answers the info request (mode and size, then
// its serial number), the network settings query (command 0x31, answered with
// command 0x32) and remembers what the network settings (0x30) and serial
// number (0x01) commands wrote; it sends pen, key and raw frames on demand and
// can be unplugged. Every command frame it receives is kept with its arrival time.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CPtyBoardSimulator {
 public:
  struct Command {
    int cmd = 0;
    std::vector<std::uint8_t> payload;
    std::chrono::steady_clock::time_point at;
  };
  struct NetSettings {
    std::array<int, 4> ip{192, 168, 1, 10};
    int port = 8899;
    std::string ssid = "classroom";
    std::string password = "12345678";
  };

  CPtyBoardSimulator() = default;
  CPtyBoardSimulator(const CPtyBoardSimulator&) = delete;
  CPtyBoardSimulator& operator=(const CPtyBoardSimulator&) = delete;
  // Unplugs and joins the reader.
  ~CPtyBoardSimulator();

  // Opens the pseudo-terminal and starts the reader. Owner's thread.
  bool Start();
  // The terminal path the device library opens. Any thread.
  std::string Path() const { return m_path; }

  // What the board reports and answers. Any thread.
  void SetSerial(std::string serial);
  std::string Serial() const;
  void SetRanges(int xRange, int yRange, int pressureRange);
  void SetNetSettings(NetSettings settings);
  NetSettings NetSettingsNow() const;
  // Answers the next queries with this body instead of the settings (tests of
  // short or lying replies); nullopt goes back to the settings.
  void SetQueryReplyBody(std::optional<std::vector<std::uint8_t>> body);

  // Frames to the device; false once unplugged. Any thread.
  bool Identify();
  bool PenDown(int x, int y, int p = 4096);
  bool PenMove(int x, int y, int p = 4096);
  bool PenUp(int x, int y);
  bool Key(int hardKey, int softKey);
  bool SendRaw(const std::vector<std::uint8_t>& bytes);
  // Closes the terminal: the device sees its board gone. Any thread.
  void Unplug();

  std::vector<Command> Commands() const;
  // Waits until at least n command frames arrived; false on time-out. Any thread.
  bool WaitForCommands(std::size_t n, std::chrono::milliseconds timeout) const;

 private:
  void ReadLoop(int fd, int wakeFd);
  void OnCommand(int cmd, const std::uint8_t* payload, int length);
  std::vector<std::uint8_t> QueryReply() const;

  std::string m_path;
  int m_master = -1;   // closed by Unplug under m_writeMutex
  int m_slaveKeep = -1;  // keeps the terminal alive while no device has it open
  int m_wakeFd = -1;
  std::thread m_reader;
  std::mutex m_writeMutex;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<Command> m_commands;
  std::string m_serial = "RJM2QT19490001";
  int m_xRange = 50800;
  int m_yRange = 30480;
  int m_pressureRange = 8192;
  NetSettings m_net;
  std::optional<std::vector<std::uint8_t>> m_queryBody;
  std::vector<std::uint8_t> m_pending;  // reader thread only
};
