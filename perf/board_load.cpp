// Load on the board server: N simulated boards each send pen frames at a fixed
// rate for a fixed time over loopback; then the same load against plain readers
// that only read and count the bytes (the floors: one thread by default). The
// epoll floor reads once per readiness, as the server's epoll path does; the
// io_uring floor keeps a multishot receive on each connection into a ring of
// provided buffers and reaps completions in batches, as the server's io_uring
// path does. The server and each floor run in a child process so their CPU time
// and memory are their own. The server takes its default receive path
// (QZ_RECEIVE_PATH=epoll or =io_uring chooses).
//
//   board_load [--boards N] [--hz F] [--seconds S] [--threads T] [--batch K]
//              [--io-threads I] [--floor-threads F] [--floor epoll|io_uring|both]
//
// The senders spread the boards evenly over each period across T threads (by
// default one per 100 boards, 2 to 16), so the offered rate holds on a busy
// machine; the tool reports how late its sends were, so a run where the tool
// itself fell behind is visible.
//
// Every pen move exceeds the de-duplication distance, so every frame sent must
// become a stored point; the tool fails when one is missing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <liburing.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boardproto/boardcmd.h"
#include "common/serverconfig.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"
#include "perf/loadutil.h"
#include "tools/manualexecutor.h"
#include "tools/testboardhub.h"

