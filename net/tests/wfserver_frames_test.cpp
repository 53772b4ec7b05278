// The board parsers and the pen decoder, fed directly (no sockets).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "boardproto/boardcmd.h"
#include "common/serverconfig.h"
#include "net/qzboardinfo.h"
#include "net/sendtesttable.h"
#include "net/wfserver.h"
#include "tools/manualexecutor.h"
#include "tools/testboardhub.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace boardcmd;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

Bytes Pos(int sub, int x, int y, int p = 100) { return MakePenFrame(kKindPos, sub, x, y, p); }

class BoardFrames : public ::testing::Test {
 protected:
  WFClientStruct& NewClient(CONNID id) {
    clients.push_back(std::make_unique<WFClientStruct>(0, id, "127.0.0.1"));
    return *clients.back();
  }
  void Feed(WFClientStruct& c, const Bytes& b) {
    if (c.m_bIdentified) {
      server.ParseBoardFrames(c, b.data(), static_cast<int>(b.size()));
    } else {
      server.ParseIdentifyFrames(c, b.data(), static_cast<int>(b.size()));
    }
  }

  CServerConfig config;  // board ranges and distances start at their defaults
  CManualExecutor ui;  // the thread that makes the server is its UI thread
  CTestBoardHub hub{CServerSettings(&config)};
  CSendTestTable tests;
  CWFServer server{&hub, &hub, ui, CServerSettings(&config), &tests};
  std::vector<std::unique_ptr<WFClientStruct>> clients;
};

