#include "net/remoteuserclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/log.h"
#include "net/recgtext.h"
#include "net/remoterecgrequest.h"
#include "tools/recgstub.h"
#include "tools/pollwait.h"
#include "tools/recordingsink.h"

namespace {

using namespace std::chrono_literals;
const std::wstring kLoopback = L"127.0.0.1";

using Posted = qztest::tagPosted;
using RecordingSink = qztest::CRecordingSink;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RemoteClientTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/remoteclient_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    stub_ = std::make_unique<CRecgStub>(dir_);
  }
  void TearDown() override {
    client_.reset();
    stub_.reset();
    std::filesystem::remove_all(dir_);
  }
  void MakeClient(tagRemoteClientOptions options = {}) {
    client_ = std::make_unique<CRemoteUserClient>(sink_, options);
  }
  // Stub listening, client connected.
  void Connect() {
    ASSERT_TRUE(stub_->Start());
    MakeClient();
    ASSERT_TRUE(client_->Start(kLoopback, stub_->Port()));
    ASSERT_TRUE(sink_.WaitCount(kEvRemoteConnected, 1));
    ASSERT_TRUE(client_->IsConnected());
    // The client can see its connection before the stub's accept ran.
    ASSERT_TRUE(stub_->WaitForAccepted(1));
  }
  std::string Id(int n) const { return client_->ClientId() + std::to_string(n); }

  RecordingSink sink_;
  std::string dir_;
  std::unique_ptr<CRecgStub> stub_;
  std::unique_ptr<CRemoteUserClient> client_;
};

TEST_F(RemoteClientTest, InitAndRecognitionExchangeWithTheService) {
  InitLog(dir_ + "/main.log", false, false, 10000, "%m%n");
  Connect();
  const std::string sign = "5ec7e70123456789abcdef0123456789abc";
  ASSERT_TRUE(client_->SendInit(100001, 1734400000, sign));
  ASSERT_TRUE(stub_->WaitForTexts(1));
  EXPECT_EQ(stub_->Texts()[0],
            R"({"type":"init","uuid":")" + Id(1) + R"(","pid":100001,"time":1734400000,"sign":")" + sign + R"("})");

  ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, 1));
  const Posted initReply = sink_.Of(kEvRemoteText)[0];
  EXPECT_EQ(initReply.text, R"({"type":"init_reply","uuid":")" + Id(1) + R"(","errorCode":0})");
  EXPECT_EQ(initReply.msgId, Id(2));
  EXPECT_EQ(initReply.msgType, kPVServer);
  EXPECT_EQ(initReply.connId, client_->GetConnectionID());

  // A point file as the hub writes it, then the request naming it.
  const std::string points = BuildPointFileJson({"[10,12]"}, {"[30,31]"}, {"[200,180]"});
  std::string pointPath;
  ASSERT_TRUE(CreatePointFile(dir_, "20250307140509_zh_CN_.txt", points, pointPath));
  stub_->SetContent([](const tagStubRecgRequest&) { return std::string("\xE4\xBD\xA0\xE5\xA5\xBD\n!"); });
  ASSERT_TRUE(client_->SendRecg(0, "zh_CN", "", "", "TM=q1", "B001", pointPath));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, 2));

  const auto requests = stub_->RecgRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].uuid, Id(3));
  EXPECT_EQ(requests[0].pointFileText, points);

  tagRecgReply reply;
  ASSERT_TRUE(ParseRecgReply(sink_.Of(kEvRemoteText)[1].text, reply));
  EXPECT_EQ(reply.type, "recg_reply");
  EXPECT_EQ(reply.errorCode, 0);
  EXPECT_EQ(reply.task, "TM=q1");
  EXPECT_EQ(reply.id, "B001");
  std::string bytes;
  std::string reason;
  ASSERT_TRUE(ReadRecgOutputFile(reply.outputFile, bytes, reason)) << reason;
  std::string content;
  std::string errorAt;
  ASSERT_TRUE(ExtractOutputContent(bytes, content, errorAt));
  EXPECT_EQ(content, "\xC4\xE3\xBA\xC3\n!");

  client_->Stop();
  ShutdownLog();
  const std::string log = Slurp(dir_ + "/main.log");
  EXPECT_NE(log.find("UserRemoteClient Connect:"), std::string::npos);
  EXPECT_NE(log.find("\"sign\":\"***\""), std::string::npos);
  EXPECT_NE(log.find("UserRemoteClient Receiver:"), std::string::npos);
  EXPECT_EQ(log.find(sign), std::string::npos) << "the signing text reached the log";
}

