#include "net/clientbase.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "common/msgframe.h"
#include "net/boardmainclient.h"
#include "net/boardupclient.h"
#include "net/uploadtable.h"
#include "net/qzboardinfo.h"
#include "platform/clock.h"
#include "tools/pollwait.h"
#include "tools/recordingsink.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;
const std::wstring kLoopback = L"127.0.0.1";

using Posted = qztest::tagPosted;
using RecordingSink = qztest::CRecordingSink;

int ListenLoopback(int backlog, int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A tiny upstream class server: one connection at a time, decodes what arrives
// and sends raw bytes back.
class UpstreamPeer {
 public:
  UpstreamPeer() {
    listenFd_ = ListenLoopback(4, port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~UpstreamPeer() {
    stop_ = true;
    shutdown(listenFd_, SHUT_RDWR);
    DropPeer();
    thread_.join();
    close(listenFd_);
  }
  int Port() const { return port_; }
  bool Send(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lk(mutex_);
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  bool Send(const CQZComMsg& msg) { return Send(BuildMsgFrame(msg)); }
  void DropPeer() {
    std::lock_guard lk(mutex_);
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  }
  bool WaitConnected() {
    std::unique_lock lk(mutex_);
    return cv_.wait_for(lk, kDeadline, [&] { return fd_ >= 0; });
  }
  bool WaitFrames(std::size_t n) {
    std::unique_lock lk(mutex_);
    return cv_.wait_for(lk, kDeadline, [&] { return msgs_.size() >= n; });
  }
  const CQZComMsg& Msg(std::size_t i) {
    std::lock_guard lk(mutex_);
    return *msgs_.at(i);
  }

 private:
  void Run() {
    CFrameReceiver receiver([this](std::uint8_t type, const std::uint8_t* body, std::size_t length) {
      auto msg = DecodeMsgBody(type, body, length);
      std::lock_guard lk(mutex_);
      if (msg) msgs_.push_back(std::move(msg));
      cv_.notify_all();
    });
    while (!stop_) {
      const int fd = accept(listenFd_, nullptr, nullptr);
      if (fd < 0) return;
      {
        std::lock_guard lk(mutex_);
        fd_ = fd;
        cv_.notify_all();
      }
      receiver.Reset();
      std::uint8_t buf[4096];
      ssize_t n = 0;
      while ((n = recv(fd, buf, sizeof buf, 0)) > 0) receiver.Feed(buf, static_cast<std::size_t>(n));
      std::lock_guard lk(mutex_);
      close(fd_);
      fd_ = -1;
    }
  }

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  int fd_ = -1;
  std::vector<std::unique_ptr<CQZComMsg>> msgs_;
  std::thread thread_;
};

template <typename Client>
std::unique_ptr<Client> ConnectTo(RecordingSink& sink, CUploadTable& uploads, UpstreamPeer& peer) {
  auto client = std::make_unique<Client>(sink, uploads);
  EXPECT_TRUE(client->Start(kLoopback, peer.Port()));
  EXPECT_TRUE(sink.WaitCount(kEvUpstreamConnected, 1));
  EXPECT_TRUE(peer.WaitConnected());
  return client;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UpstreamClient, MainClientRegistersAndReceivesItsReplies) {
  char dir[] = "/tmp/clientbase_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string logPath = std::string(dir) + "/main.log";
  InitLog(logPath, false, false, 10000, "%m%n");
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto client = ConnectTo<CBoardMainClient>(sink, uploads, peer);
  const CONNID conn = client->GetConnectionID();
  EXPECT_NE(conn, 0u);
  EXPECT_EQ(sink.Of(kEvUpstreamConnected)[0].connId, conn);

  client->SendInitClient();
  EXPECT_EQ(client->GetState(), CClientBase::kInitSent);
  CJWBoardsStatePacketMsg state(client->NextMsgId());
  state.m_vecBoards.push_back({});
  state.m_vecBoards[0].m_strBoardId = "B001";
  state.m_vecBoards[0].m_byState = 1;
  EXPECT_TRUE(client->SendComMsg(state));
  // Not a type the main client sends.
  CJWInitClientReplyMsg notSent(client->NextMsgId());
  EXPECT_FALSE(client->SendComMsg(notSent));

  ASSERT_TRUE(peer.WaitFrames(2));
  const auto* init = dynamic_cast<const CJWInitClientMsg*>(&peer.Msg(0));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->m_nClientKind, 1);
  EXPECT_EQ(init->m_strMsgId, client->ClientId() + "1");
  EXPECT_EQ(client->ClientId().size(), 6u);
  const auto* sent = dynamic_cast<const CJWBoardsStatePacketMsg*>(&peer.Msg(1));
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->m_vecBoards.size(), 1u);
  EXPECT_EQ(sent->m_vecBoards[0].m_strBoardId, "B001");

  // Replies the main client takes, one it does not (8), all in one write.
  CJWInitClientReplyMsg reply("r1");
  CJWBoardsDataPacketReplyMsg notMine("r2");
  CJWInitBoardsReplyMsg boards("r3");
  boards.m_vecBoards.push_back({"B001", "up-1", 5, 100, 0});
  CJWUnitMeetingReplyMsg meeting("r4");
  std::vector<std::uint8_t> bytes;
  for (const CQZComMsg* m : std::initializer_list<const CQZComMsg*>{&reply, &notMine, &boards, &meeting}) {
    const auto frame = BuildMsgFrame(*m);
    ASSERT_FALSE(frame.empty());
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  ASSERT_TRUE(peer.Send(bytes));
  ASSERT_TRUE(sink.WaitCount(kEvUpstreamMainMsg, 3));
  const auto got = sink.Of(kEvUpstreamMainMsg);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].msgType, kJWInitClientReply);
  EXPECT_EQ(got[1].msgType, kJWInitBoardsReply);
  EXPECT_EQ(got[1].msgId, "r3");
  EXPECT_EQ(got[2].msgType, kJWUnitMeetingReply);
  for (const Posted& p : got) EXPECT_EQ(p.connId, conn);
  EXPECT_TRUE(sink.Of(kEvUpstreamBoardMsg).empty());

  // The peer ends the link: one close with the held connection id.
  peer.DropPeer();
  ASSERT_TRUE(sink.WaitCount(kEvUpstreamClosed, 1));
  EXPECT_EQ(sink.Of(kEvUpstreamClosed)[0].connId, conn);
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->GetState(), CClientBase::kIdle);
  client.reset();
  ShutdownLog();

  const std::string log = Slurp(logPath);
  for (const std::string line : {"Client Start:1 ", "Client Connect:1 ", "Client Sender:1 ", "Client Receiver:1 ",
                                 "Client Close:1 "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  std::remove(logPath.c_str());
  rmdir(dir);
}

TEST(UpstreamClient, UploadClientSendsPointsAndTakesItsReplies) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto client = ConnectTo<CBoardUpClient>(sink, uploads, peer);
  client->SendInitClient();

  CJWBoardsDataPacketMsg data(client->NextMsgId());
  tagJWBoardDataPacket packet("B002");
  packet.m_nFirstSeq = 20;
  std::vector<std::uint8_t> point;
  PackPenPoint(PackedPenPoint{}, point);
  packet.AppendRecord(point.data(), point.size());
  packet.AppendRecord(point.data(), point.size());
  data.m_vecPackets.push_back(std::move(packet));
  data.m_nRawTotal = static_cast<std::int32_t>(point.size() * 2);
  EXPECT_TRUE(client->SendUpBoardsDataMsg(data));
  // The main client's types are not sent by the upload client.
  CJWBoardsStatePacketMsg state(client->NextMsgId());
  state.m_vecBoards.push_back({});
  EXPECT_FALSE(client->SendComMsg(state));

  ASSERT_TRUE(peer.WaitFrames(2));
  const auto* init = dynamic_cast<const CJWInitClientMsg*>(&peer.Msg(0));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->m_nClientKind, 2);
  const auto* up = dynamic_cast<const CJWBoardsDataPacketMsg*>(&peer.Msg(1));
  ASSERT_NE(up, nullptr);
  ASSERT_EQ(up->m_vecPackets.size(), 1u);
  EXPECT_EQ(up->m_vecPackets[0].m_strBoardId, "B002");
  EXPECT_EQ(up->m_vecPackets[0].m_nFirstSeq, 20);
  EXPECT_EQ(up->m_nRawTotal, static_cast<std::int32_t>(point.size() * 2));

  CJWBoardsDataPacketReplyMsg ack("a1");
  ack.m_vecReplies.push_back({"B002", 22});
  CJWInitBoardsReplyMsg notMine("a2");
  ASSERT_TRUE(peer.Send(notMine));
  ASSERT_TRUE(peer.Send(ack));
  ASSERT_TRUE(sink.WaitCount(kEvUpstreamBoardMsg, 1));
  const auto got = sink.Of(kEvUpstreamBoardMsg);
  EXPECT_EQ(got[0].msgType, kJWBoardsDataPacketReply);
  EXPECT_EQ(got[0].msgId, "a1");
  EXPECT_TRUE(sink.Of(kEvUpstreamMainMsg).empty());
}

