// One TCP connection of the socket layer: its socket, its read buffer and its
// write queue, on one single-threaded io_context (its "loop", which serialises
// its handlers as a strand would). Owned by shared_ptr: the owner's map and
// every pending handler hold it, so it lives until its last handler is gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
class UringReceiver;

// The server or client that a connection reports to. Every call arrives on the
// connection's loop.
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
  using Executor = asio::io_context::executor_type;

  // socket belongs to loop, an io_context that exactly one thread runs.
  // writable: a server's accepted connection takes Send at once; a client's only
  // once its connect succeeded.
  TcpConnection(asio::io_context& loop, asio::ip::tcp::socket socket, CONNID id, ConnectionOwner& owner,
                bool writable);
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  CONNID id() const { return id_; }
  const ConnectionOwner& owner() const { return owner_; }
  // Where every handler of this connection runs. Any thread.
  const Executor& executor() const { return executor_; }
  // Set once before the connection is shared; read from any thread afterwards.
  void set_remote(const asio::ip::tcp::endpoint& ep) { remote_ = ep; }
  const asio::ip::tcp::endpoint& remote() const { return remote_; }
  // Receive through the loop's ring instead of the reactor. Set once before the
  // connection is shared.
  void set_receiver(UringReceiver* receiver) { receiver_ = receiver; }
  // The listener's pointer for this connection. Any thread.
  void set_extra(void* extra) { extra_.store(extra, std::memory_order_release); }
  void* extra() const { return extra_.load(std::memory_order_acquire); }

  // Copies the frame into the write queue; the write starts on the loop. Any thread.
  SendResult Send(const BYTE* data, std::size_t length);
  // Bytes queued or being written. Any thread.
  std::size_t QueuedBytes();
  // Closes on the loop, after whatever callback is running now. Any thread.
  void RequestClose(EnSocketOperation op, int errorCode);
  // True once the close began (its OnClose is running or done). Any thread.
  bool closed() const { return closedFlag_.load(std::memory_order_acquire); }

  // The connection's loop only.
  asio::ip::tcp::socket& socket() { return socket_; }
  void StartReading();
  void Connect(const asio::ip::tcp::endpoint& ep);
  void Close(EnSocketOperation op, int errorCode);
  // Bytes of the read buffer held now (0 until the first bytes arrived).
  std::size_t read_buffer_size() const { return readSize_; }
  // From the ring: bytes received, and the end of the receive (errorCode 0: the
  // peer ended the stream).
  void OnReceived(const BYTE* data, std::size_t length);
  void OnReceiveEnded(int errorCode);

  // The connection whose callback runs on the calling thread, or null: lets the
  // owner answer questions about it without a lookup.
  static const TcpConnection* Current();
  // Marks a connection as the calling thread's current one for a callback.
  class CurrentScope {
   public:
    explicit CurrentScope(const TcpConnection* conn);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    const TcpConnection* previous_;
  };

 private:
  void WaitReadable();
  void OnReadable(const asio::error_code& ec);
  void ReadNow();
  void OnConnected(const asio::error_code& ec);
  void StartWrite();
  void OnWrite(const asio::error_code& ec);

  const CONNID id_;
  ConnectionOwner& owner_;
  const Executor executor_;
  asio::ip::tcp::endpoint remote_;
  std::atomic<bool> closedFlag_{false};
  std::atomic<void*> extra_{nullptr};
  std::atomic<bool> closeRequested_{false};

  // Loop only.
  asio::ip::tcp::socket socket_;
  bool closed_ = false;
  UringReceiver* receiver_ = nullptr;  // null: the reactor path
  std::uint64_t receiveToken_ = 0;     // the ring's receive while armed, else 0
  std::unique_ptr<BYTE[]> readBuf_;  // null until the peer first sent something
  std::size_t readSize_ = 0;
  std::vector<std::vector<BYTE>> inFlight_;

  // Guarded by mutex_: Send runs on any thread.
  std::mutex mutex_;
  std::deque<std::vector<BYTE>> queue_;
  std::size_t queuedBytes_ = 0;  // queued plus in flight: what a stalled peer costs us
  bool writing_ = false;         // a write chain is running on the loop
  bool writable_;
  bool sendClosed_ = false;
};

}  // namespace hpsock
