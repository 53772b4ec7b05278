// The completion-based receive path of one server I/O thread: an io_uring with
// a multishot receive on each of the loop's connections, all drawing on one ring
// of provided buffers. A socket with data queues its receive as work for the
// loop's thread without interrupting it (a sleeping thread is woken for it);
// completions ring an eventfd that the loop's reactor reads, and the loop then
// runs the queued receives and reaps their completions in one system call. So the receives of a busy moment are
// done in one batch by the same thread that runs every other handler of those
// connections (callbacks still never overlap), and a frame costs no system call
// of its own.
#pragma once

#include <liburing.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <asio.hpp>

namespace hpsock {

class TcpConnection;

class UringReceiver {
 public:
  // Receive buffers per thread and their size: a batch of completions holds at
  // most this many at once; a connection that finds none left is armed again.
  static constexpr unsigned kBuffers = 1024;
  static constexpr unsigned kBufferSize = 2048;
  // Batches reaped in one go before the loop's other handlers run.
  static constexpr int kRounds = 4;

  // Sets the ring up for loop; on failure returns null and errorCode holds the
  // errno value (EPERM or ENOSYS where io_uring is forbidden or missing). Any
  // thread; the object is used on loop's thread only from then on.
  static std::unique_ptr<UringReceiver> Create(asio::io_context& loop, int& errorCode);
  ~UringReceiver();
  UringReceiver(const UringReceiver&) = delete;
  UringReceiver& operator=(const UringReceiver&) = delete;

  // Starts receiving on the connection; its data arrives as conn.OnReceived.
  // Returns the token that Cancel takes. Loop only.
  std::uint64_t Arm(const std::shared_ptr<TcpConnection>& conn);
  // Ends the connection's receive. The ring holds the connection (and the
  // socket's file) until the cancel completes, which it does within the loop's
  // next pass. Loop only.
  void Cancel(std::uint64_t token);

 private:
  UringReceiver(asio::io_context& loop, unsigned char* buffers, io_uring_buf_ring* bufRing);
  void ReturnBuffers();
  void Submit();
  void WaitCompletions();
  void Pump();
  // Runs queued receives and reaps, at most kRounds times; true when more came.
  bool RunQueued();
  void Reap();
  void PrepareReceive(int fd, std::uint64_t token);

  io_uring ring_{};
  unsigned char* buffers_;       // kBuffers * kBufferSize
  io_uring_buf_ring* bufRing_;   // mmapped, registered with the ring
  asio::posix::stream_descriptor wakeFd_;  // the eventfd the ring rings for completions
  std::uint64_t wakeCount_ = 0;  // the eventfd's count, read and dropped
  int returned_ = 0;              // buffers given back since the last Submit
  bool enabled_ = false;         // the ring's issuer is the loop's thread
  bool waiting_ = false;         // a read of the eventfd is pending
  std::uint64_t nextToken_ = 1;  // 0 is never a token
  // Armed connections and those whose cancel has not completed yet.
  std::unordered_map<std::uint64_t, std::shared_ptr<TcpConnection>> armed_;
};

// Whether this process may set up an io_uring with multishot receive and a
// provided-buffer ring; errorCode tells why not. Any thread.
bool UringUsable(int& errorCode);

}  // namespace hpsock