TEST(UpstreamClient, HostileFramesAreDroppedAndTheLinkStays) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto client = ConnectTo<CBoardMainClient>(sink, uploads, peer);

  const std::uint8_t junk[] = {0x93, 0xFF, 0x00};  // not a body of any message
  std::vector<std::uint8_t> badChecksum = BuildMsgFrame(CJWInitClientReplyMsg("bad"));
  badChecksum[5] ^= 0x01;
  const struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"undecodable body", BuildFrame(kJWInitBoardsReply, junk, sizeof junk)},
      {"empty body", BuildFrame(kJWInitClientReply, nullptr, 0)},
      {"wrong checksum", badChecksum},
      {"body of another type", [] {
         const auto body = EncodeMsgBody(CJWUnitMeetingReplyMsg("x"));
         return BuildFrame(kJWInitBoardsReply, body.data(), body.size());
       }()},
      {"noise", std::vector<std::uint8_t>(3000, 0xFE)},
  };
  std::size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(peer.Send(c.bytes));
    // A good frame behind each bad one is still found.
    ASSERT_TRUE(peer.Send(CJWInitClientReplyMsg("ok")));
    ++expected;
    ASSERT_TRUE(sink.WaitCount(kEvUpstreamMainMsg, expected));
    EXPECT_TRUE(client->IsConnected());
  }
  for (const Posted& p : sink.Of(kEvUpstreamMainMsg)) EXPECT_EQ(p.msgId, "ok");
  EXPECT_TRUE(sink.Of(kEvUpstreamClosed).empty());
}

