// Load on the board server: N simulated boards each send pen frames at a fixed
// rate for a fixed time over loopback; then the same load against a plain reader
// that only reads and counts the bytes (the floor: one thread by default, one
// read per readiness, as the server reads). The server and the floor each run in a child
// process so their CPU time and memory are their own.
//
//   board_load [--boards N] [--hz F] [--seconds S] [--threads T] [--batch K]
//              [--io-threads I] [--floor-threads F]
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
#include <sys/epoll.h>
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

#include "common/serverconfig.h"
#include "net/boardcmd.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"
#include "perf/loadutil.h"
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
  std::uint64_t reads = 0;      // floor: reads that returned data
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
  CTestBoardHub hub;
  CWFServer server(&hub, &hub);
  if (ioThreads > 0 && !server.SetIoThreads(ioThreads)) return 1;
  if (!server.Start(0)) return 1;
  ChildReport rep;
  rep.port = server.GetListenPort();
  rep.ioThreads = server.GetIoThreads();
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

int RunFloorChild(int toParent, int fromParent, int threads) {
  const int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  ::setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(ls, 4096) != 0) return 1;
  socklen_t len = sizeof addr;
  ::getsockname(ls, reinterpret_cast<sockaddr*>(&addr), &len);
  ChildReport rep;
  rep.port = ntohs(addr.sin_port);
  rep.rssBeforeKb = RssKb();
  WriteAll(toParent, &rep, sizeof rep);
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
  auto total = [&](auto field) {
    std::uint64_t sum = 0;
    for (const auto& c : counts) sum += ((*c).*field).load(std::memory_order_relaxed);
    return sum;
  };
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

Phase RunPhase(bool server, const Options& opt) {
  int up[2];
  int down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    const int rc = server ? RunServerChild(up[1], down[0], opt.ioThreads) : RunFloorChild(up[1], down[0], opt.floorThreads);
    std::fflush(nullptr);
    ::_exit(rc);
  }
  ::close(up[1]);
  ::close(down[0]);
  Phase ph;
  if (!ReadAll(up[0], &ph.rep, sizeof ph.rep)) return ph;
  auto connected = [&] {
    if (!server) return true;
    const auto boards = static_cast<std::uint64_t>(opt.boards);
    const std::uint64_t planned = boards * static_cast<std::uint64_t>(opt.hz) * static_cast<std::uint64_t>(opt.seconds);
    char ready = 0;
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
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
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
      opt.ioThreads > kMaxServerIoThreads || opt.floorThreads < 1 || opt.floorThreads > kMaxServerIoThreads) {
    std::fprintf(stderr,
                 "usage: board_load [--boards 1..2000] [--hz 1..1000] [--seconds 1..60] [--threads 0..16] "
                 "[--batch 1..100] [--io-threads 0..%d] [--floor-threads 1..%d]\n",
                 kMaxServerIoThreads, kMaxServerIoThreads);
    return 2;
  }
  RaiseFileLimit();
  std::printf("boards %d, %d frames/s each, %d s, %d frame(s) per write\n", opt.boards, opt.hz, opt.seconds, opt.batch);

  const Phase srv = RunPhase(true, opt);
  const Phase floor = RunPhase(false, opt);
  if (!srv.ok || !floor.ok) {
    std::fprintf(stderr, "a phase failed (server %d, floor %d)\n", srv.ok, floor.ok);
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
  std::printf("server: %d I/O threads, CPU %.2f s (%.1f%% of a core), %.2f us per frame; peak RSS %ld KiB\n",
              srv.rep.ioThreads, srv.rep.cpuSeconds, 100.0 * srv.rep.cpuSeconds / secs,
              points > 0 ? 1e6 * srv.rep.cpuSeconds / points : 0.0, srv.rep.peakRssKb);
  const double lateStretch = points - static_cast<double>(srv.rep.pointsQuarter);
  std::printf("server memory: %.1f KiB per connected board; %.1f bytes per stored point while streaming "
              "(%.1f over the whole run), %.1f from a quarter of the points to the end\n",
              static_cast<double>(connectKb) / opt.boards, points > 0 ? 1024.0 * static_cast<double>(streamKb) / points : 0.0,
              points > 0 ? 1024.0 * static_cast<double>(srv.rep.peakRssKb - srv.rep.rssBeforeKb) / points : 0.0,
              srv.rep.pointsQuarter > 0 && lateStretch > 0
                  ? 1024.0 * static_cast<double>(srv.rep.peakRssKb - srv.rep.rssQuarterKb) / lateStretch
                  : 0.0);
  std::printf("floor:  bytes %llu of %llu, CPU %.2f s (%.1f%% of a core), %.2f us per frame; peak RSS %ld KiB\n",
              static_cast<unsigned long long>(floor.rep.points), static_cast<unsigned long long>(floor.load.bytes),
              floor.rep.cpuSeconds, 100.0 * floor.rep.cpuSeconds / floor.load.seconds,
              floor.load.frames > 0 ? 1e6 * floor.rep.cpuSeconds / static_cast<double>(floor.load.frames) : 0.0,
              floor.rep.peakRssKb);
  // How many frames a read carries shows how far behind the floor's one thread
  // runs: a reader that keeps up reads each frame alone.
  std::printf("floor:  %d thread(s), %llu reads, %.2f frames per read, %.2f us per read\n",
              opt.floorThreads, static_cast<unsigned long long>(floor.rep.reads),
              floor.rep.reads > 0 ? static_cast<double>(floor.load.frames) / static_cast<double>(floor.rep.reads) : 0.0,
              floor.rep.reads > 0 ? 1e6 * floor.rep.cpuSeconds / static_cast<double>(floor.rep.reads) : 0.0);
  std::printf("server/floor CPU ratio: %.2f\n", floor.rep.cpuSeconds > 0 ? srv.rep.cpuSeconds / floor.rep.cpuSeconds : 0.0);
  return srv.rep.points == srv.load.frames ? 0 : 1;
}