TEST_F(RemoteClientTest, ReconnectsAfterTheServiceDropsAndSendsANewInit) {
  Connect();
  ASSERT_TRUE(client_->SendInit(100001, 1, "s"));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, 1));
  // A reply cut short by the drop must not swallow the next link's first reply.
  ASSERT_TRUE(stub_->SendRaw("###{\"type\":\"half"));
  ASSERT_TRUE(qztest::PollUntil([&] { return client_->GetPendingSize() > 0; }));

  stub_->DropClients();
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteClosed, 1));
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_EQ(client_->GetState(), CRemoteUserClient::kConnected);  // until the next check
  EXPECT_FALSE(client_->SendCmd("###{}%%%"));

  // A dropped link is restarted at the very next check.
  EXPECT_TRUE(client_->CheckConnect(kLoopback, stub_->Port()));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteConnected, 2));
  EXPECT_TRUE(stub_->WaitForAccepted(2));
  ASSERT_TRUE(client_->SendInit(100001, 2, "s"));
  ASSERT_TRUE(stub_->WaitForTexts(2));
  tagRecgReply second;
  ASSERT_TRUE(ParseRecgReply(stub_->Texts()[1], second));
  EXPECT_EQ(second.uuid, Id(3));  // init 1, its reply 2, this init 3

  ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, 2));
  EXPECT_EQ(sink_.Of(kEvRemoteText)[1].text, R"({"type":"init_reply","uuid":")" + Id(3) + R"(","errorCode":0})");
  EXPECT_FALSE(client_->CheckConnect(kLoopback, stub_->Port()));
  EXPECT_TRUE(client_->CheckRemoteLink(kLoopback, stub_->Port()));
}

TEST_F(RemoteClientTest, RefusedAttemptIsRetriedAtTheEleventhCheck) {
  ASSERT_TRUE(stub_->Start());
  const std::uint16_t port = stub_->Port();
  stub_->Stop();  // nothing listens there now
  MakeClient();
  EXPECT_TRUE(client_->CheckRemoteLink(kLoopback, 0));  // no port: nothing to do
  EXPECT_EQ(client_->GetState(), CRemoteUserClient::kIdle);

  ASSERT_TRUE(client_->Start(kLoopback, port));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteClosed, 1));
  EXPECT_TRUE(client_->IsConnecting());
  for (int check = 1; check <= 10; ++check) {
    EXPECT_FALSE(client_->CheckRemoteLink(kLoopback, port));
    EXPECT_EQ(client_->GetConnectTicks(), check);
  }
  EXPECT_EQ(sink_.Count(kEvRemoteClosed), 1u);
  EXPECT_FALSE(client_->CheckRemoteLink(kLoopback, port));  // the eleventh
  EXPECT_EQ(client_->GetConnectTicks(), 0);
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteClosed, 2));
  EXPECT_EQ(sink_.Count(kEvRemoteConnected), 0u);
}

TEST_F(RemoteClientTest, ReconnectLoopKeepsTryingUntilTheServiceListens) {
  ASSERT_TRUE(stub_->Start());
  const std::uint16_t port = stub_->Port();
  stub_->Stop();
  MakeClient({/*nConnectTickLimit=*/1});

  // The hub's reconnect loop with short periods: idle while linked, retry while not.
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  std::thread loop([&] {
    std::unique_lock lk(m);
    while (!stop) {
      lk.unlock();
      const bool idle = client_->CheckRemoteLink(kLoopback, port);
      lk.lock();
      cv.wait_for(lk, idle ? 20ms : 2ms, [&] { return stop; });
    }
  });
  const bool retried = sink_.WaitCount(kEvRemoteClosed, 3);
  const bool listening = retried && stub_->Start(port);
  const bool linked = listening && sink_.WaitCount(kEvRemoteConnected, 1);
  {
    std::lock_guard lk(m);
    stop = true;
  }
  cv.notify_all();
  loop.join();
  EXPECT_TRUE(retried);
  EXPECT_TRUE(listening);
  EXPECT_TRUE(linked);
  // The loop may have restarted an attempt just as it linked; the last one links.
  EXPECT_TRUE(qztest::PollUntil([&] { return client_->IsConnected(); }));
  EXPECT_TRUE(client_->CheckRemoteLink(kLoopback, port));
}

// A listener whose accept queue is full: a connect to it stays pending.
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd_, 0) == 0 &&
          ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    port_ = ntohs(addr.sin_port);
    for (int i = 0; ok_ && i < 2; ++i) {
      const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(f, reinterpret_cast<sockaddr*>(&addr), len);
      fillers_.push_back(f);
    }
  }
  ~FullListener() {
    for (const int f : fillers_) ::close(f);
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

TEST_F(RemoteClientTest, StopCancelsAPendingAttemptAndNothingIsPostedAfterIt) {
  FullListener full;
  ASSERT_TRUE(full.ok());
  MakeClient();
  ASSERT_TRUE(client_->Start(kLoopback, full.port()));
  EXPECT_TRUE(client_->IsConnecting());
  client_->Stop();
  EXPECT_EQ(client_->GetState(), CRemoteUserClient::kIdle);
  EXPECT_EQ(sink_.Total(), 0u);

  // Connected, then stopped: the close that Stop causes reaches nobody.
  ASSERT_TRUE(stub_->Start());
  ASSERT_TRUE(client_->Start(kLoopback, stub_->Port()));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteConnected, 1));
  client_->Stop();
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_TRUE(stub_->WaitForOpen(0));
  EXPECT_EQ(sink_.Count(kEvRemoteClosed), 0u);
  EXPECT_EQ(sink_.Total(), 1u);
}