TEST(UpstreamClient, ConnectFailurePostsNoClose) {
  int port = 0;
  const int fd = ListenLoopback(1, port);
  ASSERT_GE(fd, 0);
  close(fd);  // nothing listens there now
  RecordingSink sink;
  CUploadTable uploads;
  CBoardMainClient client(sink, uploads);
  ASSERT_TRUE(client.Start(kLoopback, port));
  // The failed attempt ends with the client idle again; no id was ever held.
  qztest::PollUntil([&] { return !client.IsConnecting(); }, kDeadline);
  EXPECT_FALSE(client.IsConnecting());
  EXPECT_FALSE(client.IsConnected());
  client.Stop();
  EXPECT_EQ(sink.Total(), 0u);
  EXPECT_FALSE(client.Start(kLoopback, 0));
  EXPECT_FALSE(client.Start(kLoopback, 70000));
}

TEST(UpstreamClient, StopWithAPendingConnectPostsNothing) {
  // A listener that accepts nothing and whose queue is full: connects stay pending.
  int port = 0;
  const int fd = ListenLoopback(0, port);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(s);
  }
  RecordingSink sink;
  CUploadTable uploads;
  {
    CBoardUpClient client(sink, uploads);
    ASSERT_TRUE(client.Start(kLoopback, port));
    EXPECT_TRUE(client.IsConnecting());
    client.Stop();
    EXPECT_FALSE(client.IsConnecting());
    const std::size_t atStop = sink.Total();
    // Restart and stop again, then destroy: still nothing after each Stop.
    ASSERT_TRUE(client.Start(kLoopback, port));
    client.Stop();
    EXPECT_EQ(sink.Total(), atStop);
  }
  EXPECT_EQ(sink.Total(), 0u);
  for (int s : fillers) close(s);
  close(fd);
}

