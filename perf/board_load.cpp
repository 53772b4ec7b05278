// Load on the board server: N simulated boards each send pen frames at a fixed
// rate for a fixed time over loopback; then the same load against a plain reader
// that only reads and counts the bytes (the floor). The server and the floor each
// run in a child process so their CPU time and peak memory are their own.
//
//   board_load [--boards N] [--hz F] [--seconds S] [--threads T] [--batch K]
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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  int threads = 2;
  int batch = 1;  // frames per write: k frames every k periods, same frame rate
};

// What a child reports back through its pipe.
struct ChildReport {
  std::uint16_t port = 0;       // first message: where to connect
  double cpuSeconds = 0;        // during the load
  long peakRssKb = 0;
  long rssBeforeKb = 0;
  std::uint64_t points = 0;     // server: stored points; floor: bytes read
  double firstToLastSec = 0;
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
int RunServerChild(int toParent, int fromParent) {
  CServerConfig config;
  CTestBoardHub hub;
  CWFServer server(&hub, &hub);
  if (!server.Start(0)) return 1;
  ChildReport rep;
  rep.port = server.GetListenPort();
  rep.rssBeforeKb = RssKb();
  WriteAll(toParent, &rep, sizeof rep);
  const double cpu0 = CpuSeconds();
  std::uint64_t expected = 0;
  if (!ReadAll(fromParent, &expected, sizeof expected)) return 1;
  auto stored = [&] {
    std::uint64_t n = 0;
    for (const auto& b : hub.GetBoards()) n += static_cast<std::uint64_t>(b->GetPointCount());
    return n;
  };
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (stored() < expected && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  rep.points = stored();
  rep.cpuSeconds = CpuSeconds() - cpu0;
  rep.peakRssKb = PeakRssKb();
  server.Stop();
  WriteAll(toParent, &rep, sizeof rep);
  return 0;
}

// The floor: accepts connections and reads and counts every byte, nothing more.
int RunFloorChild(int toParent, int fromParent) {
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
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = ls;
  ::epoll_ctl(ep, EPOLL_CTL_ADD, ls, &ev);
  ev.data.fd = fromParent;
  ::epoll_ctl(ep, EPOLL_CTL_ADD, fromParent, &ev);
  std::uint64_t bytes = 0;
  std::uint64_t expected = UINT64_MAX;
  bool haveExpected = false;
  std::vector<int> conns;
  epoll_event events[256];
  char buf[65536];
  auto deadline = Clock::now() + std::chrono::hours(1);
  while (bytes < expected && Clock::now() < deadline) {
    const int n = ::epoll_wait(ep, events, 256, 100);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == ls) {
        for (;;) {
          const int c = ::accept4(ls, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (c < 0) break;
          conns.push_back(c);
          epoll_event cev{};
          cev.events = EPOLLIN;
          cev.data.fd = c;
          ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
        }
      } else if (fd == fromParent && !haveExpected) {
        if (ReadAll(fromParent, &expected, sizeof expected)) {
          haveExpected = true;
          deadline = Clock::now() + std::chrono::seconds(20);
        }
        ::epoll_ctl(ep, EPOLL_CTL_DEL, fromParent, nullptr);
      } else {
        for (;;) {
          const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
          if (r > 0) {
            bytes += static_cast<std::uint64_t>(r);
            continue;
          }
          if (r == 0) ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
          break;
        }
      }
    }
  }
  rep.points = bytes;
  rep.cpuSeconds = CpuSeconds() - cpu0;
  rep.peakRssKb = PeakRssKb();
  for (int c : conns) ::close(c);
  ::close(ls);
  WriteAll(toParent, &rep, sizeof rep);
  return 0;
}

// ---- load -------------------------------------------------------------------------

struct LoadResult {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  double seconds = 0;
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

// Connects and identifies every board, then streams: each board sends one pen
// frame per period, moving 40 units in x (beyond the 36-unit distance), back and
// forth across the board.
LoadResult RunLoad(std::uint16_t port, const Options& opt, const std::string& prefix) {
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
  const int perBoard = opt.hz * opt.seconds;
  const auto period = std::chrono::nanoseconds(1000000000LL / opt.hz);
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<bool> ok{true};
  const auto start = Clock::now() + std::chrono::milliseconds(200);
  std::vector<std::thread> threads;
  for (int t = 0; t < opt.threads; ++t) {
    threads.emplace_back([&, t] {
      std::uint64_t myFrames = 0;
      for (int k0 = 0; k0 < perBoard; k0 += opt.batch) {
        std::this_thread::sleep_until(start + (k0 + opt.batch - 1) * period);
        std::vector<std::uint8_t> frames;
        int n = 0;
        for (int k = k0; k < perBoard && k < k0 + opt.batch; ++k, ++n) {
          const int step = k % 1000;  // 1000 steps out, then 1000 back
          const int x = 1000 + 40 * ((k / 1000) % 2 == 0 ? step : 1000 - step);
          auto f = boardcmd::MakePenFrame(boardcmd::kKindPos, boardcmd::kSubTouch, x, 15000, 100 + k % 500);
          frames.insert(frames.end(), f.begin(), f.end());
        }
        for (std::size_t b = static_cast<std::size_t>(t); b < fds.size(); b += static_cast<std::size_t>(opt.threads)) {
          if (!SendAll(fds[b], frames)) {
            ok.store(false);
            continue;
          }
          myFrames += static_cast<std::uint64_t>(n);
        }
      }
      frames.fetch_add(myFrames);
      bytes.fetch_add(myFrames * 10);
    });
  }
  for (auto& th : threads) th.join();
  res.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  res.frames = frames.load();
  res.bytes += bytes.load();
  res.ok = res.ok && ok.load();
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
    const int rc = server ? RunServerChild(up[1], down[0]) : RunFloorChild(up[1], down[0]);
    std::fflush(nullptr);
    ::_exit(rc);
  }
  ::close(up[1]);
  ::close(down[0]);
  Phase ph;
  if (!ReadAll(up[0], &ph.rep, sizeof ph.rep)) return ph;
  ph.load = RunLoad(ph.rep.port, opt, server ? "LOAD" : "FLOOR");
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
  }
  // Bounded: loopback only, at most 2000 boards for at most 60 s.
  if (opt.boards < 1 || opt.boards > 2000 || opt.hz < 1 || opt.hz > 1000 || opt.seconds < 1 || opt.seconds > 60 ||
      opt.threads < 1 || opt.threads > 16 || opt.batch < 1 || opt.batch > 100) {
    std::fprintf(stderr, "usage: board_load [--boards 1..2000] [--hz 1..1000] [--seconds 1..60] [--threads 1..16] [--batch 1..100]\n");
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
  const long grownKb = srv.rep.peakRssKb - srv.rep.rssBeforeKb;
  std::printf("server: frames sent %llu, points stored %llu, lost %lld\n",
              static_cast<unsigned long long>(srv.load.frames), static_cast<unsigned long long>(srv.rep.points),
              static_cast<long long>(srv.load.frames) - static_cast<long long>(srv.rep.points));
  std::printf("server: %.0f frames accepted/s, CPU %.2f s (%.1f%% of a core), peak RSS %ld KiB, "
              "%.1f bytes per stored point\n",
              static_cast<double>(srv.rep.points) / secs, srv.rep.cpuSeconds, 100.0 * srv.rep.cpuSeconds / secs,
              srv.rep.peakRssKb, srv.rep.points ? 1024.0 * static_cast<double>(grownKb) / static_cast<double>(srv.rep.points) : 0.0);
  std::printf("floor:  bytes %llu of %llu, CPU %.2f s (%.1f%% of a core), peak RSS %ld KiB\n",
              static_cast<unsigned long long>(floor.rep.points), static_cast<unsigned long long>(floor.load.bytes),
              floor.rep.cpuSeconds, 100.0 * floor.rep.cpuSeconds / floor.load.seconds, floor.rep.peakRssKb);
  std::printf("server/floor CPU ratio: %.2f\n", floor.rep.cpuSeconds > 0 ? srv.rep.cpuSeconds / floor.rep.cpuSeconds : 0.0);
  return srv.rep.points == srv.load.frames ? 0 : 1;
}