TEST_F(RemoteClientTest, HostileRepliesLeaveTheClientWorking) {
  Connect();
  const std::string junk(kMaxRecgPending + kMaxRecgPending / 2, 'x');  // two of them stay under the write-queue bound
  ASSERT_TRUE(stub_->SendRaw("###" + junk));             // never closed
  ASSERT_TRUE(stub_->SendRaw("###" + junk + "%%%"));     // closed, but over the bound
  ASSERT_TRUE(stub_->SendRaw("###{not json%%%"));        // the hub drops it
  ASSERT_TRUE(client_->SendInit(100001, 1, "s"));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, 2));
  const auto texts = sink_.Of(kEvRemoteText);
  EXPECT_EQ(texts[0].text, "{not json");
  EXPECT_EQ(texts[1].text, R"({"type":"init_reply","uuid":")" + Id(1) + R"(","errorCode":0})");
  EXPECT_LE(client_->GetPendingSize(), kMaxRecgPending);
  EXPECT_TRUE(client_->IsConnected());
}

// A service that echoes the sign in two writes: each read holds only part of it,
// so only the reassembled reply can be masked; no part may reach the log.
TEST_F(RemoteClientTest, SignEchoedInTwoWritesNeverReachesTheLog) {
  InitLog(dir_ + "/main.log", false, false, 10000, "%m%n");
  Connect();
  const std::string sign = "5ec7e70123456789abcdef0123456789abc";
  ASSERT_TRUE(client_->SendInit(100001, 1, sign));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, 1));
  struct Case {
    const char* name;
    std::string reply;
    std::size_t cut;  // where the first write ends, from the reply's start
  } cases[] = {
      {"the value cut in the middle", R"({"type":"echo","sign":")" + sign + R"("})", 23 + sign.size() / 2},
      {"the member name cut", R"({"type":"echo","sign":")" + sign + R"("})", 18},
      {"the bare value cut", R"({"type":"echo","text":"x)" + sign + R"(y"})", 24 + 10},
  };
  std::size_t posted = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string framed = "###" + c.reply + "%%%";
    const std::size_t cut = 3 + c.cut;
    ASSERT_TRUE(stub_->SendRaw(framed.substr(0, cut)));
    ASSERT_TRUE(qztest::PollUntil([&] { return client_->GetPendingSize() > 0; }));
    ASSERT_TRUE(stub_->SendRaw(framed.substr(cut)));
    ASSERT_TRUE(sink_.WaitCount(kEvRemoteText, ++posted));
    EXPECT_EQ(sink_.Of(kEvRemoteText).back().text, c.reply);  // the hub still gets it whole
  }
  client_->Stop();
  ShutdownLog();
  const std::string log = Slurp(dir_ + "/main.log");
  EXPECT_NE(log.find(R"("type":"echo")"), std::string::npos) << "the echoed replies are logged, masked";
  for (const std::string& part : {sign, sign.substr(0, 12), sign.substr(12, 12), sign.substr(sign.size() - 12)}) {
    EXPECT_EQ(log.find(part), std::string::npos) << part << " reached the log";
  }
}

TEST_F(RemoteClientTest, RequestsThatCannotGoOutAreReportedAsNotSent) {
  MakeClient();
  tagQZRemoteRecgRequestProcStruct request;
  EXPECT_FALSE(client_->SendCmd("###{}%%%"));
  EXPECT_FALSE(client_->SendInit(100001, 1, "s"));
  EXPECT_FALSE(client_->SendRecg(0, "zh_CN", "", "", "TM=1", "B", "/x"));
  EXPECT_FALSE(client_->SendRecgRequest(nullptr));
  EXPECT_FALSE(client_->SendRecgRequest(&request));  // no items
  request.AddItem(std::make_unique<tagQZRemoteRecgRequestDataStruct>(
      -1, "B1", "", "", std::vector<RecgStrokeLine>{{{0.5f, 0.5f}}}, nullptr));
  EXPECT_FALSE(client_->SendRecgRequest(&request));

  ASSERT_TRUE(stub_->Start());
  ASSERT_TRUE(client_->Start(kLoopback, stub_->Port()));
  ASSERT_TRUE(sink_.WaitCount(kEvRemoteConnected, 1));
  ASSERT_TRUE(client_->SendRecgRequest(&request));
  ASSERT_TRUE(stub_->WaitForTexts(1));
  EXPECT_EQ(stub_->Texts()[0], BuildBatchRequestJson(request, request.m_strUuid));
  EXPECT_EQ(request.m_strUuid.substr(0, 6), client_->ClientId());
}

}  // namespace
