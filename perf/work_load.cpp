// Load on the data pump: N simulated boards send pen frames at a fixed rate to the
// board server while C data clients follow every board through the work server.
// The two servers run in a child process with a small test hub, so the CPU time
// reported is theirs alone; boards and clients run here.
//
//   work_load [--boards N] [--hz F] [--seconds S] [--clients C] [--threads T]
//             [--io-threads I]
//
// The board senders spread the boards evenly over each period across T threads
// (by default one per 100 boards, 2 to 16) and report how late they wrote, so a
// run where the tool itself fell behind is visible.
//
// Every frame becomes one point (each move exceeds the de-duplication distance),
// so frame k of a board is the point of sequence k: a client must receive every
// sequence of every board exactly once and in order, or the tool fails. The delay
// of a point is from the moment its frame was written by the board to the moment
// the client read it.
// The first client's delay is also split at the point's time stamp, taken when
// the server stored it: how long the board path took, and how long the data path.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boardproto/boardcmd.h"
#include "common/serverconfig.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"
#include "net/workserver.h"
#include "perf/loadutil.h"
#include "tools/boardsim.h"
#include "tools/manualexecutor.h"
#include "tools/testworkhub.h"
#include "tools/worksim.h"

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
  int clients = 4;
  int threads = 0;     // 0: one per 100 boards, 2 to 16
  int ioThreads = 0;   // the board server's socket threads; 0: its default
};

struct Ports {
  std::uint16_t boards = 0;
  std::uint16_t work = 0;
};

