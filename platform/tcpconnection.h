// One TCP connection of the socket layer: its socket, its strand, its read buffer
// and its write queue. Owned by shared_ptr: the owner's map and every pending
// handler hold it, so it lives until its last handler is gone.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asio.hpp>

#include "platform/hpsocket.h"

namespace hpsock {

// errno value of an I/O outcome; the peer's orderly end of stream is 0.
int ToErrorCode(const asio::error_code& ec);
// Next id of the process-wide counter: from 1, never 0. Any thread.
CONNID NextConnectionId();
// Hands a line to the handler set by HP_SetLogHandler. Any thread.
void Log(const std::string& line);
// Peer or local address text (IPv4-mapped addresses shown as IPv4) into the
// caller's buffer with the calls' length convention. Any thread.
BOOL FillAddress(const asio::ip::tcp::endpoint& ep, char* address, int& length, USHORT& port);

// Marks the calling thread as running callbacks of one server or client object,
// so that Stop called from there can refuse instead of joining itself.
class CallbackScope {
 public:
  explicit CallbackScope(const void* owner);
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
  static bool InsideOf(const void* owner);

 private:
  const void* previous_;
};

class TcpConnection;

// The server or client that a connection reports to. Every call arrives on the
// connection's strand.
class ConnectionOwner {
 public:
  virtual EnHandleResult HandleConnect(TcpConnection& conn) = 0;
  virtual EnHandleResult HandleReceive(TcpConnection& conn, const BYTE* data, int length) = 0;
  virtual void HandleSend(TcpConnection& conn, const BYTE* data, int length) = 0;
  virtual void HandleClose(TcpConnection& conn, EnSocketOperation op, int errorCode) = 0;

 protected:
  ~ConnectionOwner() = default;
};

class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
 public:
  enum class SendResult { kQueued, kNotConnected, kQueueFull };
  using Strand = asio::strand<asio::io_context::executor_type>;

  // writable: a server's accepted connection takes Send at once; a client's only
  // once its connect succeeded.
  TcpConnection(asio::io_context& io, asio::ip::tcp::socket socket, CONNID id, ConnectionOwner& owner,
                bool writable);
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  CONNID id() const { return id_; }
  Strand& strand() { return strand_; }
  // Set once before the connection is shared; read from any thread afterwards.
  void set_remote(const asio::ip::tcp::endpoint& ep) { remote_ = ep; }
  const asio::ip::tcp::endpoint& remote() const { return remote_; }

  // Copies the frame into the write queue; the write starts on the strand. Any thread.
  SendResult Send(const BYTE* data, std::size_t length);
  // Bytes queued or being written. Any thread.
  std::size_t QueuedBytes();
  // Closes on the strand, after whatever callback is running now. Any thread.
  void RequestClose(EnSocketOperation op, int errorCode);
  // True once the close began (its OnClose is running or done). Any thread.
  bool closed() const { return closedFlag_.load(std::memory_order_acquire); }

  // The connection's strand only.
  asio::ip::tcp::socket& socket() { return socket_; }
  void StartReading();
  void Connect(const asio::ip::tcp::endpoint& ep);
  void Close(EnSocketOperation op, int errorCode);

 private:
  void DoRead();
  void OnRead(const asio::error_code& ec, std::size_t n);
  void OnConnected(const asio::error_code& ec);
  void StartWrite();
  void OnWrite(const asio::error_code& ec);

  const CONNID id_;
  ConnectionOwner& owner_;
  Strand strand_;
  asio::ip::tcp::endpoint remote_;
  std::atomic<bool> closedFlag_{false};

  // Strand only.
  asio::ip::tcp::socket socket_;
  bool closed_ = false;
  std::array<BYTE, kReadChunk> readBuf_{};
  std::vector<std::vector<BYTE>> inFlight_;

  // Guarded by mutex_: Send runs on any thread.
  std::mutex mutex_;
  std::deque<std::vector<BYTE>> queue_;
  std::size_t queuedBytes_ = 0;  // queued plus in flight: what a stalled peer costs us
  bool writing_ = false;         // a write chain is running on the strand
  bool writable_;
  bool sendClosed_ = false;
};

}  // namespace hpsock
