// The board server over real loopback sockets with simulated boards.
#include "net/wfserver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "boardproto/boardcmd.h"
#include "common/serverconfig.h"
#include "net/qzboardinfo.h"
#include "tools/boardsim.h"
#include "tools/procmemory.h"
#include "tools/tcpconnect.h"
#include "tools/manualexecutor.h"
#include "tools/testboardhub.h"
#include "tools/pollwait.h"

namespace {

using namespace std::chrono_literals;
using namespace boardcmd;
constexpr auto kDeadline = 10s;

// Every case runs on both receive paths.
class BoardServer : public ::testing::TestWithParam<HP_ReceivePath> {
 protected:
  void SetUp() override {
    if (GetParam() == HP_ReceivePath::kUring && HP_ResolveReceivePath(HP_ReceivePath::kUring) != HP_ReceivePath::kUring) {
      GTEST_SKIP() << "io_uring cannot be set up here";
    }
    ASSERT_TRUE(server.SetReceivePath(GetParam()));
    ASSERT_TRUE(server.Start(0));
    ASSERT_EQ(server.GetReceivePath(), GetParam());
    port = server.GetListenPort();
    ASSERT_NE(port, 0);
  }

  std::unique_ptr<CBoardSimulator> Board(const std::string& id) {
    auto sim = std::make_unique<CBoardSimulator>();
    EXPECT_TRUE(sim->Connect("127.0.0.1", port));
    if (!id.empty()) {
      EXPECT_TRUE(sim->Identify(id));
      EXPECT_TRUE(WaitOnline(id));
    }
    return sim;
  }
  bool WaitOnline(const std::string& id) {
    return hub.WaitFor(
        [&](const auto& ev) {
          for (const auto& e : ev) {
            if (e.code == kEvBoardOnline && e.boardId == id) return true;
          }
          return false;
        },
        kDeadline);
  }
  bool WaitPoints(const std::string& id, int n) {
    return qztest::PollUntil(
        [&] {
          auto b = hub.FindBoard(id);
          return b && b->GetPointCount() >= n;
        },
        kDeadline);
  }

  CServerConfig config;
  CManualExecutor ui;  // the thread that makes the server is its UI thread
  CTestBoardHub hub{CServerSettings(&config)};
  CWFServer server{&hub, &hub, ui, CServerSettings(&config)};
  USHORT port = 0;
};

TEST_P(BoardServer, StartTwiceAndStopTwiceAreHarmless) {
  EXPECT_TRUE(server.Start(0));
  EXPECT_EQ(server.GetListenPort(), port);
  server.Stop();
  server.Stop();
  EXPECT_FALSE(server.IsRunning());
}

TEST_P(BoardServer, ABoardStreamsPointsAndKeysAndNothingIsSentToIt) {
  auto sim = Board("B1");
  EXPECT_EQ(sim->StreamStroke(50, 0, 1000, 1000, 40, 40), 50);
  ASSERT_TRUE(sim->SendKey(2, 0, 9));
  ASSERT_TRUE(WaitPoints("B1", 51));
  EXPECT_TRUE(hub.WaitFor([](const auto& ev) { return !ev.empty() && ev.back().code == kEvBoardKey; }, kDeadline));
  auto b = hub.FindBoard("B1");
  EXPECT_EQ(b->GetPoint(0)->m_byStatus, kPenDown);
  EXPECT_EQ(b->GetPoint(49)->m_byStatus, kPenUp);
  EXPECT_EQ(b->GetPoint(50)->m_byStatus, kPenKeyDown);
  // The server greets nobody by itself; the one frame a board gets unasked is
  // the answer to its command 0x0E.
  ASSERT_TRUE(sim->Send(MakeCmdFrame(kCmdReply, "")));
  ASSERT_TRUE(sim->WaitForFrames(1, kDeadline));
  EXPECT_EQ(sim->Received().front(), (std::vector<std::uint8_t>{0xFE, 0xFE, 0x0F, 0, 0, 0, 0}));
  EXPECT_EQ(sim->Received().size(), 1u);
}

TEST_P(BoardServer, CommandsReachOnlyKnownConnectionsAsWholeFrames) {
  auto sim = Board("B1");
  const CONNID conn = hub.FindBoard("B1")->m_dwConnID.load();
  server.SendCmd(conn + 1000, "FEFE0F00000000");  // nobody there
  server.SendCmd(conn, "FEFE0F0000000");          // odd length
  server.SendCmd(conn, "");
  server.SendCmd(conn, "FEFEzz");                  // not hexadecimal
  server.SendCmd58(conn, 0x1234);
  server.SendCmd61(conn, 3, 0xABCD);
  ASSERT_TRUE(sim->WaitForFrames(2, kDeadline));
  auto frames = sim->Received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (std::vector<std::uint8_t>{0xFE, 0xFE, 0x58, 0, 2, 0, 0, 0x12, 0x34}));
  EXPECT_EQ(frames[1], (std::vector<std::uint8_t>{0xFE, 0xFE, 0x61, 0, 5, 0, 0, 3, 0xAB, 0xCD, 0, 0}));
}