TEST_F(BoardFrames, PenFrameDecoding) {
  struct Case {
    const char* name;
    bool penDown;
    int lastX, lastY;
    bool testFlag;
    Bytes frame;
    int status;  // 0: no point
    int x, y;    // stored raw position (y before flipping)
    float pressure;
    bool penDownAfter;
    int lastXAfter, lastYAfter;
  } cases[] = {
      {"hover far from the last point", false, 0, 0, false, Pos(kSubRange, 1000, 2000, 7), kPenHover, 1000, 2000, 7, false, 1000, 2000},
      {"hover 20 and 10 away is filtered", false, 1000, 1000, false, Pos(kSubRange, 1020, 1010), 0, 0, 0, 0, false, 1000, 1000},
      {"hover 40 away in x is kept", false, 1000, 1000, false, Pos(kSubRange, 1040, 1010), kPenHover, 1040, 1010, 100, false, 1040, 1010},
      {"touch puts the pen down", false, 1000, 1000, false, Pos(kSubTouch, 1005, 1005), kPenDown, 1005, 1005, 100, true, 1005, 1005},
      {"touch without a position leaves the pen up", false, 1000, 1000, false, Pos(kSubTouch, 0, 500), 0, 0, 0, 0, false, 1000, 1000},
      {"touch while down moves", true, 1000, 1000, false, Pos(kSubTouch, 1100, 1000), kPenMove, 1100, 1000, 100, true, 1100, 1000},
      {"a small move is filtered", true, 1000, 1000, false, Pos(kSubTouch, 1010, 1010), 0, 0, 0, 0, true, 1000, 1000},
      {"a jump of 1501 stays at the last point", true, 1000, 1000, false, Pos(kSubTouch, 2501, 1000), kPenMove, 1000, 1000, 100, true, 1000, 1000},
      {"a move of exactly 1500 is kept", true, 1000, 1000, false, Pos(kSubTouch, 2500, 1000), kPenMove, 2500, 1000, 100, true, 2500, 1000},
      {"in range while down lifts the pen", true, 1000, 1000, false, Pos(kSubRange, 1001, 1001), kPenUp, 1001, 1001, 100, false, 1001, 1001},
      {"out of range while down lifts at the last point", true, 1000, 1000, false, Pos(kSubOut, 0, 0), kPenUp, 1000, 1000, 100, false, 1000, 1000},
      {"out of range while up", false, 0, 0, false, Pos(kSubOut, 3000, 3000), kPenOut, 3000, 3000, 100, false, 3000, 3000},
      {"key with sub-code 1", false, 1000, 1000, false, MakeKeyFrame(1, 3, 0, 55), kPenKeyDown, 0, 0, 55, false, 1000, 1000},
      {"key with another sub-code", false, 1000, 1000, false, MakeKeyFrame(2, 0, 4, 55), kPenKeyOther, 0, 0, 55, false, 1000, 1000},
      {"counter without a test yields nothing", false, 1000, 1000, false, MakeCounterFrame(1), 0, 0, 0, 0, false, 1000, 1000},
      {"counter in a test keeps the pen position", true, 1000, 1000, true, MakeCounterFrame(70000), kPenCounter, 0, 0, 70000, true, 1000, 1000},
      {"kind 0 is ignored", false, 0, 0, false, MakePenFrame(kKindNone, 1, 500, 500, 1), 0, 0, 0, 0, false, 0, 0},
      {"position sub-code 3 is ignored", false, 0, 0, false, Pos(3, 500, 500), 0, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto board = std::make_shared<tagQZBoardInfo>("T");
    board->m_bPenDown = c.penDown;
    board->m_nLastX = c.lastX;
    board->m_nLastY = c.lastY;
    if (c.testFlag) tests.Start(board);
    int used = 0;
    board->Receive(0, [&] { used = server.ProcessFDFEData(*board, c.frame.data(), 0, 10); });
    EXPECT_EQ(used, 10);
    EXPECT_EQ(board->m_bPenDown, c.penDownAfter);
    EXPECT_EQ(board->m_nLastX, c.lastXAfter);
    EXPECT_EQ(board->m_nLastY, c.lastYAfter);
    if (c.status == 0) {
      EXPECT_EQ(board->GetPointCount(), 0);
      continue;
    }
    ASSERT_EQ(board->GetPointCount(), 1);
    const tagQZDataPacket* pt = board->GetPoint(0);
    EXPECT_EQ(pt->m_byStatus, c.status);
    EXPECT_EQ(pt->m_nX, c.x);
    EXPECT_EQ(pt->m_nFlipY, 30480 - c.y);
    EXPECT_FLOAT_EQ(pt->m_fNormX, static_cast<float>(c.x) / 50800.0f);
    EXPECT_FLOAT_EQ(pt->m_fNormFlipY, static_cast<float>(30480 - c.y) / 30480.0f);
    EXPECT_FLOAT_EQ(pt->m_fPressure, c.pressure);
    EXPECT_EQ(board->m_nFrameValue.load(), c.status == kPenCounter ? -1 : static_cast<int>(c.pressure));
  }
}

// A board's counter frames count into the send tests' table only while the
// board is in a test; each counted frame is a counter point, and a new test
// starts the counts again.
TEST_F(BoardFrames, CounterFramesCountOnlyWhileTheBoardIsInASendTest) {
  WFClientStruct& c = NewClient(1);
  Feed(c, MakeCmdFrame(kCmdBoardId, "C1"));
  const auto board = hub.FindBoard("C1");
  ASSERT_TRUE(board);
  struct Step {
    const char* what;
    enum { kFrame, kStart, kStop } action;
    std::uint32_t counter;
    std::optional<tagSendTestCounts> counts;  // after the step
    int points;                               // stored after the step
  } steps[] = {
      {"outside a test a counter frame counts nothing", Step::kFrame, 1, std::nullopt, 0},
      {"a test starts at zero", Step::kStart, 0, tagSendTestCounts{0, 0}, 0},
      {"the first frame", Step::kFrame, 1, tagSendTestCounts{1, 1}, 1},
      {"the second frame", Step::kFrame, 2, tagSendTestCounts{2, 2}, 2},
      {"frames lost on the way: received runs ahead", Step::kFrame, 5, tagSendTestCounts{5, 3}, 3},
      {"a new test starts the counts again", Step::kStart, 0, tagSendTestCounts{0, 0}, 3},
      {"its first frame", Step::kFrame, 1, tagSendTestCounts{1, 1}, 4},
      {"the stop ends the counting", Step::kStop, 0, std::nullopt, 4},
      {"a frame after the stop counts nothing", Step::kFrame, 2, std::nullopt, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.action == Step::kFrame) Feed(c, MakeCounterFrame(s.counter));
    if (s.action == Step::kStart) tests.Start(board);
    if (s.action == Step::kStop) tests.StopAll();
    EXPECT_EQ(tests.Counts(board), s.counts);
    ASSERT_EQ(board->GetPointCount(), s.points);
    if (s.action == Step::kFrame && s.counts) {
      const tagQZDataPacket* pt = board->GetPoint(s.points - 1);
      EXPECT_EQ(pt->m_byStatus, kPenCounter);
      EXPECT_FLOAT_EQ(pt->m_fPressure, static_cast<float>(s.counter));
    }
  }
}

TEST_F(BoardFrames, KeyFramesPostEventsAndKeepTheHighBits) {
  WFClientStruct& c = NewClient(1);
  Feed(c, MakeCmdFrame(kCmdBoardId, "K1"));
  Feed(c, Cat({MakeKeyFrame(1, 3, 0, 9), MakePenFrame(kKindPos, kSubRange, 4000, 4000, 1, 0x2A, 0x9)}));
  auto board = hub.FindBoard("K1");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->GetPointCount(), 2);
  EXPECT_EQ(board->m_nHardKey.load(), 3);
  EXPECT_EQ(board->GetPoint(0)->m_byHardKey, 3);
  EXPECT_EQ(board->GetPoint(1)->m_byBitsA, 0x2A);
  EXPECT_EQ(board->GetPoint(1)->m_byBitsB, 0x9);
  EXPECT_EQ(board->GetPoint(1)->m_byHardKey, 0);
  auto events = hub.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].code, kEvBoardKey);
  EXPECT_EQ(events[1].status, kPenKeyDown);
  EXPECT_EQ(events[1].hardKey, 3);
  EXPECT_EQ(events[1].pointIndex, 0);
}

