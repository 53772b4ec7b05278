#include "platform/uringreceiver.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/tcpconnection.h"

namespace hpsock {
namespace {

constexpr unsigned kSubmitEntries = 256;
// Room for every buffer's completion and the cancels besides; the kernel keeps
// what overflows rather than dropping it.
constexpr unsigned kCompletionEntries = 4096;
constexpr unsigned short kGroup = 1;

std::size_t RingBytes() { return UringReceiver::kBuffers * sizeof(io_uring_buf); }
std::size_t BufferBytes() { return std::size_t{UringReceiver::kBuffers} * UringReceiver::kBufferSize; }

}  // namespace

std::unique_ptr<UringReceiver> UringReceiver::Create(asio::io_context& loop, int& errorCode) {
  io_uring ring{};
  io_uring_params params{};
  // Deferred task running: a socket with data neither interrupts nor wakes the
  // loop's thread; its receive waits until the thread asks for completions, and
  // a thread that waits in the ring is woken once enough are queued. The ring
  // starts disabled so that the loop's thread, not this one, becomes its one
  // issuer.
  params.flags = IORING_SETUP_CQSIZE | IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN |
                 IORING_SETUP_TASKRUN_FLAG | IORING_SETUP_R_DISABLED;
  params.cq_entries = kCompletionEntries;
  int rc = io_uring_queue_init_params(kSubmitEntries, &ring, &params);
  if (rc < 0) {
    errorCode = -rc;
    return nullptr;
  }
  // Faulted in now: else the kernel faults in each buffer at its first receive,
  // and boards that start writing together stop the thread for thousands of faults.
  constexpr int kMapFlags = MAP_ANONYMOUS | MAP_PRIVATE | MAP_POPULATE;
  void* ringMem = ::mmap(nullptr, RingBytes(), PROT_READ | PROT_WRITE, kMapFlags, -1, 0);
  void* bufMem = ringMem == MAP_FAILED
                     ? MAP_FAILED
                     : ::mmap(nullptr, BufferBytes(), PROT_READ | PROT_WRITE, kMapFlags, -1, 0);
  if (ringMem == MAP_FAILED || bufMem == MAP_FAILED) {
    errorCode = ENOMEM;
    if (ringMem != MAP_FAILED) ::munmap(ringMem, RingBytes());
    io_uring_queue_exit(&ring);
    return nullptr;
  }
  auto* bufRing = static_cast<io_uring_buf_ring*>(ringMem);
  io_uring_buf_ring_init(bufRing);
  io_uring_buf_reg reg{};
  reg.ring_addr = reinterpret_cast<std::uintptr_t>(bufRing);
  reg.ring_entries = kBuffers;
  reg.bgid = kGroup;
  rc = io_uring_register_buf_ring(&ring, &reg, 0);
  if (rc < 0) {
    // Kernels before provided-buffer rings (5.19) have no multishot receive either.
    errorCode = -rc;
    ::munmap(bufMem, BufferBytes());
    ::munmap(ringMem, RingBytes());
    io_uring_queue_exit(&ring);
    return nullptr;
  }
  auto* buffers = static_cast<unsigned char*>(bufMem);
  for (unsigned i = 0; i < kBuffers; ++i) {
    io_uring_buf_ring_add(bufRing, buffers + std::size_t{i} * kBufferSize, kBufferSize, static_cast<unsigned short>(i),
                          io_uring_buf_ring_mask(kBuffers), static_cast<int>(i));
  }
  io_uring_buf_ring_advance(bufRing, static_cast<int>(kBuffers));
  std::unique_ptr<UringReceiver> receiver(new UringReceiver(loop, buffers, bufRing));
  receiver->ring_ = ring;
  errorCode = 0;
  return receiver;
}

UringReceiver::UringReceiver(asio::io_context& loop, unsigned char* buffers, io_uring_buf_ring* bufRing)
    : buffers_(buffers), bufRing_(bufRing), loop_(loop) {
  ring_.ring_fd = -1;
}

UringReceiver::~UringReceiver() {
  if (ring_.ring_fd >= 0) {
    io_uring_unregister_buf_ring(&ring_, kGroup);
    io_uring_queue_exit(&ring_);
  }
  ::munmap(buffers_, BufferBytes());
  ::munmap(bufRing_, RingBytes());
}

std::uint64_t UringReceiver::Arm(const std::shared_ptr<TcpConnection>& conn) {
  if (!enabled_) {
    // Makes this thread the ring's one issuer; cannot fail on a ring that set up.
    // Called directly: the packaged library declares this call but does not export it.
    ::syscall(__NR_io_uring_register, ring_.ring_fd, IORING_REGISTER_ENABLE_RINGS, nullptr, 0);
    enabled_ = true;
  }
  const std::uint64_t token = armed_.Add(conn);
  PrepareReceive(conn->socket().native_handle(), token);
  Submit();
  Schedule();
  return token;
}

io_uring_sqe* UringReceiver::NextEntry() {
  io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
  if (sqe == nullptr) {
    Submit();
    sqe = io_uring_get_sqe(&ring_);
  }
  return sqe;
}

void UringReceiver::Cancel(std::uint64_t token) {
  io_uring_sqe* sqe = NextEntry();
  if (sqe == nullptr) return;  // the terminal completion still comes with the socket's end
  io_uring_prep_cancel64(sqe, token, 0);
  io_uring_sqe_set_data64(sqe, 0);
  // At once: the socket's file stays open while the receive holds it, and the
  // peer should see the close now.
  Submit();
}

void UringReceiver::PrepareReceive(int fd, std::uint64_t token) {
  io_uring_sqe* sqe = NextEntry();
  if (sqe == nullptr) {
    // Cannot happen with a submitted queue; close rather than stall silently.
    if (auto conn = armed_.Remove(token)) conn->OnReceiveEnded(EAGAIN);
    return;
  }
  io_uring_prep_recv_multishot(sqe, fd, nullptr, 0, 0);
  sqe->flags |= IOSQE_BUFFER_SELECT;
  sqe->buf_group = kGroup;
  io_uring_sqe_set_data64(sqe, token);
}

void UringReceiver::ReturnBuffers() {
  if (returned_ > 0) {
    io_uring_buf_ring_advance(bufRing_, returned_);
    returned_ = 0;
  }
}

void UringReceiver::Submit() {
  // Buffers go back before any receive can look for one.
  ReturnBuffers();
  if (io_uring_sq_ready(&ring_) == 0) return;
  // EINTR/EBUSY leave the entries queued for the next pass.
  io_uring_submit(&ring_);
}

void UringReceiver::Schedule() {
  // Only while something is armed: an empty ring leaves the loop free to run out
  // of work, which is how Stop ends the thread.
  if (scheduled_ || armed_.Empty()) return;
  scheduled_ = true;
  // Behind the loop's other handlers (sends, accepts, closes), which run between
  // two waits in the ring.
  asio::post(loop_, [this] { Pump(); });
}

void UringReceiver::Pump() {
  scheduled_ = false;
  ReturnBuffers();
  // Busy: wait out the gather time however many come meanwhile; the kernel then
  // runs every queued receive (up to the count waited for). Quiet: wake at the
  // first receive. Either way the wait is bounded, so the loop's other handlers,
  // which nothing wakes while the thread waits here, run soon enough.
  const bool busy = gather_;
  const auto wait = busy ? kGather : quietWait_;
  __kernel_timespec ts{};
  ts.tv_sec = static_cast<long long>(wait.count() / 1000000);
  ts.tv_nsec = static_cast<long long>(wait.count() % 1000000) * 1000;
  io_uring_cqe* first = nullptr;
  io_uring_submit_and_wait_timeout(&ring_, &first, busy ? kBuffers : 1, &ts, nullptr);
  const unsigned reaped = Reap();
  // Gather when the receives of this pass, spread over the time since the one
  // before, come to kBusyBatch or more per gather time.
  const auto now = std::chrono::steady_clock::now();
  const auto since = now - lastPass_;
  lastPass_ = now;
  gather_ = since.count() <= 0 || reaped * kGather >= since * kBusyBatch;
  quietWait_ = reaped > 0 ? kQuietWaitFirst : std::min(quietWait_ * 2, kQuietWaitLast);
  Schedule();
}

unsigned UringReceiver::Reap() {
  unsigned seen = 0;
  io_uring_cqe* cqe = nullptr;
  unsigned head = 0;
  io_uring_for_each_cqe(&ring_, head, cqe) {
    ++seen;
    const std::uint64_t token = io_uring_cqe_get_data64(cqe);
    const int res = cqe->res;
    const unsigned flags = cqe->flags;
    std::shared_ptr<TcpConnection> conn = armed_.Find(token);
    if ((flags & IORING_CQE_F_BUFFER) != 0) {
      const auto bid = static_cast<unsigned short>(flags >> IORING_CQE_BUFFER_SHIFT);
      unsigned char* buf = buffers_ + std::size_t{bid} * kBufferSize;
      if (conn && res > 0) conn->OnReceived(buf, static_cast<std::size_t>(res));
      io_uring_buf_ring_add(bufRing_, buf, kBufferSize, bid, io_uring_buf_ring_mask(kBuffers), returned_++);
    }
    if (!conn || (flags & IORING_CQE_F_MORE) != 0) continue;
    // The request ended: out of buffers or a full completion queue end it with
    // the socket still open, so it is armed again; anything else ends the stream.
    if (!conn->closed() && (res > 0 || res == -ENOBUFS)) {
      PrepareReceive(conn->socket().native_handle(), token);
      continue;
    }
    armed_.Remove(token);
    if (!conn->closed()) conn->OnReceiveEnded(res == 0 ? 0 : -res);
  }
  io_uring_cq_advance(&ring_, seen);
  return seen;
}

std::uint64_t UringReceiver::Armed::Add(std::shared_ptr<TcpConnection> conn) {
  std::size_t index = 0;
  if (free_.empty()) {
    index = slots_.size();
    slots_.push_back({});
  } else {
    index = free_.back();
    free_.pop_back();
  }
  slots_[index].conn = std::move(conn);
  ++count_;
  return (std::uint64_t{slots_[index].generation} << 32) | (index + 1);
}

UringReceiver::Armed::Slot* UringReceiver::Armed::At(std::uint64_t token) {
  const std::uint64_t index = (token & 0xFFFFFFFFu) - 1;  // token 0 wraps past every slot
  if (index >= slots_.size()) return nullptr;
  Slot& slot = slots_[index];
  return slot.conn && slot.generation == (token >> 32) ? &slot : nullptr;
}

std::shared_ptr<TcpConnection> UringReceiver::Armed::Find(std::uint64_t token) {
  Slot* slot = At(token);
  return slot != nullptr ? slot->conn : nullptr;
}

std::shared_ptr<TcpConnection> UringReceiver::Armed::Remove(std::uint64_t token) {
  Slot* slot = At(token);
  if (slot == nullptr) return nullptr;
  std::shared_ptr<TcpConnection> conn = std::move(slot->conn);
  slot->conn = nullptr;
  ++slot->generation;
  free_.push_back(static_cast<std::size_t>(slot - slots_.data()));
  --count_;
  return conn;
}

bool UringUsable(int& errorCode) {
  asio::io_context probe(1);
  return UringReceiver::Create(probe, errorCode) != nullptr;
}

}  // namespace hpsock