// The board server and the work server behind one test hub. Reports its ports,
// then its CPU time between the parent's two signals.
int RunServerChild(int toParent, int fromParent, int ioThreads) {
  CServerConfig config;
  CTestWorkHub hub;
  CManualExecutor boardsUi;  // the board server is started and stopped here: its UI thread
  CWFServer boards(&hub, &hub, boardsUi);
  // The work server is made, started, stopped and freed on the hub's UI thread.
  std::unique_ptr<CWorkServer> owned;
  hub.RunOnUi([&] { owned = std::make_unique<CWorkServer>(hub.Meetings(), hub, hub); });
  CWorkServer& work = *owned;
  hub.SetWorkServer(&work);
  if (ioThreads > 0 && !boards.SetIoThreads(ioThreads)) return 1;
  bool workStarted = false;
  hub.RunOnUi([&] { workStarted = work.Start(0); });
  if (!boards.Start(0) || !workStarted) return 1;
  std::printf("board server: %s, %d I/O threads\n", HP_ReceivePathName(boards.GetReceivePath()), boards.GetIoThreads());
  std::fflush(stdout);
  Ports ports{boards.GetListenPort(), work.GetListenPort()};
  WriteAll(toParent, &ports, sizeof ports);
  // Clients follow only boards that are online when they subscribe: the parent
  // waits here until every board it connected has identified.
  int count = 0;
  if (!ReadAll(fromParent, &count, sizeof count)) return 1;
  const auto connected = Clock::now();
  double identifiedMs = -1;
  for (int b = 0; identifiedMs < 0 && Clock::now() - connected < std::chrono::seconds(30);) {
    for (; b < count; ++b) {
      const std::shared_ptr<tagQZBoardInfo> board = hub.FindBoard("W" + std::to_string(b));
      if (!board || board->m_nState.load() != kBoardOnline) break;
    }
    if (b == count) {
      identifiedMs = std::chrono::duration<double, std::milli>(Clock::now() - connected).count();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  WriteAll(toParent, &identifiedMs, sizeof identifiedMs);
  char signal = 0;
  if (!ReadAll(fromParent, &signal, 1)) return 1;  // streaming begins
  const double cpu0 = CpuSeconds();
  if (!ReadAll(fromParent, &signal, 1)) return 1;  // every client drained
  const double cpu = CpuSeconds() - cpu0;
  WriteAll(toParent, &cpu, sizeof cpu);
  hub.RunOnUi([&] { work.Stop(); });
  boards.Stop();
  hub.RunOnUi([&] {
    hub.SetWorkServer(nullptr);
    owned.reset();
  });
  return 0;
}

// What one data client saw.
struct ClientStats {
  explicit ClientStats(int boards) : next(static_cast<std::size_t>(boards), 0) {}
  std::vector<int> next;           // next expected sequence per board
  std::vector<float> delaysMs;     // one per point received in order
  // Write time less the server's time stamp of the point (ms), per point received
  // in order, with its board: the stamp is taken when the point is stored.
  std::vector<float> stampOffsetsMs;
  std::vector<std::uint16_t> stampBoards;
  std::vector<float> writesMs;     // the point's write time from the tool's base; client 0 only
  std::uint64_t points = 0;
  std::uint64_t outOfOrder = 0;    // duplicates, gaps and reorderings
  Clock::time_point last{};
};

double Percentile(std::vector<float>& v, double q) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

double Max(const std::vector<float>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

int RunLoad(const Options& opt, const Ports& ports, int toChild, int fromChild) {
  const int perBoard = opt.hz * opt.seconds;
  // Write time of frame k of board b, as nanoseconds of the steady clock.
  std::vector<std::atomic<std::int64_t>> sent(static_cast<std::size_t>(opt.boards) * perBoard);
  auto at = [&](int b, int k) -> std::atomic<std::int64_t>& {
    return sent[static_cast<std::size_t>(b) * perBoard + static_cast<std::size_t>(k)];
  };

  std::vector<std::unique_ptr<CBoardSimulator>> boards;
  std::vector<std::string> ids;
  for (int b = 0; b < opt.boards; ++b) {
    ids.push_back("W" + std::to_string(b));
    boards.push_back(std::make_unique<CBoardSimulator>());
    if (!boards.back()->Connect("127.0.0.1", ports.boards) || !boards.back()->Identify(ids.back())) {
      std::fprintf(stderr, "board %d could not connect\n", b);
      return 1;
    }
  }
  double identifiedMs = -1;
  if (!WriteAll(toChild, &opt.boards, sizeof opt.boards) || !ReadAll(fromChild, &identifiedMs, sizeof identifiedMs)) {
    return 1;
  }
  if (identifiedMs < 0) {
    std::fprintf(stderr, "the boards did not all identify within 30 s\n");
    return 1;
  }
  std::printf("boards identified %.1f ms after the last connected\n", identifiedMs);

  CWorkClientSim meeting;
  if (!meeting.Connect("127.0.0.1", ports.work) || meeting.InitClient(kWKMeetingClient).empty() ||
      !meeting.WaitForType(kJWInitClientReply, 1, std::chrono::seconds(10))) {
    return 1;
  }
  meeting.InitMeeting("load", "load", 1);
  if (!meeting.WaitForType(kJWInitMeetingReply, 1, std::chrono::seconds(10))) return 1;

  // Write times as milliseconds from here keep their precision as floats.
  const std::int64_t baseNs = Clock::now().time_since_epoch().count();
  std::vector<std::unique_ptr<ClientStats>> stats;
  std::vector<std::unique_ptr<CWorkClientSim>> clients;
  for (int c = 0; c < opt.clients; ++c) {
    stats.push_back(std::make_unique<ClientStats>(opt.boards));
    ClientStats* st = stats.back().get();
    st->delaysMs.reserve(static_cast<std::size_t>(opt.boards) * perBoard);
    if (c == 0) {
      st->stampOffsetsMs.reserve(st->delaysMs.capacity());
      st->stampBoards.reserve(st->delaysMs.capacity());
      st->writesMs.reserve(st->delaysMs.capacity());
    }
    auto sim = std::make_unique<CWorkClientSim>();
    const bool first = c == 0;
    sim->SetPointHandler([&, st, first](const std::string& boardId, int seq, const PackedPenPoint& point,
                                        Clock::time_point t) {
      const int b = std::atoi(boardId.c_str() + 1);
      if (b < 0 || b >= opt.boards) return;
      ++st->points;
      st->last = t;
      if (seq != st->next[static_cast<std::size_t>(b)] || seq >= perBoard) {
        ++st->outOfOrder;
        return;
      }
      ++st->next[static_cast<std::size_t>(b)];
      const std::int64_t w = at(b, seq).load(std::memory_order_relaxed);
      st->delaysMs.push_back(static_cast<float>(static_cast<double>(t.time_since_epoch().count() - w) / 1e6));
      if (first) {
        st->stampOffsetsMs.push_back(static_cast<float>(static_cast<double>(w - baseNs) / 1e6 - point.m_dwTime));
        st->stampBoards.push_back(static_cast<std::uint16_t>(b));
        st->writesMs.push_back(static_cast<float>(static_cast<double>(w - baseNs) / 1e6));
      }
    });
    if (!sim->Connect("127.0.0.1", ports.work) || sim->InitClient(kWKDataClient).empty() ||
        !sim->WaitForType(kJWInitClientReply, 1, std::chrono::seconds(10))) {
      return 1;
    }
    sim->AddBoards("load", ids, std::vector<std::int32_t>(ids.size(), 0));
    clients.push_back(std::move(sim));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // subscriptions handled

  const char go = 1;
  WriteAll(toChild, &go, 1);
  const std::int64_t periodNs = 1000000000LL / opt.hz;
  const int senders = opt.threads > 0 ? opt.threads : std::clamp(opt.boards / 100, 2, 16);
  const auto start = Clock::now() + std::chrono::milliseconds(50);
  std::vector<std::thread> threads;
  std::atomic<bool> ok{true};
  std::vector<std::vector<float>> lags(static_cast<std::size_t>(senders));
  for (int t = 0; t < senders; ++t) {
    threads.emplace_back([&, t] {
      std::vector<float>& lag = lags[static_cast<std::size_t>(t)];
      lag.reserve(static_cast<std::size_t>(perBoard) * static_cast<std::size_t>(opt.boards / senders + 1));
      for (int k = 0; k < perBoard; ++k) {
        const int step = k % 1000;
        const int x = 1000 + 40 * ((k / 1000) % 2 == 0 ? step : 1000 - step);
        const auto frame = boardcmd::MakePenFrame(boardcmd::kKindPos, boardcmd::kSubTouch, x, 15000, 100 + k % 500);
        // Board b writes b/boards of a period after the period's start.
        for (int b = t; b < opt.boards; b += senders) {
          const auto due = start + std::chrono::nanoseconds(periodNs * k + periodNs * b / opt.boards);
          // A frame due within the slack goes now: a sender wakes about once per
          // slack, not once per board, and keeps up on a busy machine.
          if (Clock::now() < due - loadutil::kSendSlack) std::this_thread::sleep_until(due);
          const auto now = Clock::now();
          lag.push_back(static_cast<float>(std::chrono::duration<double, std::milli>(now - due).count()));
          at(b, k).store(now.time_since_epoch().count(), std::memory_order_relaxed);
          if (!boards[static_cast<std::size_t>(b)]->Send(frame)) ok.store(false);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  const auto streamEnd = Clock::now();
  const std::uint64_t expected = static_cast<std::uint64_t>(opt.boards) * perBoard;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  auto drained = [&] {
    for (auto& c : clients)
      if (c->PointCount() < expected) return false;
    return true;
  };
  while (!drained() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  WriteAll(toChild, &go, 1);
  const double drainSec = std::chrono::duration<double>(Clock::now() - streamEnd).count();
  for (auto& c : clients) c->Close();
  for (auto& b : boards) b->Close();

  const double secs = std::chrono::duration<double>(streamEnd - start).count();
  std::printf("boards %d at %d frames/s for %d s, %d data clients; frames sent %llu per client expected\n",
              opt.boards, opt.hz, opt.seconds, opt.clients, static_cast<unsigned long long>(expected));
  std::vector<float> allLags;
  for (auto& l : lags) allLags.insert(allLags.end(), l.begin(), l.end());
  std::printf("senders (%d threads): offered %.0f frames/s, achieved %.0f; lateness against the schedule "
              "p99 %.2f ms, max %.2f ms\n",
              senders, static_cast<double>(opt.boards) * opt.hz, static_cast<double>(expected) / secs,
              Percentile(allLags, 0.99), Max(allLags));
  // Where client 0's delay arose. A point's time stamp counts whole milliseconds
  // from a start of its board's own, so write time less stamp is that start less
  // the time the point took to be stored. The board's largest such offset stands
  // for a point stored at once; each offset below it is how long the point took
  // to be stored (to within a millisecond), and the rest of its delay is the
  // data path's.
  std::vector<float> stored;
  std::vector<float> delivered;
  float slowestDelay = 0;
  float slowestStored = 0;
  float slowestWrittenMs = 0;
  {
    ClientStats& st = *stats.front();
    std::vector<float> maxOffset(static_cast<std::size_t>(opt.boards), -1e30f);
    for (std::size_t i = 0; i < st.stampOffsetsMs.size(); ++i) {
      float& m = maxOffset[st.stampBoards[i]];
      m = std::max(m, st.stampOffsetsMs[i]);
    }
    stored.reserve(st.stampOffsetsMs.size());
    delivered.reserve(st.stampOffsetsMs.size());
    for (std::size_t i = 0; i < st.stampOffsetsMs.size() && i < st.delaysMs.size(); ++i) {
      const float toStore = maxOffset[st.stampBoards[i]] - st.stampOffsetsMs[i];
      stored.push_back(toStore);
      delivered.push_back(st.delaysMs[i] - toStore);
    }
    // Where the slowest point of client 0 spent its time (before the percentiles
    // below reorder the delays).
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (i == 0 || st.delaysMs[i] > slowestDelay) {
        slowestDelay = st.delaysMs[i];
        slowestStored = stored[i];
        slowestWrittenMs = st.writesMs[i];
      }
    }
  }
  std::vector<float> allDelays;
  bool allGood = ok.load();
  for (int c = 0; c < opt.clients; ++c) {
    ClientStats& st = *stats[static_cast<std::size_t>(c)];
    std::uint64_t inOrder = st.delaysMs.size();
    const double span = std::chrono::duration<double>(st.last - start).count();
    allDelays.insert(allDelays.end(), st.delaysMs.begin(), st.delaysMs.end());
    const double p50 = Percentile(st.delaysMs, 0.50);
    const double p99 = Percentile(st.delaysMs, 0.99);
    std::printf("client %d: %llu points in order, %llu out of order/duplicate, lost %lld; %.0f points/s; "
                "delay median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                c, static_cast<unsigned long long>(inOrder), static_cast<unsigned long long>(st.outOfOrder),
                static_cast<long long>(expected) - static_cast<long long>(inOrder),
                span > 0 ? static_cast<double>(st.points) / span : 0.0, p50, p99, Max(st.delaysMs));
    allGood = allGood && inOrder == expected && st.outOfOrder == 0;
  }
  std::printf("all clients: delay p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms\n",
              Percentile(allDelays, 0.50), Percentile(allDelays, 0.90), Percentile(allDelays, 0.99),
              Percentile(allDelays, 0.999), Max(allDelays));
  std::printf("client 0 split (to within 1 ms): write to stored p50 %.2f ms, p99 %.2f ms, max %.2f ms; stored to "
              "read p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              Percentile(stored, 0.50), Percentile(stored, 0.99), Max(stored), Percentile(delivered, 0.50),
              Percentile(delivered, 0.99), Max(delivered));
  if (!stored.empty()) {
    const double writtenSec =
        (static_cast<double>(baseNs - start.time_since_epoch().count()) / 1e6 + slowestWrittenMs) / 1e3;
    std::printf("client 0 slowest point: %.2f ms, written %.3f s into the stream, of which write to stored %.2f ms, "
                "stored to read %.2f ms\n",
                static_cast<double>(slowestDelay), writtenSec, static_cast<double>(slowestStored),
                static_cast<double>(slowestDelay - slowestStored));
  }
  std::printf("streaming %.2f s, drained %.3f s after the last frame\n", secs, drainSec);
  return allGood ? 0 : 1;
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
    else if (a == "--clients") opt.clients = v;
    else if (a == "--threads") opt.threads = v;
    else if (a == "--io-threads") opt.ioThreads = v;
  }
  // Bounded: loopback only, at most 2000 boards and 16 clients for at most 60 s.
  if (opt.boards < 1 || opt.boards > 2000 || opt.hz < 1 || opt.hz > 1000 || opt.seconds < 1 || opt.seconds > 60 ||
      opt.clients < 1 || opt.clients > 16 || opt.threads < 0 || opt.threads > 16 || opt.ioThreads < 0 ||
      opt.ioThreads > kMaxServerIoThreads) {
    std::fprintf(stderr,
                 "usage: work_load [--boards 1..2000] [--hz 1..1000] [--seconds 1..60] [--clients 1..16] "
                 "[--threads 0..16] [--io-threads 0..%d]\n",
                 kMaxServerIoThreads);
    return 2;
  }
  RaiseFileLimit();
  int up[2];
  int down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return 1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    const int rc = RunServerChild(up[1], down[0], opt.ioThreads);
    std::fflush(nullptr);
    ::_exit(rc);
  }
  ::close(up[1]);
  ::close(down[0]);
  Ports ports;
  if (!ReadAll(up[0], &ports, sizeof ports)) return 1;
  const int rc = RunLoad(opt, ports, down[1], up[0]);
  double cpu = 0;
  if (ReadAll(up[0], &cpu, sizeof cpu)) {
    const double frames = static_cast<double>(opt.boards) * opt.hz * opt.seconds;
    std::printf("servers' CPU %.2f s while streaming and draining, %.2f us per frame\n", cpu, 1e6 * cpu / frames);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ? 1 : 0;
}