TEST(UpstreamClient, CheckConnectRestartsAfterTheTickLimit) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  CBoardMainClient client(sink, uploads);
  EXPECT_TRUE(client.CheckConnect(kLoopback, peer.Port()));
  ASSERT_TRUE(sink.WaitCount(kEvUpstreamConnected, 1));
  EXPECT_FALSE(client.CheckConnect(kLoopback, peer.Port()));
  EXPECT_TRUE(client.Start(kLoopback, peer.Port()));  // connected: nothing to do
  for (int i = 0; i < CClientBase::kConnectTickLimit; ++i) EXPECT_FALSE(client.TickConnect());
  EXPECT_TRUE(client.TickConnect());
}

TEST(UpstreamClient, IdsCountUpFromTheClientsOwnId) {
  RecordingSink sink;
  CUploadTable uploads;
  CBoardMainClient a(sink, uploads);
  CBoardUpClient b(sink, uploads);
  EXPECT_NE(a.ClientId(), b.ClientId());
  EXPECT_EQ(a.NextMsgId(), a.ClientId() + "1");
  EXPECT_EQ(a.NextMsgId(), a.ClientId() + "2");
  EXPECT_EQ(b.NextMsgId(), b.ClientId() + "1");
}

}  // namespace

namespace {

// Frames however split, and a frame far past one read chunk, come out whole.
TEST(UpstreamClientParse, FramesSurviveAnySplit) {
  CJWInitBoardsReplyMsg big("big");
  for (int i = 0; i < 400; ++i) big.m_vecBoards.push_back({"B" + std::to_string(i), "up", i, 1, 0});
  const std::vector<std::uint8_t> bigFrame = BuildMsgFrame(big);
  ASSERT_GT(bigFrame.size(), 4096u);
  std::vector<std::uint8_t> stream = BuildMsgFrame(CJWInitClientReplyMsg("a"));
  stream.insert(stream.end(), bigFrame.begin(), bigFrame.end());
  const auto tail = BuildMsgFrame(CJWUnitMeetingReplyMsg("c"));
  stream.insert(stream.end(), tail.begin(), tail.end());

  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, stream.size()}) {
    SCOPED_TRACE(step);
    RecordingSink sink;
    CUploadTable uploads;
    CBoardMainClient client(sink, uploads);
    for (std::size_t pos = 0; pos < stream.size(); pos += step) {
      client.ParseFrames(stream.data() + pos, std::min(step, stream.size() - pos));
    }
    const auto got = sink.Of(kEvUpstreamMainMsg);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].msgId, "a");
    EXPECT_EQ(got[1].msgId, "big");
    EXPECT_EQ(got[2].msgId, "c");
  }
}

}  // namespace

