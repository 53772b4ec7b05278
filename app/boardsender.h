// The queued road to the boards: the send ring that the UI thread fills with
// board command texts and the send thread that hands them, one after another,
// to whatever sends them (the board server). A full ring drops the new frame.
//
// Threads: Queue from any thread (the UI thread in the program); Start and Stop
// from the UI thread; the send step on the send thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/sendring.h"
#include "app/workerthread.h"

class CBoardSender {
 public:
  // Sends one queued item (its connection and its command as hexadecimal text).
  using SendFn = std::function<void(const tagSendItem& item)>;

  // send must stay callable until Stop returned. UI thread.
  explicit CBoardSender(SendFn send) : m_send(std::move(send)) {}
  CBoardSender(const CBoardSender&) = delete;
  CBoardSender& operator=(const CBoardSender&) = delete;

  // Queues the frame behind the waiting ones; false when the ring is full (the
  // frame is dropped, the waiting ones stay). Any thread.
  bool Queue(std::uint32_t connId, int length, std::string frame) {
    return m_ring.Push(connId, length, std::move(frame));
  }
  // Back to back while frames wait, a short nap whenever the ring is empty.
  void Start();
  void Stop() { m_thread.Stop(); }
  bool IsRunning() const { return m_thread.IsRunning(); }
  // Sends the oldest waiting frame; false when none waits. The send thread
  // (tests: any one thread while the send thread is stopped).
  bool SendNext();
  // Frees what still waits. Only while the send thread is stopped.
  void Clear() { m_ring.Clear(); }
  CSendRing& Ring() { return m_ring; }

 private:
  const SendFn m_send;
  CSendRing m_ring;
  // Last: joined before the ring it drains goes.
  CWorkerThread m_thread{"SendThread"};
};