// Every split of one stream into two chunks gives the same points.
TEST_F(BoardFrames, EverySplitPointGivesTheSamePoints) {
  Bytes stream = MakeModeSizeFrame(4, 50800, 30480, 8192, 0);
  stream = Cat({stream, MakeCmdFrame(kCmdBoardId, "S1")});
  for (int i = 0; i < 6; ++i) {
    stream = Cat({stream, Pos(i == 0 ? kSubRange : kSubTouch, 1000 + 100 * i, 2000 + 50 * i)});
  }
  stream = Cat({stream, MakeKeyFrame(1, 7, 0, 3), MakeCmdFrame(kCmdLFlag, std::string("\x01", 1)),
                Pos(kSubRange, 2000, 3000), MakeCmdFrame(kCmdStrength, "-40dBm"), Pos(kSubOut, 2100, 3100)});

  auto pointsOf = [](const tagQZBoardInfo& b) {
    std::vector<std::tuple<int, int, int>> pts;
    for (int i = 0; i < b.GetPointCount(); ++i) {
      const tagQZDataPacket* p = b.GetPoint(i);
      pts.emplace_back(p->m_byStatus, p->m_nX, p->m_nFlipY);
    }
    return pts;
  };
  std::vector<std::tuple<int, int, int>> whole;
  {
    CTestBoardHub h{CServerSettings(&config)};
    CWFServer s(&h, &h, ui, CServerSettings(&config));
    WFClientStruct c(0, 1, "x");
    s.ParseIdentifyFrames(c, stream.data(), static_cast<int>(stream.size()));
    auto b = h.FindBoard("S1");
    ASSERT_TRUE(b);
    whole = pointsOf(*b);
    ASSERT_EQ(whole.size(), 9u);
    EXPECT_TRUE(b->m_bLFlag.load());
    EXPECT_EQ(b->GetStrengthText(), "-40dBm");
    EXPECT_EQ(b->m_nMode.load(), 4);
  }
  for (std::size_t split = 1; split < stream.size(); ++split) {
    SCOPED_TRACE(split);
    CTestBoardHub h{CServerSettings(&config)};
    CWFServer s(&h, &h, ui, CServerSettings(&config));
    WFClientStruct c(0, 1, "x");
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, split}, {split, stream.size()}}) {
      if (c.m_bIdentified) {
        s.ParseBoardFrames(c, stream.data() + from, static_cast<int>(to - from));
      } else {
        s.ParseIdentifyFrames(c, stream.data() + from, static_cast<int>(to - from));
      }
    }
    auto b = h.FindBoard("S1");
    ASSERT_TRUE(b);
    EXPECT_EQ(pointsOf(*b), whole);
    EXPECT_EQ(b->GetStrengthText(), "-40dBm");
  }
}