namespace {

TEST(UpstreamUploadList, AcknowledgementsMoveTheUploadPosition) {
  RecordingSink sink;
  CUploadTable uploads;
  CBoardUpClient client(sink, uploads);
  auto unknownBase = std::make_shared<tagQZBoardInfo>("B1");
  auto known = std::make_shared<tagQZBoardInfo>("B1");
  uploads.Request(known, [](CUploadCursor::State& s) { s.seqBase = 100; return true; });
  for (int i = 0; i < 25; ++i) known->AddPoint(known->NextPointSlot());
  client.AddBoard(unknownBase);
  client.AddBoard(nullptr);
  client.AddBoard(known);
  ASSERT_EQ(client.GetBoards().size(), 2u);

  const struct Case {
    const char* name;
    int ack;
    int expectedPos;
  } cases[] = {
      {"within the points", 110, 10},
      {"all points", 125, 25},
      {"before the base is ignored", 99, 25},
      {"past the stored points is ignored", 126, 25},
      {"back to the base", 100, 0},
      {"the lowest sequence is ignored", std::numeric_limits<int>::min(), 0},
      {"the highest sequence is ignored", std::numeric_limits<int>::max(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJWBoardsDataPacketReplyMsg reply("r");
    reply.m_vecReplies.push_back({"B1", c.ack});
    reply.m_vecReplies.push_back({"B9", c.ack});  // not listed
    client.ApplyBoardsDataReply(&reply);
    EXPECT_EQ(uploads.Position(known), c.expectedPos);
    EXPECT_EQ(uploads.Position(unknownBase), 0);
  }
  client.ApplyBoardsDataReply(nullptr);
}

TEST(UpstreamMainClient, BoardStatesReachThePeer) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto client = ConnectTo<CBoardMainClient>(sink, uploads, peer);
  EXPECT_FALSE(client->SendBoardsState({}));
  auto a = std::make_shared<tagQZBoardInfo>("A");
  a->m_nState = kBoardOnline;
  a->m_nConnections = 2;
  auto b = std::make_shared<tagQZBoardInfo>("B");
  b->m_nState = kBoardOffline;
  ASSERT_TRUE(client->SendBoardsState({a, b}));
  ASSERT_TRUE(peer.WaitFrames(1));
  const auto* msg = dynamic_cast<const CJWBoardsStatePacketMsg*>(&peer.Msg(0));
  ASSERT_NE(msg, nullptr);
  ASSERT_EQ(msg->m_vecBoards.size(), 2u);
  EXPECT_EQ(msg->m_vecBoards[0].m_strBoardId, "A");
  EXPECT_EQ(msg->m_vecBoards[0].m_byState, kBoardOnline);
  EXPECT_EQ(msg->m_vecBoards[0].m_byConnCount, 2);
  EXPECT_EQ(msg->m_vecBoards[1].m_byState, kBoardOffline);
}

}  // namespace

namespace {

std::shared_ptr<tagQZBoardInfo> BoardWithPoints(const std::string& id, int points) {
  auto board = std::make_shared<tagQZBoardInfo>(id);
  for (int i = 0; i < points; ++i) {
    tagQZDataPacket* slot = board->NextPointSlot();
    slot->m_nTime = i;
    slot->m_byStatus = 3;
    slot->m_byBitsB = 0x0A;
    board->AddPoint(slot);
  }
  return board;
}

TEST(UpstreamUpload, PointsGoUpInPassesOfTen) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto client = ConnectTo<CBoardUpClient>(sink, uploads, peer);
  auto board = BoardWithPoints("B7", 25);
  uploads.Request(board, [](CUploadCursor::State& s) { s.seqBase = 1000; s.timeOffset = 500; return true; });
  auto waiting = BoardWithPoints("B8", 5);  // no sequence base yet: not uploaded
  client->AddBoard(board);
  client->AddBoard(waiting);

  EXPECT_TRUE(client->PumpUpBoardsData());
  EXPECT_TRUE(client->PumpUpBoardsData());
  EXPECT_TRUE(client->PumpUpBoardsData());
  EXPECT_FALSE(client->PumpUpBoardsData());
  EXPECT_EQ(uploads.Position(board), 25);
  EXPECT_EQ(uploads.Position(waiting), 0);

  ASSERT_TRUE(peer.WaitFrames(3));
  const int firsts[] = {1000, 1010, 1020};
  const std::size_t counts[] = {10, 10, 5};
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const auto* msg = dynamic_cast<const CJWBoardsDataPacketMsg*>(&peer.Msg(static_cast<std::size_t>(pass)));
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(msg->m_vecPackets.size(), 1u);
    const tagJWBoardDataPacket& packet = msg->m_vecPackets[0];
    EXPECT_EQ(packet.m_nFirstSeq, firsts[pass]);
    ASSERT_EQ(packet.m_vecRecordLens.size(), counts[pass]);
    PackedPenPoint first;
    ASSERT_TRUE(UnpackPenPoint(packet.m_vecData.data(), static_cast<std::size_t>(packet.m_vecRecordLens[0]), first));
    EXPECT_EQ(first.m_dwTime, static_cast<std::uint32_t>(500 + pass * 10));
    EXPECT_EQ(first.m_byStatus, 3) << "frame bits stay out of the uploaded status";
  }
}

