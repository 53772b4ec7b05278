// The completion-based receive path of one server I/O thread: an io_uring with
// a multishot receive on each of the loop's connections, all drawing on one ring
// of provided buffers. A socket with data queues its receive as work for the
// loop's thread without waking it. While connections are armed the loop's
// thread waits in the ring between its other handlers: until the first receive
// while the boards are quiet, for a short gather time while receives keep
// coming; it then runs the queued receives and reaps their completions in one
// system call. So the receives of a busy moment are done in one batch by the
// same thread that runs every other handler of those connections (callbacks
// still never overlap), and a frame costs no system call or wake of its own.
#pragma once

#include <liburing.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <asio.hpp>

namespace hpsock {

class TcpConnection;

class UringReceiver {
 public:
  // Receive buffers per thread and their size: a batch of completions holds at
  // most this many at once; a connection that finds none left is armed again.
  static constexpr unsigned kBuffers = 1024;
  static constexpr unsigned kBufferSize = 2048;
  // While receives keep coming (kBusyBatch or more per gather time, 16 a
  // millisecond), how long the thread lets them gather: a pen point waits about
  // this long at most, and one wake carries the points of many boards. Half of
  // this cost each of two threads at 1000 boards a tenth more CPU per frame.
  static constexpr std::chrono::microseconds kGather{500};
  static constexpr unsigned kBusyBatch = 8;
  // How long a quiet thread waits in the ring before it runs the loop's other
  // handlers (sends, closes and accepts posted from other threads, timers): from
  // the first, doubled after each pass that found nothing up to the last, so a
  // silent classroom costs a few wakes a second and a send waits little.
  static constexpr std::chrono::microseconds kQuietWaitFirst{2000};
  static constexpr std::chrono::microseconds kQuietWaitLast{16000};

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
  // A free submission entry, submitting the queued ones first when none is
  // left; null only if that failed.
  io_uring_sqe* NextEntry();
  // Queues Pump behind the loop's other handlers while something is armed.
  void Schedule();
  // Waits in the ring (gather_ says how), runs the queued receives, reaps, and
  // schedules itself again.
  void Pump();
  unsigned Reap();  // the completions seen
  void PrepareReceive(int fd, std::uint64_t token);

  io_uring ring_{};
  unsigned char* buffers_;       // kBuffers * kBufferSize
  io_uring_buf_ring* bufRing_;   // mmapped, registered with the ring
  asio::io_context& loop_;
  int returned_ = 0;             // buffers given back since the last Submit
  bool enabled_ = false;         // the ring's issuer is the loop's thread
  bool scheduled_ = false;       // a Pump is queued on the loop
  bool gather_ = false;          // the next Pump waits out kGather
  std::chrono::microseconds quietWait_{kQuietWaitFirst};
  std::chrono::steady_clock::time_point lastPass_{};  // when the last Pump ended
  // Armed connections and those whose cancel has not completed yet, by token:
  // a slot's index and its generation, so that a late completion for a slot
  // that was freed and taken again finds nothing. Token 0 is never given.
  class Armed {
   public:
    std::uint64_t Add(std::shared_ptr<TcpConnection> conn);
    std::shared_ptr<TcpConnection> Find(std::uint64_t token);
    std::shared_ptr<TcpConnection> Remove(std::uint64_t token);  // null when not there
    bool Empty() const { return count_ == 0; }

   private:
    struct Slot {
      std::shared_ptr<TcpConnection> conn;
      std::uint32_t generation = 0;
    };
    Slot* At(std::uint64_t token);
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
    std::size_t count_ = 0;
  };
  Armed armed_;
};

// Whether this process may set up an io_uring with multishot receive and a
// provided-buffer ring; errorCode tells why not. Any thread.
bool UringUsable(int& errorCode);

}  // namespace hpsock