TEST_F(BoardFrames, IdentificationCases) {
  {
    SCOPED_TRACE("a mode-and-size frame behind a 0x0E frame is read at its own position");
    WFClientStruct& c = NewClient(1);
    Feed(c, Cat({MakeCmdFrame(kCmdReply, "ab"), MakeModeSizeFrame(5, 40000, 20000, 4096, 18),
                 MakeCmdFrame(kCmdBoardId, "M1")}));
    ASSERT_TRUE(c.m_bIdentified);
    auto b = hub.FindBoard("M1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->m_nMode.load(), 5);
    EXPECT_EQ(b->m_nFrameValue.load(), 17);
    EXPECT_EQ(config.GetBoardXRange(), 40000);
    EXPECT_EQ(config.GetBoardYRange(), 20000);
  }
  {
    SCOPED_TRACE("an apply byte above 1 changes nothing; a zero range is ignored");
    WFClientStruct& c = NewClient(2);
    Feed(c, MakeModeSizeFrame(4, 1, 1, 1, 5, 2));
    Feed(c, MakeModeSizeFrame(3, 0, 0, 0, 0, 0));
    EXPECT_EQ(config.GetBoardXRange(), 40000);
    EXPECT_EQ(c.m_nMode, 3);
  }
  {
    SCOPED_TRACE("a 0x05 frame before identification stays; 100 unconsumed bytes are dropped");
    WFClientStruct& c = NewClient(3);
    Feed(c, MakeCmdFrame(0x05, "abcde"));
    EXPECT_EQ(c.m_nBuffered, 12);
    Feed(c, Bytes(88, 0x11));
    EXPECT_EQ(c.m_nBuffered, 0);
    EXPECT_FALSE(c.m_bIdentified);
  }
  {
    SCOPED_TRACE("pen frames behind the identifying frame in the same chunk are decoded");
    WFClientStruct& c = NewClient(4);
    Feed(c, Cat({MakeCmdFrame(kCmdBoardId, "P1"), Pos(kSubRange, 1000, 1000), Pos(kSubRange, 2000, 2000)}));
    auto b = hub.FindBoard("P1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPointCount(), 2);
  }
  {
    SCOPED_TRACE("an empty board id does not identify the connection");
    WFClientStruct& c = NewClient(5);
    Feed(c, MakeCmdFrame(kCmdBoardId, std::string("\0abc", 4)));
    EXPECT_FALSE(c.m_bIdentified);
    EXPECT_EQ(hub.FindBoard(""), nullptr);
  }
  {
    SCOPED_TRACE("an id of 63 bytes identifies; one of 64 is refused and the connection stays unidentified");
    WFClientStruct& c = NewClient(6);
    Feed(c, MakeCmdFrame(kCmdBoardId, std::string(63, 'L') + std::string("\0tail", 5)));
    EXPECT_EQ(c.m_strBoardId, std::string(63, 'L'));
    EXPECT_TRUE(hub.FindBoard(std::string(63, 'L')));
    WFClientStruct& d = NewClient(7);
    Feed(d, MakeCmdFrame(kCmdBoardId, std::string(63, 'L') + "X"));
    EXPECT_FALSE(d.m_bIdentified);
    EXPECT_EQ(d.m_nBuffered, 0);
    Feed(d, Pos(kSubRange, 1000, 1000));
    EXPECT_EQ(hub.FindBoard(std::string(63, 'L'))->GetPointCount(), 0);
  }
  EXPECT_EQ(hub.CountEvents(kEvBoardOnline), 3u);
}

// Two boards whose ids differ only after byte 63 must never feed one record.
TEST_F(BoardFrames, LongIdsThatShareAPrefixStayApart) {
  const std::string prefix(63, 'B');
  WFClientStruct& a = NewClient(1);
  WFClientStruct& b = NewClient(2);
  Feed(a, MakeCmdFrame(kCmdBoardId, prefix + "-first"));
  Feed(b, MakeCmdFrame(kCmdBoardId, prefix + "-second"));
  Feed(a, Pos(kSubTouch, 1000, 1000));
  Feed(b, Pos(kSubTouch, 2000, 2000));
  EXPECT_FALSE(a.m_bIdentified);
  EXPECT_FALSE(b.m_bIdentified);
  EXPECT_EQ(hub.FindBoard(prefix), nullptr);
  EXPECT_TRUE(hub.GetBoards().empty());
  EXPECT_EQ(hub.CountEvents(kEvBoardOnline), 0u);
}

// The stored-point cap holds across connections of the same board.
TEST_F(BoardFrames, StoredPointsStopAtTheCapAcrossReconnects) {
  tagServerLimits limits;
  limits.nBoardPointsMax = 10;
  config.SetLimits(limits);
  // The latest configuration of the process is not the one the server was given.
  CServerConfig unrelated;
  Bytes frames;
  for (int i = 0; i < 8; ++i) {
    frames = Cat({frames, Pos(kSubRange, 1000 + (i % 2) * 500, 1000)});
  }
  WFClientStruct& first = NewClient(1);
  Feed(first, Cat({MakeCmdFrame(kCmdBoardId, "CAP"), frames}));
  auto b = hub.FindBoard("CAP");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetPointCount(), 8);
  WFClientStruct& second = NewClient(2);
  Feed(second, MakeCmdFrame(kCmdBoardId, "CAP"));
  Feed(second, frames);
  EXPECT_EQ(b->GetPointCount(), 10);
  Feed(second, Cat({frames, MakeKeyFrame(1, 3, 0, 9)}));
  EXPECT_EQ(b->GetPointCount(), 10);
  EXPECT_EQ(hub.CountEvents(kEvBoardKey), 0u) << "a refused key frame posts nothing";
}

TEST_F(BoardFrames, ANewConnectionStartsWithAnEmptyReceiveBuffer) {
  WFClientStruct& first = NewClient(1);
  Feed(first, MakeCmdFrame(kCmdBoardId, "R1"));
  // A command header promising 64 bytes that never come.
  Feed(first, Bytes{0xFE, 0xFE, kCmdStrength, 0x00, 0x40, 0, 0, 'x', 'y', 'z'});
  auto b = hub.FindBoard("R1");
  ASSERT_TRUE(b);
  EXPECT_EQ(first.m_nRecvLen, 10);
  WFClientStruct& second = NewClient(2);
  Feed(second, MakeCmdFrame(kCmdBoardId, "R1"));
  EXPECT_EQ(second.m_nRecvLen, 0);
  Feed(second, Cat({Pos(kSubRange, 1000, 1000), Pos(kSubRange, 2000, 2000)}));
  EXPECT_EQ(b->GetPointCount(), 2);
  // The superseded connection feeds nothing any more.
  Feed(first, Pos(kSubRange, 9000, 9000));
  EXPECT_EQ(b->GetPointCount(), 2);
}

TEST_F(BoardFrames, GarbageAndStuckFramesCostBoundedMemory) {
  WFClientStruct& c = NewClient(1);
  Feed(c, MakeCmdFrame(kCmdBoardId, "G1"));
  auto b = hub.FindBoard("G1");
  ASSERT_TRUE(b);
  struct Case {
    const char* name;
    Bytes chunk;
    int bufferedAfter;
  } cases[] = {
      {"1024 bytes of garbage are dropped whole", Bytes(1024, 0x42), 0},
      {"a stuck command header waits", Cat({Bytes{0xFE, 0xFE, 0x1E, 0xFF, 0xFF}, Bytes(495, 1)}), 500},
      {"and is dropped once the tail reaches 1020", Bytes(600, 1), 0},
      {"a pen frame followed by one byte waits", Cat({Pos(kSubRange, 5000, 5000), Bytes{0xFD}}), 11},
      {"then goes in once the next frame begins", Cat({Bytes{0xFE}, Pos(kSubRange, 6000, 6000)}), 0},
      {"a pen frame followed by other bytes is skipped", Cat({Pos(kSubRange, 7000, 7000), Bytes{1, 2}}), 12},
  };
  int expectedPoints = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Feed(c, k.chunk);
    EXPECT_EQ(c.m_nRecvLen, k.bufferedAfter);
    EXPECT_LE(c.m_nRecvLen, CWFServer::kBoardTailMax);
  }
  expectedPoints = 2;  // the two frames at 5000 and 6000
  EXPECT_EQ(b->GetPointCount(), expectedPoints);
}

}  // namespace