TEST_P(BoardServer, ClosingAndStoppingReportEachBoardOfflineOnce) {
  auto leaving = Board("L1");
  std::vector<std::unique_ptr<CBoardSimulator>> staying;
  for (int i = 0; i < 4; ++i) {
    staying.push_back(Board("S" + std::to_string(i)));
  }
  auto anonymous = Board("");  // never identifies
  leaving->Close();
  ASSERT_TRUE(hub.WaitFor([](const auto& ev) {
    for (const auto& e : ev) if (e.code == kEvBoardOffline && e.boardId == "L1") return true;
    return false;
  }, kDeadline));
  server.Stop();
  EXPECT_EQ(server.GetClientCount(), 0u);
  EXPECT_EQ(hub.CountEvents(kEvBoardOffline), 5u);
  for (int i = 0; i < 4; ++i) {
    const std::string id = "S" + std::to_string(i);
    EXPECT_EQ(hub.CountEvents(kEvBoardOffline, id), 1u) << id;
    EXPECT_EQ(hub.FindBoard(id)->m_nState.load(), kBoardOffline);
    EXPECT_TRUE(staying[static_cast<std::size_t>(i)]->WaitClosed(kDeadline));
  }
  EXPECT_TRUE(anonymous->WaitClosed(kDeadline));
}

TEST_P(BoardServer, AGarbageSenderDoesNotDisturbOtherBoards) {
  auto noisy = Board("N1");
  auto quiet = Board("Q1");
  std::thread noise([&] {
    std::vector<std::uint8_t> junk(4096);
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 7 + 0xF0);
    for (int i = 0; i < 64; ++i) noisy->Send(junk);
  });
  EXPECT_EQ(quiet->StreamStroke(400, 0, 100, 100, 50, 0), 400);
  noise.join();
  ASSERT_TRUE(WaitPoints("Q1", 400));
  auto q = hub.FindBoard("Q1");
  EXPECT_EQ(q->GetPointCount(), 400);
  auto n = hub.FindBoard("N1");
  int tail = -1;
  const auto noisyClient = server.FindClient(n->m_dwConnID.load());
  ASSERT_TRUE(noisyClient);
  n->Receive(n->m_dwConnID.load(), [&] { tail = noisyClient->m_nRecvLen; });
  EXPECT_GE(tail, 0);
  EXPECT_LT(tail, CWFServer::kBoardTailMax);
}

// Boards come and go while a sweep and a reader walk the registry and the points.
TEST_P(BoardServer, BoardsStreamWhileTheRegistryIsSweptAndRead) {
  std::atomic<bool> done{false};
  std::thread sweeper([&] {
    while (!done.load()) {
      hub.Sweep();
      std::this_thread::yield();
    }
  });
  std::thread reader([&] {
    long sum = 0;
    while (!done.load()) {
      for (const auto& b : hub.GetBoards()) {
        const int n = b->GetPointCount();
        for (int i = n > 20 ? n - 20 : 0; i < n; ++i) sum += b->GetPoint(i)->m_nX;
        sum += b->m_nState.load() + static_cast<long>(b->GetStrengthText().size());
      }
    }
    EXPECT_GE(sum, 0);
  });
  std::vector<std::thread> boards;
  for (int t = 0; t < 4; ++t) {
    boards.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        CBoardSimulator sim;
        if (!sim.Connect("127.0.0.1", port)) return;
        sim.Identify("C" + std::to_string(t));
        sim.Send(MakeCmdFrame(kCmdStrength, "-5" + std::to_string(round)));
        sim.StreamStroke(200, 0, 100, 100, 40, 0);
        sim.Close();
      }
    });
  }
  for (auto& th : boards) th.join();
  qztest::PollUntil([&] { return server.GetClientCount() == 0; }, kDeadline);
  EXPECT_EQ(server.GetClientCount(), 0u);
  done.store(true);
  sweeper.join();
  reader.join();
  server.Stop();
}