namespace {

using loadutil::CpuSeconds;
using loadutil::RaiseFileLimit;
using loadutil::ReadAll;
using loadutil::WriteAll;

using Clock = std::chrono::steady_clock;

struct Options {
  int boards = 60;
  int hz = 200;
  int seconds = 10;
  int threads = 0;     // 0: one per 100 boards, 2 to 16
  int batch = 1;       // frames per write: k frames every k periods, same frame rate
  int ioThreads = 0;   // the server's socket threads; 0: its default
  int floorThreads = 1;  // the plain reader's threads, each with its share of the connections
  bool floorEpoll = true;
  bool floorUring = true;
};

// What a child reports back through its pipe.
struct ChildReport {
  std::uint16_t port = 0;       // first message: where to connect
  int ioThreads = 0;
  double cpuSeconds = 0;        // during the load
  long peakRssKb = 0;
  long rssBeforeKb = 0;         // listening, no connection yet
  long rssConnectedKb = 0;      // every board connected and identified, no point yet
  long rssQuarterKb = 0;        // once a quarter of the points were stored
  std::uint64_t pointsQuarter = 0;
  std::uint64_t points = 0;     // server: stored points; floor: bytes read
  std::uint64_t reads = 0;      // floor: reads (completions) that returned data
  int receivePath = 0;          // server: HP_ReceivePath in use
};

long PeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

long RssKb() {
  long pages = 0;
  long rss = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---- children ---------------------------------------------------------------------

// The board server with a registry-backed hub. Reports its port, then waits for
// the expected point count (bounded), then reports its figures.
int RunServerChild(int toParent, int fromParent, int ioThreads) {
  CServerConfig config;
  CManualExecutor ui;  // the thread that makes the server is its UI thread
  CTestBoardHub hub;
  CWFServer server(&hub, &hub, ui);
  if (ioThreads > 0 && !server.SetIoThreads(ioThreads)) return 1;
  if (!server.Start(0)) return 1;
  ChildReport rep;
  rep.port = server.GetListenPort();
  rep.ioThreads = server.GetIoThreads();
  rep.receivePath = static_cast<int>(server.GetReceivePath());
  rep.rssBeforeKb = RssKb();
  WriteAll(toParent, &rep, sizeof rep);
  // The boards connect and identify; what they cost is kept apart from the points.
  std::uint64_t boards = 0;
  std::uint64_t planned = 0;  // points the load will bring
  if (!ReadAll(fromParent, &boards, sizeof boards) || !ReadAll(fromParent, &planned, sizeof planned)) return 1;
  const auto idDeadline = Clock::now() + std::chrono::seconds(30);
  while (hub.GetBoards().size() < boards && Clock::now() < idDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  rep.rssConnectedKb = RssKb();
  const char ready = 1;
  WriteAll(toParent, &ready, 1);
  const double cpu0 = CpuSeconds();
  auto stored = [&] {
    std::uint64_t n = 0;
    for (const auto& b : hub.GetBoards()) n += static_cast<std::uint64_t>(b->GetPointCount());
    return n;
  };
  // Past the first quarter every read buffer has its size: what grows from
  // there on is the points alone.
  std::atomic<bool> over{false};
  std::thread quarter([&] {
    while (!over.load()) {
      const std::uint64_t n = stored();
      if (n >= planned / 4) {
        rep.rssQuarterKb = RssKb();
        rep.pointsQuarter = n;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::uint64_t expected = 0;
  const bool haveExpected = ReadAll(fromParent, &expected, sizeof expected);
  over.store(true);
  quarter.join();
  if (!haveExpected) return 1;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (stored() < expected && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the count costs the server little
  }
  rep.points = stored();
  rep.cpuSeconds = CpuSeconds() - cpu0;
  rep.peakRssKb = PeakRssKb();
  server.Stop();
  WriteAll(toParent, &rep, sizeof rep);
  return 0;
}

// The floor: accepts connections and reads and counts every byte, nothing more.
// With several threads each reads its own share of the connections, dealt in
// turn, so the cost of a second reading thread can be seen without the server.
struct FloorCount {
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> reads{0};
};

// One read per readiness, as the server does; the next wait reports what is left.
void FloorRead(int ep, int fd, char* buf, std::size_t size, FloorCount& count) {
  const ssize_t r = ::recv(fd, buf, size, 0);
  if (r > 0) {
    count.bytes.fetch_add(static_cast<std::uint64_t>(r), std::memory_order_relaxed);
    count.reads.fetch_add(1, std::memory_order_relaxed);
  } else if (r == 0) {
    ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
  }
}

// Listens on an ephemeral loopback port and tells the parent which, with the memory
// the reader had before any board connected. Returns the socket, -1 on failure.
int ListenAndReport(int socketFlags, int toParent, ChildReport& rep) {
  const int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | socketFlags, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  ::setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(ls, 4096) != 0) return -1;
  socklen_t len = sizeof addr;
  ::getsockname(ls, reinterpret_cast<sockaddr*>(&addr), &len);
  rep.port = ntohs(addr.sin_port);
  rep.rssBeforeKb = RssKb();
  WriteAll(toParent, &rep, sizeof rep);
  return ls;
}

// One field summed over every reader thread's counts.
std::uint64_t SumCounts(const std::vector<std::unique_ptr<FloorCount>>& counts,
                        std::atomic<std::uint64_t> FloorCount::*field) {
  std::uint64_t sum = 0;
  for (const auto& c : counts) sum += ((*c).*field).load(std::memory_order_relaxed);
  return sum;
}

int RunFloorChild(int toParent, int fromParent, int threads) {
  ChildReport rep;
  const int ls = ListenAndReport(SOCK_NONBLOCK, toParent, rep);
  if (ls < 0) return 1;
  const double cpu0 = CpuSeconds();
  // Loop 0 is this thread's, which also accepts.
  std::vector<int> eps;
  std::vector<std::unique_ptr<FloorCount>> counts;
  for (int t = 0; t < threads; ++t) {
    eps.push_back(::epoll_create1(EPOLL_CLOEXEC));
    counts.push_back(std::make_unique<FloorCount>());
  }
  const int ep = eps[0];
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = ls;
  ::epoll_ctl(ep, EPOLL_CTL_ADD, ls, &ev);
  ev.data.fd = fromParent;
  ::epoll_ctl(ep, EPOLL_CTL_ADD, fromParent, &ev);
  std::atomic<bool> over{false};
  std::vector<std::thread> readers;
  for (int t = 1; t < threads; ++t) {
    readers.emplace_back([&, t] {
      epoll_event got[256];
      std::vector<char> buf(65536);
      while (!over.load(std::memory_order_relaxed)) {
        const int n = ::epoll_wait(eps[static_cast<std::size_t>(t)], got, 256, 50);
        for (int i = 0; i < n; ++i) {
          FloorRead(eps[static_cast<std::size_t>(t)], got[i].data.fd, buf.data(), buf.size(),
                    *counts[static_cast<std::size_t>(t)]);
        }
      }
    });
  }
  auto total = [&](std::atomic<std::uint64_t> FloorCount::*field) { return SumCounts(counts, field); };
  std::uint64_t expected = UINT64_MAX;
  bool haveExpected = false;
  std::vector<int> conns;
  epoll_event events[256];
  char buf[65536];
  auto deadline = Clock::now() + std::chrono::hours(1);
  while (total(&FloorCount::bytes) < expected && Clock::now() < deadline) {
    const int n = ::epoll_wait(ep, events, 256, 100);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == ls) {
        for (;;) {
          const int c = ::accept4(ls, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (c < 0) break;
          epoll_event cev{};
          cev.events = EPOLLIN;
          cev.data.fd = c;
          ::epoll_ctl(eps[conns.size() % eps.size()], EPOLL_CTL_ADD, c, &cev);
          conns.push_back(c);
        }
      } else if (fd == fromParent && !haveExpected) {
        if (ReadAll(fromParent, &expected, sizeof expected)) {
          haveExpected = true;
          deadline = Clock::now() + std::chrono::seconds(20);
        }
        ::epoll_ctl(ep, EPOLL_CTL_DEL, fromParent, nullptr);
      } else {
        FloorRead(ep, fd, buf, sizeof buf, *counts[0]);
      }
    }
  }
  over.store(true);
  for (auto& r : readers) r.join();
  rep.points = total(&FloorCount::bytes);
  rep.reads = total(&FloorCount::reads);
  rep.cpuSeconds = CpuSeconds() - cpu0;
  rep.peakRssKb = PeakRssKb();
  for (int c : conns) ::close(c);
  for (int e : eps) ::close(e);
  ::close(ls);
  WriteAll(toParent, &rep, sizeof rep);
  return 0;
}

// The io_uring floor: the parent says how many boards connect; once they are
// accepted, each thread keeps a multishot receive on its share of them, into its
// own ring of provided buffers, and counts what its completions carry.
constexpr unsigned kFloorBuffers = 1024;
constexpr unsigned kFloorBufferSize = 2048;

void UringFloorThread(const std::vector<int>& fds, FloorCount& count, const std::atomic<bool>& over, bool& ok) {
  io_uring ring{};
  io_uring_params params{};
  params.flags = IORING_SETUP_CQSIZE;
  params.cq_entries = 4096;
  if (io_uring_queue_init_params(256, &ring, &params) < 0) {
    ok = false;
    return;
  }
  const std::size_t ringBytes = kFloorBuffers * sizeof(io_uring_buf);
  auto* br = static_cast<io_uring_buf_ring*>(
      ::mmap(nullptr, ringBytes, PROT_READ | PROT_WRITE, MAP_ANONYMOUS | MAP_PRIVATE, -1, 0));
  std::vector<unsigned char> bufs(std::size_t{kFloorBuffers} * kFloorBufferSize);
  io_uring_buf_ring_init(br);
  io_uring_buf_reg reg{};
  reg.ring_addr = reinterpret_cast<std::uintptr_t>(br);
  reg.ring_entries = kFloorBuffers;
  reg.bgid = 1;
  if (io_uring_register_buf_ring(&ring, &reg, 0) < 0) {
    ok = false;
    io_uring_queue_exit(&ring);
    return;
  }
  const int mask = io_uring_buf_ring_mask(kFloorBuffers);
  for (unsigned i = 0; i < kFloorBuffers; ++i) {
    io_uring_buf_ring_add(br, bufs.data() + std::size_t{i} * kFloorBufferSize, kFloorBufferSize,
                          static_cast<unsigned short>(i), mask, static_cast<int>(i));
  }
  io_uring_buf_ring_advance(br, static_cast<int>(kFloorBuffers));
  auto arm = [&](std::size_t index) {
    io_uring_sqe* sqe = io_uring_get_sqe(&ring);
    if (sqe == nullptr) {
      io_uring_submit(&ring);
      sqe = io_uring_get_sqe(&ring);
    }
    io_uring_prep_recv_multishot(sqe, fds[index], nullptr, 0, 0);
    sqe->flags |= IOSQE_BUFFER_SELECT;
    sqe->buf_group = 1;
    io_uring_sqe_set_data64(sqe, index);
  };
  for (std::size_t i = 0; i < fds.size(); ++i) arm(i);
  std::uint64_t bytes = 0;
  std::uint64_t reads = 0;
  while (!over.load(std::memory_order_relaxed)) {
    __kernel_timespec ts{0, 100 * 1000 * 1000};
    io_uring_cqe* first = nullptr;
    io_uring_submit_and_wait_timeout(&ring, &first, 1, &ts, nullptr);
    unsigned head = 0;
    unsigned seen = 0;
    int returned = 0;
    io_uring_cqe* cqe = nullptr;
    io_uring_for_each_cqe(&ring, head, cqe) {
      ++seen;
      if ((cqe->flags & IORING_CQE_F_BUFFER) != 0) {
        const auto bid = static_cast<unsigned short>(cqe->flags >> IORING_CQE_BUFFER_SHIFT);
        if (cqe->res > 0) {
          bytes += static_cast<std::uint64_t>(cqe->res);
          ++reads;
        }
        io_uring_buf_ring_add(br, bufs.data() + std::size_t{bid} * kFloorBufferSize, kFloorBufferSize, bid, mask,
                              returned++);
      }
      if ((cqe->flags & IORING_CQE_F_MORE) == 0 && (cqe->res > 0 || cqe->res == -ENOBUFS)) {
        arm(static_cast<std::size_t>(io_uring_cqe_get_data64(cqe)));
      }
    }
    io_uring_cq_advance(&ring, seen);
    if (returned > 0) io_uring_buf_ring_advance(br, returned);
    // Published once per batch, as the reaping is.
    count.bytes.store(bytes, std::memory_order_relaxed);
    count.reads.store(reads, std::memory_order_relaxed);
  }
  io_uring_queue_exit(&ring);
  ::munmap(br, ringBytes);
}

int RunUringFloorChild(int toParent, int fromParent, int threads) {
  ChildReport rep;
  const int ls = ListenAndReport(0, toParent, rep);
  if (ls < 0) return 1;
  std::uint64_t boards = 0;
  if (!ReadAll(fromParent, &boards, sizeof boards)) return 1;
  const double cpu0 = CpuSeconds();
  std::vector<std::vector<int>> shares(static_cast<std::size_t>(threads));
  for (std::uint64_t i = 0; i < boards; ++i) {
    const int c = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return 1;
    shares[i % shares.size()].push_back(c);
  }
  std::vector<std::unique_ptr<FloorCount>> counts;
  for (int t = 0; t < threads; ++t) counts.push_back(std::make_unique<FloorCount>());
  std::atomic<bool> over{false};
  std::vector<char> oks(static_cast<std::size_t>(threads), 1);
  std::vector<std::thread> readers;
  for (int t = 0; t < threads; ++t) {
    readers.emplace_back([&, t] {
      bool ok = true;
      UringFloorThread(shares[static_cast<std::size_t>(t)], *counts[static_cast<std::size_t>(t)], over, ok);
      oks[static_cast<std::size_t>(t)] = ok ? 1 : 0;
    });
  }
  const char ready = 1;
  WriteAll(toParent, &ready, 1);
  std::uint64_t expected = 0;
  const bool haveExpected = ReadAll(fromParent, &expected, sizeof expected);
  auto total = [&](std::atomic<std::uint64_t> FloorCount::*field) { return SumCounts(counts, field); };
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (haveExpected && total(&FloorCount::bytes) < expected && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  over.store(true);
  for (auto& r : readers) r.join();
  rep.points = total(&FloorCount::bytes);
  rep.reads = total(&FloorCount::reads);
  rep.cpuSeconds = CpuSeconds() - cpu0;
  rep.peakRssKb = PeakRssKb();
  for (const auto& share : shares) {
    for (int c : share) ::close(c);
  }
  ::close(ls);
  WriteAll(toParent, &rep, sizeof rep);
  for (char ok : oks) {
    if (ok == 0) return 1;
  }
  return haveExpected ? 0 : 1;
}

// ---- load -------------------------------------------------------------------------

struct LoadResult {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  double seconds = 0;
  double lagP99Ms = 0;   // how late the senders wrote, against each frame's due time
  double lagMaxMs = 0;
  bool ok = true;
  std::vector<int> fds;  // closed once the child reported
};

int ConnectBoard(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Connects and identifies every board, runs connected() (which may wait for the
// server), then streams: each board sends one pen frame per period, moving 40
// units in x (beyond the 36-unit distance), back and forth across the board.
// Board b's frames are due at b/boards of a period after each period's start.
LoadResult RunLoad(std::uint16_t port, const Options& opt, const std::string& prefix,
                   const std::function<bool()>& connected) {
  LoadResult res;
  std::vector<int> fds;
  for (int i = 0; i < opt.boards; ++i) {
    const int fd = ConnectBoard(port);
    if (fd < 0) {
      std::fprintf(stderr, "connect %d failed\n", i);
      res.ok = false;
      break;
    }
    fds.push_back(fd);
    auto id = boardcmd::MakeModeSizeFrame(3, 50800, 30480, 8192, 0);
    auto idf = boardcmd::MakeCmdFrame(boardcmd::kCmdBoardId, prefix + std::to_string(i));
    id.insert(id.end(), idf.begin(), idf.end());
    res.ok = SendAll(fd, id) && res.ok;
    res.bytes += id.size();
  }
  if (!res.ok || !connected()) {
    res.ok = false;
    res.fds = std::move(fds);
    return res;
  }
  const int perBoard = opt.hz * opt.seconds;
  const std::int64_t periodNs = 1000000000LL / opt.hz;
  const int threads = opt.threads > 0 ? opt.threads : std::clamp(opt.boards / 100, 2, 16);
  std::atomic<std::uint64_t> frames{0};
  std::atomic<bool> ok{true};
  std::vector<std::vector<float>> lags(static_cast<std::size_t>(threads));
  const auto start = Clock::now() + std::chrono::milliseconds(200);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<float>& lag = lags[static_cast<std::size_t>(t)];
      lag.reserve(static_cast<std::size_t>(perBoard / opt.batch + 1) *
                  static_cast<std::size_t>(opt.boards / threads + 1));
      std::uint64_t myFrames = 0;
      std::vector<std::uint8_t> batch;
      for (int k0 = 0; k0 < perBoard; k0 += opt.batch) {
        batch.clear();
        int n = 0;
        for (int k = k0; k < perBoard && k < k0 + opt.batch; ++k, ++n) {
          const int step = k % 1000;  // 1000 steps out, then 1000 back
          const int x = 1000 + 40 * ((k / 1000) % 2 == 0 ? step : 1000 - step);
          auto f = boardcmd::MakePenFrame(boardcmd::kKindPos, boardcmd::kSubTouch, x, 15000, 100 + k % 500);
          batch.insert(batch.end(), f.begin(), f.end());
        }
        const std::int64_t periodStart = static_cast<std::int64_t>(k0 + opt.batch - 1) * periodNs;
        for (int b = t; b < opt.boards; b += threads) {
          const auto due = start + std::chrono::nanoseconds(periodStart + periodNs * b / opt.boards);
          // A frame due within the slack goes now: a sender wakes about once per
          // slack, not once per board, and keeps up on a busy machine.
          if (Clock::now() < due - loadutil::kSendSlack) std::this_thread::sleep_until(due);
          lag.push_back(static_cast<float>(std::chrono::duration<double, std::milli>(Clock::now() - due).count()));
          if (!SendAll(fds[static_cast<std::size_t>(b)], batch)) {
            ok.store(false);
            continue;
          }
          myFrames += static_cast<std::uint64_t>(n);
        }
      }
      frames.fetch_add(myFrames);
    });
  }
  for (auto& th : workers) th.join();
  res.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  res.frames = frames.load();
  res.bytes += res.frames * 10;
  res.ok = res.ok && ok.load();
  std::vector<float> all;
  for (auto& l : lags) all.insert(all.end(), l.begin(), l.end());
  if (!all.empty()) {
    const std::size_t k = std::min(all.size() - 1, all.size() * 99 / 100);
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k), all.end());
    res.lagP99Ms = all[k];
    res.lagMaxMs = *std::max_element(all.begin(), all.end());
  }
  for (int fd : fds) {
    ::shutdown(fd, SHUT_WR);
  }
  res.ok = res.ok && static_cast<int>(fds.size()) == opt.boards;
  res.fds = std::move(fds);
  return res;
}

struct Phase {
  ChildReport rep;
  LoadResult load;
  bool ok = false;
};

enum class Child { kServer, kEpollFloor, kUringFloor };

Phase RunPhase(Child child, const Options& opt) {
  const bool server = child == Child::kServer;
  int up[2];
  int down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    const int rc = server                          ? RunServerChild(up[1], down[0], opt.ioThreads)
                   : child == Child::kEpollFloor ? RunFloorChild(up[1], down[0], opt.floorThreads)
                                                 : RunUringFloorChild(up[1], down[0], opt.floorThreads);
    std::fflush(nullptr);
    ::_exit(rc);
  }
  ::close(up[1]);
  ::close(down[0]);
  Phase ph;
  if (!ReadAll(up[0], &ph.rep, sizeof ph.rep)) return ph;
  auto connected = [&] {
    if (child == Child::kEpollFloor) return true;
    const auto boards = static_cast<std::uint64_t>(opt.boards);
    char ready = 0;
    if (child == Child::kUringFloor) return WriteAll(down[1], &boards, sizeof boards) && ReadAll(up[0], &ready, 1);
    const std::uint64_t planned = boards * static_cast<std::uint64_t>(opt.hz) * static_cast<std::uint64_t>(opt.seconds);
    return WriteAll(down[1], &boards, sizeof boards) && WriteAll(down[1], &planned, sizeof planned) &&
           ReadAll(up[0], &ready, 1);
  };
  ph.load = RunLoad(ph.rep.port, opt, server ? "LOAD" : "FLOOR", connected);
  const std::uint64_t expected = server ? ph.load.frames : ph.load.bytes;
  WriteAll(down[1], &expected, sizeof expected);
  ph.ok = ReadAll(up[0], &ph.rep, sizeof ph.rep);
  for (int fd : ph.load.fds) ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(up[0]);
  ::close(down[1]);
  ph.ok = ph.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ph.load.ok;
  return ph;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  bool badFloor = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--floor") {
      const std::string f = argv[i + 1];
      opt.floorEpoll = f == "epoll" || f == "both";
      opt.floorUring = f == "io_uring" || f == "both";
      badFloor = !opt.floorEpoll && !opt.floorUring;
    }
    if (a == "--boards") opt.boards = v;
    else if (a == "--hz") opt.hz = v;
    else if (a == "--seconds") opt.seconds = v;
    else if (a == "--threads") opt.threads = v;
    else if (a == "--batch") opt.batch = v;
    else if (a == "--io-threads") opt.ioThreads = v;
    else if (a == "--floor-threads") opt.floorThreads = v;
  }
  // Bounded: loopback only, at most 2000 boards for at most 60 s.
  if (opt.boards < 1 || opt.boards > 2000 || opt.hz < 1 || opt.hz > 1000 || opt.seconds < 1 || opt.seconds > 60 ||
      opt.threads < 0 || opt.threads > 16 || opt.batch < 1 || opt.batch > 100 || opt.ioThreads < 0 ||
      opt.ioThreads > kMaxServerIoThreads || opt.floorThreads < 1 || opt.floorThreads > kMaxServerIoThreads ||
      badFloor) {
    std::fprintf(stderr,
                 "usage: board_load [--boards 1..2000] [--hz 1..1000] [--seconds 1..60] [--threads 0..16] "
                 "[--batch 1..100] [--io-threads 0..%d] [--floor-threads 1..%d] [--floor epoll|io_uring|both]\n",
                 kMaxServerIoThreads, kMaxServerIoThreads);
    return 2;
  }
  RaiseFileLimit();
  std::printf("boards %d, %d frames/s each, %d s, %d frame(s) per write\n", opt.boards, opt.hz, opt.seconds, opt.batch);

