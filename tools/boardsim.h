// A simulated writing board for tests, load tools and manual runs: connects to a
// board server over TCP, identifies itself, streams pen, key and counter frames,
// and records every command frame the server sends it. Plain blocking sockets,
// independent of the server's socket layer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CBoardSimulator {
 public:
  CBoardSimulator() = default;
  CBoardSimulator(const CBoardSimulator&) = delete;
  CBoardSimulator& operator=(const CBoardSimulator&) = delete;
  // Closes the connection and joins the reader.
  ~CBoardSimulator();

  // Blocking connect; starts the reader thread. Not thread safe (owner's thread).
  bool Connect(const std::string& host, std::uint16_t port);
  // Sends the mode-and-size command (when mode > 0; nextSeq < 0 reports 0) and the
  // id command in one write. Owner's thread.
  bool Identify(const std::string& boardId, int mode = 3, int nextSeq = -1, int xRange = 50800,
                int yRange = 30480, int pressureRange = 8192);
  // Raw bytes in one write. Owner's thread.
  bool Send(const std::vector<std::uint8_t>& bytes);
  bool SendPen(int kind, int sub, int x, int y, int p);
  bool SendKey(int hardKey, int softKey, int p = 0, int sub = 1);
  // Streams `frames` position frames at `hz` frames per second (0: as fast as the
  // socket takes them): a pen-down, moves of (stepX, stepY) and a pen-up at the end.
  // Returns the frames written.
  int StreamStroke(int frames, int hz, int x0, int y0, int stepX, int stepY);
  // Closes the connection; the reader ends. Owner's thread.
  void Close();

  // Command frames received from the server, whole frames in order. Any thread.
  std::vector<std::vector<std::uint8_t>> Received() const;
  std::uint64_t ReceivedBytes() const { return m_bytesIn.load(); }
  // Waits until at least n frames arrived (false on time-out). Any thread.
  bool WaitForFrames(std::size_t n, std::chrono::milliseconds timeout) const;
  // Waits until the server closed the connection. Any thread.
  bool WaitClosed(std::chrono::milliseconds timeout) const;
  bool IsConnected() const { return m_fd.load() >= 0 && !m_peerClosed.load(); }

 private:
  void ReadLoop(int fd);

  std::atomic<int> m_fd{-1};
  std::thread m_reader;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<std::uint8_t> m_pending;                 // reader thread only
  std::vector<std::vector<std::uint8_t>> m_frames;     // under m_mutex
  std::atomic<bool> m_peerClosed{false};
  std::atomic<std::uint64_t> m_bytesIn{0};
};