// A connection that never identifies is closed once its time is up; boards that
// identified stay, whenever they did.
TEST_P(BoardServer, ConnectionsThatNeverIdentifyAreClosed) {
  server.Stop();
  tagServerLimits limits;
  limits.nIdentifyTimeout = 3;  // time enough for a board's identification on a busy machine
  config.SetLimits(limits);
  ASSERT_TRUE(server.Start(0));
  port = server.GetListenPort();
  auto board = Board("I1");
  std::vector<int> silent;
  for (int i = 0; i < 5; ++i) {
    silent.push_back(ConnectTcp("127.0.0.1", port));
    ASSERT_GE(silent.back(), 0);
  }
  auto halfway = std::make_unique<CBoardSimulator>();  // sends frames but never its id
  ASSERT_TRUE(halfway->Connect("127.0.0.1", port));
  ASSERT_TRUE(halfway->Send(MakeModeSizeFrame(4, 50800, 30480, 8192, 0)));
  for (int fd : silent) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    char byte = 0;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "closed by the server";
    close(fd);
  }
  EXPECT_TRUE(halfway->WaitClosed(60s));
  EXPECT_TRUE(board->IsConnected());
  EXPECT_EQ(board->StreamStroke(10, 0, 100, 100, 50, 0), 10);
  ASSERT_TRUE(WaitPoints("I1", 10));
  EXPECT_EQ(hub.CountEvents(kEvBoardOffline), 0u);
}

// One board that identifies and then writes pen frames as fast as the socket takes
// them: its record keeps no more than the rate allows, the server's memory stays
// bounded, and a normal board alongside loses nothing.
TEST_P(BoardServer, AFloodingBoardIsHeldToTheRateAndANormalBoardLosesNothing) {
  tagServerLimits limits;
  limits.nPenFramesPerSecond = 2000;
  config.SetLimits(limits);
  auto normal = Board("N1");
  auto flood = Board("F1");
  // Hover frames that alternate far enough apart that none is filtered as a duplicate.
  std::vector<std::uint8_t> chunk;
  for (int i = 0; i < 6400; ++i) {
    const auto f = MakePenFrame(kKindPos, kSubRange, 1000 + (i % 2) * 500, 1000, 1);
    chunk.insert(chunk.end(), f.begin(), f.end());
  }
  const long before = procmemory::ResidentKb();
  const auto start = std::chrono::steady_clock::now();
  constexpr int kChunks = 320;  // two million frames
  std::thread flooder([&] {
    for (int i = 0; i < kChunks; ++i) {
      if (!flood->Send(chunk)) return;
    }
    flood->Send(MakeCmdFrame(kCmdStrength, "done"));  // command frames are not rate-bound
  });
  EXPECT_EQ(normal->StreamStroke(300, 0, 100, 100, 50, 0), 300);
  flooder.join();
  auto f = hub.FindBoard("F1");
  ASSERT_TRUE(f);
  qztest::PollUntil([&] { return f->GetStrengthText() == "done"; }, 60s);
  ASSERT_EQ(f->GetStrengthText(), "done");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long growthKb = procmemory::ResidentKb() - before;
  ASSERT_TRUE(WaitPoints("N1", 300));
  EXPECT_EQ(hub.FindBoard("N1")->GetPointCount(), 300);
  // The burst allowance, the rate over the time taken, and a second of slack.
  const double bound = limits.nPenFramesPerSecond * (CPenFrameGate::kBurstSeconds + seconds + 1.0);
  EXPECT_LE(f->GetPointCount(), bound);
  EXPECT_GE(f->GetPointCount(), limits.nPenFramesPerSecond);
  std::cout << "flooding board: " << kChunks * 6400 << " frames in " << seconds << " s, " << f->GetPointCount()
            << " stored, resident growth " << growthKb << " KiB\n";
  // Stored in full the frames would take over 128 MiB.
  if (!procmemory::kSanitized) {
    EXPECT_LT(growthKb, 48 * 1024);
  }
}