TEST(UpstreamUpload, UploadThreadSendsUntilTheLinkEnds) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto client = ConnectTo<CBoardUpClient>(sink, uploads, peer);
  auto board = BoardWithPoints("B7", 15);
  uploads.Request(board, [](CUploadCursor::State& s) { s.seqBase = 0; return true; });
  client->AddBoard(board);
  client->StartUpload(true);
  EXPECT_EQ(client->GetState(), CClientBase::kRegistered);
  ASSERT_TRUE(peer.WaitFrames(2));
  client->Stop();
  client.reset();  // joins the upload thread
  EXPECT_EQ(uploads.Position(board), 15);
}

}  // namespace

namespace {

TEST(UpstreamMainClient, InitBoardsReplySetsUploadStart) {
  RecordingSink sink;
  CUploadTable uploads;
  auto withOffset = std::make_shared<tagQZBoardInfo>("OFF");
  auto plain = std::make_shared<tagQZBoardInfo>("PLAIN");
  std::vector<std::shared_ptr<tagQZBoardInfo>> boards{withOffset, plain};
  CBoardMainClient client(sink, uploads, [&] { return boards; }, GetTickCount());

  CJWInitBoardsReplyMsg reply("r");
  // An offset far beyond now − time counts; a small one does not.
  reply.m_vecBoards.push_back({"OFF", "up-off", 40, 0, 1 << 30});
  reply.m_vecBoards.push_back({"PLAIN", "up-plain", 7, 0, 0});
  reply.m_vecBoards.push_back({"NONE", "up-none", 3, 0, 0});
  // A time at the far end of its 32 bits leaves no offset.
  auto farTime = std::make_shared<tagQZBoardInfo>("FAR");
  boards.push_back(farTime);
  reply.m_vecBoards.push_back({"FAR", "up-far", 9, 0x80000000u, 1 << 30});
  client.ApplyInitBoardsReply(&reply);
  EXPECT_EQ(uploads.Current(farTime).timeOffset, 0);
  EXPECT_EQ(uploads.Position(farTime), 9);
  EXPECT_EQ(uploads.GetUpstreamId(withOffset), "up-off");
  EXPECT_EQ(uploads.Current(withOffset).timeOffset, 1 << 30);
  EXPECT_EQ(uploads.Current(withOffset).seqBase, 40);
  EXPECT_EQ(uploads.Position(withOffset), 0);
  EXPECT_EQ(uploads.GetUpstreamId(plain), "up-plain");
  EXPECT_EQ(uploads.Current(plain).seqBase, 0);
  EXPECT_EQ(uploads.Position(plain), 7);

  client.ResetBoardsUpload();
  for (const auto& b : boards) {
    EXPECT_TRUE(uploads.GetUpstreamId(b).empty());
    EXPECT_EQ(uploads.Current(b).seqBase, -1);
    EXPECT_EQ(uploads.Position(b), 0);
  }
  client.ApplyInitBoardsReply(nullptr);
}

TEST(UpstreamMainClient, BeginInitBoardsDescribesTheHubsBoards) {
  RecordingSink sink;
  CUploadTable uploads;
  UpstreamPeer peer;
  auto board = std::make_shared<tagQZBoardInfo>("B5");
  board->m_strNumber = "05";
  board->m_nMode = 2;
  CBoardMainClient client(sink, uploads, [&] { return std::vector<std::shared_ptr<tagQZBoardInfo>>{board}; }, GetTickCount());
  ASSERT_TRUE(client.Start(kLoopback, peer.Port()));
  ASSERT_TRUE(sink.WaitCount(kEvUpstreamConnected, 1));
  client.BeginInitBoards(true);
  EXPECT_EQ(client.GetState(), CClientBase::kRegistered);
  ASSERT_TRUE(peer.WaitFrames(1));
  const auto* msg = dynamic_cast<const CJWInitBoardsMsg*>(&peer.Msg(0));
  ASSERT_NE(msg, nullptr);
  ASSERT_EQ(msg->m_vecBoards.size(), 1u);
  EXPECT_EQ(msg->m_vecBoards[0].m_strBoardId, "B5");
  EXPECT_EQ(msg->m_vecBoards[0].m_strNumber, "05");
  EXPECT_EQ(msg->m_vecBoards[0].m_byMode, 2);
}

}  // namespace
