#include "platform/uringreceiver.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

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

}  // namespace

std::unique_ptr<UringReceiver> UringReceiver::Create(asio::io_context& loop, int& errorCode) {
  io_uring ring{};
  io_uring_params params{};
  // Co-operative task running: a socket with data does not interrupt the loop's
  // thread, which runs the queued receives when it next enters the kernel, most
  // often in the one call that reaps them; that is what makes a wake carry a
  // batch. Deferring them further (until the loop asks) would save more, but
  // then only the eventfd tells of them, which 6.18 kernels ring up to tens of
  // milliseconds late. The ring starts disabled so that the loop's thread, not
  // this one, becomes its one issuer.
  params.flags = IORING_SETUP_CQSIZE | IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN |
                 IORING_SETUP_TASKRUN_FLAG | IORING_SETUP_R_DISABLED;
  params.cq_entries = kCompletionEntries;
  int rc = io_uring_queue_init_params(kSubmitEntries, &ring, &params);
  if (rc < 0) {
    errorCode = -rc;
    return nullptr;
  }
  void* ringMem = ::mmap(nullptr, RingBytes(), PROT_READ | PROT_WRITE, MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
  void* bufMem = ringMem == MAP_FAILED ? MAP_FAILED
                                       : ::mmap(nullptr, std::size_t{kBuffers} * kBufferSize, PROT_READ | PROT_WRITE,
                                                MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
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
    ::munmap(bufMem, std::size_t{kBuffers} * kBufferSize);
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
  const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    errorCode = errno;
    return nullptr;
  }
  asio::error_code ec;
  receiver->wakeFd_.assign(wakeFd, ec);
  if (ec) {
    ::close(wakeFd);
    errorCode = ec.value() != 0 ? ec.value() : EIO;
    return nullptr;
  }
  rc = io_uring_register_eventfd(&receiver->ring_, wakeFd);
  if (rc < 0) {
    errorCode = -rc;
    return nullptr;
  }
  errorCode = 0;
  return receiver;
}

UringReceiver::UringReceiver(asio::io_context& loop, unsigned char* buffers, io_uring_buf_ring* bufRing)
    : buffers_(buffers), bufRing_(bufRing), wakeFd_(loop) {
  ring_.ring_fd = -1;
}

UringReceiver::~UringReceiver() {
  if (ring_.ring_fd >= 0) {
    io_uring_unregister_buf_ring(&ring_, kGroup);
    io_uring_queue_exit(&ring_);
  }
  ::munmap(buffers_, std::size_t{kBuffers} * kBufferSize);
  ::munmap(bufRing_, RingBytes());
}

std::uint64_t UringReceiver::Arm(const std::shared_ptr<TcpConnection>& conn) {
  if (!enabled_) {
    // Makes this thread the ring's one issuer; cannot fail on a ring that set up.
    // Called directly: the packaged library declares this call but does not export it.
    ::syscall(__NR_io_uring_register, ring_.ring_fd, IORING_REGISTER_ENABLE_RINGS, nullptr, 0);
    enabled_ = true;
  }
  const std::uint64_t token = nextToken_++;
  armed_.emplace(token, conn);
  PrepareReceive(conn->socket().native_handle(), token);
  Submit();
  WaitCompletions();
  return token;
}

void UringReceiver::Cancel(std::uint64_t token) {
  io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
  if (sqe == nullptr) {
    Submit();
    sqe = io_uring_get_sqe(&ring_);
    if (sqe == nullptr) return;  // the terminal completion still comes with the socket's end
  }
  io_uring_prep_cancel64(sqe, token, 0);
  io_uring_sqe_set_data64(sqe, 0);
  // At once: the socket's file stays open while the receive holds it, and the
  // peer should see the close now.
  Submit();
}

void UringReceiver::PrepareReceive(int fd, std::uint64_t token) {
  io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
  if (sqe == nullptr) {
    Submit();
    sqe = io_uring_get_sqe(&ring_);
  }
  if (sqe == nullptr) {
    // Cannot happen with a submitted queue; close rather than stall silently.
    if (auto it = armed_.find(token); it != armed_.end()) {
      auto conn = it->second;
      armed_.erase(it);
      conn->OnReceiveEnded(EAGAIN);
    }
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

void UringReceiver::WaitCompletions() {
  // Only while something is armed: an empty ring leaves the loop free to run out
  // of work, which is how Stop ends the thread.
  if (waiting_ || armed_.empty()) return;
  waiting_ = true;
  // A read, not a wait: the reactor tries it at once and keeps the descriptor's
  // registration, where a wait would re-arm it with a system call every time.
  wakeFd_.async_read_some(asio::buffer(&wakeCount_, sizeof wakeCount_),
                          [this](const asio::error_code& ec, std::size_t) {
                            waiting_ = false;
                            if (!ec) Pump();
                          });
}

void UringReceiver::Pump() {
  if (!RunQueued()) {
    WaitCompletions();
    return;
  }
  // Receives keep coming: the loop's other handlers (sends, accepts, closes) get
  // their turn before the next batch.
  asio::post(wakeFd_.get_executor(), [this] { Pump(); });
}

bool UringReceiver::RunQueued() {
  // The ring would ring the eventfd for the completions this pass posts itself;
  // it stays quiet meanwhile, and work queued meanwhile shows in the ring's flag.
  for (int round = 0; round < kRounds; ++round) {
    io_uring_cq_eventfd_toggle(&ring_, false);
    ReturnBuffers();
    // Submits what is prepared and runs the queued receives, in one call.
    io_uring_submit_and_get_events(&ring_);
    Reap();
    io_uring_cq_eventfd_toggle(&ring_, true);
    const unsigned queued = IO_URING_READ_ONCE(*ring_.sq.kflags) & IORING_SQ_TASKRUN;
    if (queued == 0 && io_uring_cq_ready(&ring_) == 0 && io_uring_sq_ready(&ring_) == 0) return false;
  }
  return true;
}

void UringReceiver::Reap() {
  unsigned seen = 0;
  io_uring_cqe* cqe = nullptr;
  unsigned head = 0;
  io_uring_for_each_cqe(&ring_, head, cqe) {
    ++seen;
    const std::uint64_t token = io_uring_cqe_get_data64(cqe);
    const int res = cqe->res;
    const unsigned flags = cqe->flags;
    std::shared_ptr<TcpConnection> conn;
    if (token != 0) {
      if (auto it = armed_.find(token); it != armed_.end()) conn = it->second;
    }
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
    armed_.erase(token);
    if (!conn->closed()) conn->OnReceiveEnded(res == 0 ? 0 : -res);
  }
  io_uring_cq_advance(&ring_, seen);
}

bool UringUsable(int& errorCode) {
  asio::io_context probe(1);
  return UringReceiver::Create(probe, errorCode) != nullptr;
}

}  // namespace hpsock