// A stroke written one byte per write: however the bytes arrive, every frame
// becomes its point.
TEST_P(BoardServer, AStrokeWrittenByteByByteGivesEveryPoint) {
  auto sim = Board("D1");
  std::vector<std::uint8_t> stroke;
  constexpr int kFrames = 60;
  for (int i = 0; i < kFrames; ++i) {
    const auto f = MakePenFrame(kKindPos, i + 1 == kFrames ? kSubRange : kSubTouch, 1000 + 50 * i, 2000, 100 + i);
    stroke.insert(stroke.end(), f.begin(), f.end());
  }
  for (std::uint8_t byte : stroke) ASSERT_TRUE(sim->Send({byte}));
  ASSERT_TRUE(WaitPoints("D1", kFrames));
  auto b = hub.FindBoard("D1");
  ASSERT_EQ(b->GetPointCount(), kFrames);
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(b->GetPoint(i)->m_nX, 1000 + 50 * i) << i;
  }
}

// Boards that close with part of a frame sent go offline once each; the whole
// frames before it are kept (a frame head behind a pen frame lets the parser
// take it) and the boards beside them go on.
TEST_P(BoardServer, BoardsClosingMidFrameGoOfflineOnceAndKeepTheirWholeFrames) {
  auto staying = Board("K1");
  constexpr int kLeaving = 8;
  for (int i = 0; i < kLeaving; ++i) {
    const std::string id = "M" + std::to_string(i);
    auto sim = Board(id);
    EXPECT_EQ(sim->StreamStroke(5, 0, 100, 100, 50, 0), 5);
    const auto f = MakePenFrame(kKindPos, kSubTouch, 9000, 9000, 1);
    ASSERT_TRUE(sim->Send(std::vector<std::uint8_t>(f.begin(), f.begin() + 2 + i % 8)));
    sim->Close();
  }
  ASSERT_TRUE(hub.WaitFor([](const auto& ev) {
    int offline = 0;
    for (const auto& e : ev) offline += e.code == kEvBoardOffline ? 1 : 0;
    return offline == kLeaving;
  }, kDeadline));
  for (int i = 0; i < kLeaving; ++i) {
    const std::string id = "M" + std::to_string(i);
    EXPECT_EQ(hub.CountEvents(kEvBoardOffline, id), 1u) << id;
    EXPECT_EQ(hub.FindBoard(id)->GetPointCount(), 5) << id;
  }
  EXPECT_EQ(staying->StreamStroke(20, 0, 100, 100, 50, 0), 20);
  ASSERT_TRUE(WaitPoints("K1", 20));
  EXPECT_EQ(hub.FindBoard("K1")->GetPointCount(), 20);
}

// Many boards write at once, from several threads: each board's points are all
// there and in the order written.
TEST_P(BoardServer, ManyBoardsStreamAtOnceAndEachKeepsItsOrder) {
  constexpr int kBoards = 200;
  constexpr int kFrames = 100;
  std::vector<std::unique_ptr<CBoardSimulator>> sims;
  for (int i = 0; i < kBoards; ++i) sims.push_back(Board("P" + std::to_string(i)));
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int k = 0; k < kFrames; ++k) {
        for (int i = t; i < kBoards; i += 4) {
          sims[static_cast<std::size_t>(i)]->SendPen(kKindPos, kSubTouch, 1000 + 40 * k, 500 + i, 100);
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  for (int i = 0; i < kBoards; ++i) {
    const std::string id = "P" + std::to_string(i);
    ASSERT_TRUE(WaitPoints(id, kFrames)) << id;
    auto b = hub.FindBoard(id);
    ASSERT_EQ(b->GetPointCount(), kFrames) << id;
    for (int k = 0; k < kFrames; ++k) {
      ASSERT_EQ(b->GetPoint(k)->m_nX, 1000 + 40 * k) << id << " point " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BoardServer, ::testing::Values(HP_ReceivePath::kEpoll, HP_ReceivePath::kUring),
                         [](const ::testing::TestParamInfo<HP_ReceivePath>& path) {
                           return path.param == HP_ReceivePath::kUring ? std::string("io_uring") : std::string("epoll");
                         });

}  // namespace