  const Phase srv = RunPhase(Child::kServer, opt);
  if (!srv.ok) {
    std::fprintf(stderr, "the server phase failed\n");
    return 1;
  }
  const double secs = srv.load.seconds;
  const double points = static_cast<double>(srv.rep.points);
  const long streamKb = srv.rep.peakRssKb - srv.rep.rssConnectedKb;
  const long connectKb = srv.rep.rssConnectedKb - srv.rep.rssBeforeKb;
  std::printf("senders: offered %.0f frames/s, achieved %.0f; lateness against the schedule p99 %.2f ms, max %.2f ms\n",
              static_cast<double>(opt.boards) * opt.hz, static_cast<double>(srv.load.frames) / secs,
              srv.load.lagP99Ms, srv.load.lagMaxMs);
  std::printf("server: frames sent %llu, points stored %llu, lost %lld\n",
              static_cast<unsigned long long>(srv.load.frames), static_cast<unsigned long long>(srv.rep.points),
              static_cast<long long>(srv.load.frames) - static_cast<long long>(srv.rep.points));
  std::printf("server: %s, %d I/O threads, CPU %.2f s (%.1f%% of a core), %.2f us per frame; peak RSS %ld KiB\n",
              HP_ReceivePathName(static_cast<HP_ReceivePath>(srv.rep.receivePath)), srv.rep.ioThreads,
              srv.rep.cpuSeconds, 100.0 * srv.rep.cpuSeconds / secs,
              points > 0 ? 1e6 * srv.rep.cpuSeconds / points : 0.0, srv.rep.peakRssKb);
  const double lateStretch = points - static_cast<double>(srv.rep.pointsQuarter);
  std::printf("server memory: %.1f KiB per connected board; %.1f bytes per stored point while streaming "
              "(%.1f over the whole run), %.1f from a quarter of the points to the end\n",
              static_cast<double>(connectKb) / opt.boards, points > 0 ? 1024.0 * static_cast<double>(streamKb) / points : 0.0,
              points > 0 ? 1024.0 * static_cast<double>(srv.rep.peakRssKb - srv.rep.rssBeforeKb) / points : 0.0,
              srv.rep.pointsQuarter > 0 && lateStretch > 0
                  ? 1024.0 * static_cast<double>(srv.rep.peakRssKb - srv.rep.rssQuarterKb) / lateStretch
                  : 0.0);
  bool floorsOk = true;
  auto runFloor = [&](Child child, const char* name) {
    const Phase floor = RunPhase(child, opt);
    if (!floor.ok) {
      std::fprintf(stderr, "the %s floor's phase failed\n", name);
      floorsOk = false;
      return;
    }
    std::printf("floor %s: bytes %llu of %llu, CPU %.2f s (%.1f%% of a core), %.2f us per frame; peak RSS %ld KiB\n",
                name, static_cast<unsigned long long>(floor.rep.points),
                static_cast<unsigned long long>(floor.load.bytes), floor.rep.cpuSeconds,
                100.0 * floor.rep.cpuSeconds / floor.load.seconds,
                floor.load.frames > 0 ? 1e6 * floor.rep.cpuSeconds / static_cast<double>(floor.load.frames) : 0.0,
                floor.rep.peakRssKb);
    // How many frames a read carries shows how far behind the floor's threads
    // run: a reader that keeps up reads each frame alone.
    std::printf("floor %s: %d thread(s), %llu reads, %.2f frames per read, %.2f us per read; senders' lateness "
                "p99 %.2f ms\n",
                name, opt.floorThreads, static_cast<unsigned long long>(floor.rep.reads),
                floor.rep.reads > 0 ? static_cast<double>(floor.load.frames) / static_cast<double>(floor.rep.reads) : 0.0,
                floor.rep.reads > 0 ? 1e6 * floor.rep.cpuSeconds / static_cast<double>(floor.rep.reads) : 0.0,
                floor.load.lagP99Ms);
    // Per frame, since the two phases' senders may not achieve the same count.
    const double serverPerFrame = points > 0 ? srv.rep.cpuSeconds / points : 0.0;
    const double floorPerFrame =
        floor.load.frames > 0 ? floor.rep.cpuSeconds / static_cast<double>(floor.load.frames) : 0.0;
    std::printf("server/floor %s CPU per frame: %.2f\n", name, floorPerFrame > 0 ? serverPerFrame / floorPerFrame : 0.0);
  };
  if (opt.floorEpoll) runFloor(Child::kEpollFloor, "epoll");
  if (opt.floorUring) runFloor(Child::kUringFloor, "io_uring");
  return srv.rep.points == srv.load.frames && floorsOk ? 0 : 1;
}