namespace {

// A pen frame followed by other bytes is taken only when it ends a chunk, so the
// points show where the receive handler cut 3000 bytes: 1024, 1024 and 952.
TEST(BoardReceive, DataReachesTheParsersIn1024ByteChunks) {
  CServerConfig config;
  CManualExecutor ui;  // the thread that makes the server is its UI thread
  CTestBoardHub hub{CServerSettings(&config)};
  CWFServer server(&hub, &hub, ui, CServerSettings(&config));
  CTcpWFServerListenerImp listener(server);
  server.AddClient(std::make_shared<WFClientStruct>(0, 7, "127.0.0.1"));
  const Bytes id = MakeCmdFrame(kCmdBoardId, "C1");
  listener.OnReceive(nullptr, 7, id.data(), static_cast<int>(id.size()));
  Bytes data(3000, 0);
  auto put = [&](std::size_t end, int x) {
    const Bytes f = Pos(kSubRange, x, 1000);
    std::copy(f.begin(), f.end(), data.begin() + static_cast<std::ptrdiff_t>(end - f.size()));
  };
  put(510, 500);    // inside a chunk, followed by zeros: skipped
  put(1024, 1000);  // ends the first chunk
  put(2048, 5000);  // ends the second
  put(3000, 9000);  // ends the data
  listener.OnReceive(nullptr, 7, data.data(), static_cast<int>(data.size()));
  auto b = hub.FindBoard("C1");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->GetPointCount(), 3);
  EXPECT_EQ(b->GetPoint(0)->m_nX, 1000);
  EXPECT_EQ(b->GetPoint(1)->m_nX, 5000);
  EXPECT_EQ(b->GetPoint(2)->m_nX, 9000);
  // Bytes for a connection without a record are dropped.
  listener.OnReceive(nullptr, 8, data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(b->GetPointCount(), 3);
}

}  // namespace
