// The socket layer over real loopback sockets: simulated peers are plain POSIX
// sockets, so what the layer puts on the wire is checked independently of it.
#include "platform/hpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(30);

std::string Pattern(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// How many connections wait to be accepted on the socket listening on port, or
// -1 when this process has no such socket. The server keeps its listening socket
// to itself, so it is looked for among the process's descriptors.
int ListenQueueLength(USHORT port) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    int listening = 0;
    socklen_t len = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening == 0) continue;
    sockaddr_in a{};
    len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET ||
        ntohs(a.sin_port) != port) {
      continue;
    }
    tcp_info info{};
    len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return -1;
    return static_cast<int>(info.tcpi_unacked);  // of a listening socket: its accept queue
  }
  return -1;
}

// A port nobody listens on: bound for a moment, then released.
USHORT ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A simulated peer on a blocking POSIX socket; every wait has the deadline.
class RawPeer {
 public:
  RawPeer() = default;
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  ~RawPeer() { Close(); }

  bool Connect(USHORT port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  USHORT LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  bool SendAll(const char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t k = ::send(fd_, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  // Sends in pieces of random size, as TCP peers do.
  bool SendInPieces(const std::string& data, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> piece(1, 3000);
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t n = std::min(piece(rng), data.size() - at);
      if (!SendAll(data.data() + at, n)) return false;
      at += n;
    }
    return true;
  }
  // Reads until n bytes arrived, the stream ended or the deadline passed.
  std::string Read(std::size_t n) {
    std::string out;
    char buf[65536];
    const auto end = Clock::now() + kDeadline;
    while (out.size() < n && Wait(end)) {
      const ssize_t k = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (k <= 0) break;
      out.append(buf, static_cast<std::size_t>(k));
    }
    return out;
  }
  // True when the other side closed (end of stream or reset) before the deadline.
  bool WaitClosed() {
    char buf[65536];
    const auto end = Clock::now() + kDeadline;
    while (Wait(end)) {
      const ssize_t k = ::recv(fd_, buf, sizeof buf, 0);
      if (k <= 0) return true;
    }
    return false;
  }
  void Reset() {
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }

 private:
  bool Wait(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(left)) > 0;
  }
  int fd_ = -1;
};

// What one listener saw, checked against the layer's guarantees as it happens.
class Recorder {
 public:
  struct Close {
    int op;
    int error;
  };

  // Woken by every callback; also re-checks now and then for conditions that the
  // layer changes after a callback returned (the connection count, say).
  template <class Pred>
  bool WaitFor(Pred pred) {
    const auto end = Clock::now() + kDeadline;
    std::unique_lock lk(mu_);
    while (!pred()) {
      if (Clock::now() >= end) return false;
      cv_.wait_for(lk, std::chrono::milliseconds(20));
    }
    return true;
  }
  template <class F>
  auto With(F f) {
    std::lock_guard lk(mu_);
    return f();
  }
  // Set by the test once Stop returned: any callback after that is a fault.
  void MarkStopped() { stopped_.store(true); }
  void ClearStopped() { stopped_.store(false); }

  // Guarantee violations seen so far, as text; empty when none.
  std::string Faults() {
    std::lock_guard lk(mu_);
    return faults_;
  }

  std::map<CONNID, std::string> received;
  std::map<CONNID, int> accepts;
  std::map<CONNID, int> connects;
  std::map<CONNID, std::vector<Close>> closes;
  std::map<USHORT, CONNID> idByPeerPort;
  std::vector<CONNID> ids;  // in the order they were first seen
  std::map<CONNID, std::size_t> sentBytes;
  int shutdowns = 0;

 protected:
  // Brackets every callback: overlap on a connection and calls after Stop are faults.
  class Scope {
   public:
    Scope(Recorder& r, CONNID id) : r_(r) {
      if (r_.stopped_.load()) r_.Fault("callback after Stop returned");
      if (id != 0) {
        std::lock_guard lk(r_.mu_);
        active_ = &r_.active_[id];
      }
      if (active_ != nullptr && active_->fetch_add(1) != 0) r_.Fault("callbacks of one connection overlap");
    }
    ~Scope() {
      if (active_ != nullptr) active_->fetch_sub(1);
      r_.cv_.notify_all();
    }

   private:
    Recorder& r_;
    std::atomic<int>* active_ = nullptr;
  };

  void Fault(const std::string& what) {
    std::lock_guard lk(fmu_);
    if (faults_.find(what) == std::string::npos) faults_ += what + "; ";
  }
  void SeeId(CONNID id) {
    if (id == 0) Fault("connection id 0");
    if (received.count(id) == 0 && accepts.count(id) == 0 && connects.count(id) == 0 && closes.count(id) == 0)
      ids.push_back(id);
  }
  void RecordReceive(CONNID id, const BYTE* data, int length, bool mustBeAccepted) {
    if (mustBeAccepted && accepts.count(id) == 0) Fault("OnReceive before OnAccept");
    if (closes.count(id) != 0) Fault("OnReceive after OnClose");
    received[id].append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  }
  void RecordClose(CONNID id, EnSocketOperation op, int error) {
    if (closes.count(id) != 0) Fault("second OnClose");
    closes[id].push_back({op, error});
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<bool> stopped_{false};
  std::map<CONNID, std::atomic<int>> active_;  // looked up under mu_; nodes never move

 private:
  std::mutex fmu_;
  std::string faults_;
};

class ServerProbe : public CTcpServerListener, public Recorder {
 public:
  // Optional behaviour; called on the socket thread, outside the recorder's lock.
  std::function<EnHandleResult(ITcpServer*, CONNID)> onAccept;
  std::function<EnHandleResult(ITcpServer*, CONNID, const BYTE*, int)> onReceive;
  std::function<void(ITcpServer*)> onPrepareListen;
  USHORT portSeenInPrepare = 0;

  EnHandleResult OnPrepareListen(ITcpServer* s, SOCKET) override {
    char addr[50];
    int len = sizeof addr;
    s->GetListenAddress(addr, len, portSeenInPrepare);
    return HR_OK;
  }
  EnHandleResult OnAccept(ITcpServer* s, CONNID id, UINT_PTR) override {
    Scope scope(*this, id);
    char addr[50];
    int len = sizeof addr;
    USHORT port = 0;
    const bool known = s->GetRemoteAddress(id, addr, len, port) == TRUE;
    {
      std::lock_guard lk(mu_);
      SeeId(id);
      if (accepts[id]++ != 0) Fault("second OnAccept");
      if (!known) Fault("GetRemoteAddress failed in OnAccept");
      idByPeerPort[port] = id;
    }
    return onAccept ? onAccept(s, id) : HR_OK;
  }
  using CTcpServerListener::OnReceive;  // the length-only form stays visible
  EnHandleResult OnReceive(ITcpServer* s, CONNID id, const BYTE* data, int length) override {
    Scope scope(*this, id);
    {
      std::lock_guard lk(mu_);
      if (disconnected_.count(id) != 0) Fault("OnReceive after Disconnect from a callback");
      RecordReceive(id, data, length, true);
    }
    return onReceive ? onReceive(s, id, data, length) : HR_OK;
  }
  EnHandleResult OnSend(ITcpServer*, CONNID id, const BYTE*, int length) override {
    Scope scope(*this, id);
    std::lock_guard lk(mu_);
    sentBytes[id] += static_cast<std::size_t>(length);
    return HR_OK;
  }
  EnHandleResult OnClose(ITcpServer*, CONNID id, EnSocketOperation op, int error) override {
    Scope scope(*this, id);
    std::lock_guard lk(mu_);
    if (accepts.count(id) == 0) Fault("OnClose without OnAccept");
    RecordClose(id, op, error);
    return HR_OK;
  }
  EnHandleResult OnShutdown(ITcpServer*) override {
    Scope scope(*this, 0);
    std::lock_guard lk(mu_);
    ++shutdowns;
    return HR_OK;
  }
  // For onReceive handlers that disconnect: any later OnReceive is a fault.
  void NoteDisconnected(CONNID id) {
    std::lock_guard lk(mu_);
    disconnected_.insert(id);
  }
  CONNID IdOf(const RawPeer& peer) {
    CONNID id = 0;
    WaitFor([&] {
      auto it = idByPeerPort.find(peer.LocalPort());
      if (it != idByPeerPort.end()) id = it->second;
      return id != 0;
    });
    return id;
  }

 private:
  std::set<CONNID> disconnected_;
};

class ClientProbe : public CTcpClientListener, public Recorder {
 public:
  std::string localAddress;
  USHORT localPort = 0;

  EnHandleResult OnConnect(ITcpClient* c, CONNID id) override {
    Scope scope(*this, id);
    char addr[50];
    int len = sizeof addr;
    USHORT port = 0;
    const bool ok = c->GetLocalAddress(addr, len, port) == TRUE;
    std::lock_guard lk(mu_);
    SeeId(id);
    if (connects[id]++ != 0) Fault("second OnConnect");
    if (closes.count(id) != 0) Fault("OnConnect after OnClose");
    if (ok) {
      localAddress = addr;
      localPort = port;
    }
    return HR_OK;
  }
  using CTcpClientListener::OnReceive;  // the length-only form stays visible
  EnHandleResult OnReceive(ITcpClient*, CONNID id, const BYTE* data, int length) override {
    Scope scope(*this, id);
    std::lock_guard lk(mu_);
    if (connects.count(id) == 0) Fault("OnReceive before OnConnect");
    RecordReceive(id, data, length, false);
    return HR_OK;
  }
  EnHandleResult OnSend(ITcpClient*, CONNID id, const BYTE*, int length) override {
    Scope scope(*this, id);
    std::lock_guard lk(mu_);
    sentBytes[id] += static_cast<std::size_t>(length);
    return HR_OK;
  }
  EnHandleResult OnClose(ITcpClient*, CONNID id, EnSocketOperation op, int error) override {
    Scope scope(*this, id);
    std::lock_guard lk(mu_);
    SeeId(id);
    RecordClose(id, op, error);
    return HR_OK;
  }
};

struct ServerDeleter {
  void operator()(ITcpServer* s) const { HP_Destroy_TcpServer(s); }
};
struct ClientDeleter {
  void operator()(ITcpClient* c) const { HP_Destroy_TcpClient(c); }
};
using ServerPtr = std::unique_ptr<ITcpServer, ServerDeleter>;
using ClientPtr = std::unique_ptr<ITcpClient, ClientDeleter>;

// The receive path the server cases run on; set by their fixture.
HP_ReceivePath g_serverPath = HP_ReceivePath::kEpoll;

// A started server on an ephemeral loopback port.
struct ServerFixture {
  ServerProbe probe;
  ServerPtr server{HP_Create_TcpServer(&probe)};
  USHORT port = 0;

  void Start() {
    ASSERT_EQ(server->SetReceivePath(g_serverPath), TRUE);
    ASSERT_EQ(server->Start("127.0.0.1", 0), TRUE) << server->GetLastErrorDesc();
    ASSERT_EQ(server->GetReceivePath(), g_serverPath);
    char addr[50];
    int len = sizeof addr;
    ASSERT_EQ(server->GetListenAddress(addr, len, port), TRUE);
  }
};

// ---------------------------------------------------------------- server

// Every server case runs on both receive paths.
class HpSocketServer : public ::testing::TestWithParam<HP_ReceivePath> {
 protected:
  void SetUp() override {
    if (GetParam() == HP_ReceivePath::kUring && HP_ResolveReceivePath(HP_ReceivePath::kUring) != HP_ReceivePath::kUring) {
      GTEST_SKIP() << "io_uring cannot be set up here";
    }
    g_serverPath = GetParam();
  }
  void TearDown() override { g_serverPath = HP_ReceivePath::kEpoll; }
};

std::string PathName(const ::testing::TestParamInfo<HP_ReceivePath>& info) {
  return info.param == HP_ReceivePath::kUring ? "io_uring" : "epoll";
}

TEST_P(HpSocketServer, ListensOnEphemeralPortAndReportsAddresses) {
  ServerFixture f;
  f.Start();
  char addr[50];
  int len = sizeof addr;
  USHORT port = 0;
  ASSERT_EQ(f.server->GetListenAddress(addr, len, port), TRUE);
  EXPECT_STREQ(addr, "127.0.0.1");
  EXPECT_EQ(len, 10);
  EXPECT_NE(port, 0);
  EXPECT_EQ(f.probe.portSeenInPrepare, port) << "OnPrepareListen sees the real port";

  RawPeer peer;
  ASSERT_TRUE(peer.Connect(port));
  const CONNID id = f.probe.IdOf(peer);
  ASSERT_NE(id, 0u);
  len = sizeof addr;
  ASSERT_EQ(f.server->GetRemoteAddress(id, addr, len, port), TRUE);
  EXPECT_STREQ(addr, "127.0.0.1");
  EXPECT_EQ(port, peer.LocalPort());

  int small = 4;
  EXPECT_EQ(f.server->GetRemoteAddress(id, addr, small, port), FALSE);
  EXPECT_EQ(small, 10) << "a short buffer learns the length it needs";
  EXPECT_EQ(f.server->GetRemoteAddress(id + 100000, addr, len, port), FALSE);
  EXPECT_EQ(f.server->GetConnectionCount(), 1u);
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, StartFailuresAreReported) {
  ServerFixture running;
  running.Start();
  struct Case {
    const char* what;
    const char* address;
    bool portOfRunningServer;
    bool onRunningObject;
    int error;
  } cases[] = {
      {"a port another server listens on", "127.0.0.1", true, false, EADDRINUSE},
      {"an address that is not numeric", "no.such.host", false, false, EINVAL},
      {"a second Start of a running server", "127.0.0.1", false, true, EALREADY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerProbe probe;
    ServerPtr other(HP_Create_TcpServer(&probe));
    ITcpServer* target = c.onRunningObject ? running.server.get() : other.get();
    EXPECT_EQ(target->Start(c.address, c.portOfRunningServer ? running.port : 0), FALSE);
    EXPECT_EQ(target->GetLastError(), c.error);
    EXPECT_GT(std::strlen(target->GetLastErrorDesc()), 0u);
    EXPECT_EQ(other->Stop(), FALSE) << "Stop of a server that never started is harmless";
  }
  // The failed attempts left the running server alone.
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(running.port));
  EXPECT_NE(running.probe.IdOf(peer), 0u);
}

TEST_P(HpSocketServer, ReceivesConcurrentStreamsInOrderPerConnection) {
  ServerFixture f;
  f.Start();
  constexpr int kPeers = 4;
  constexpr std::size_t kBytes = 1 << 20;
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<std::string> data;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(peers.back()->Connect(f.port));
    data.push_back(Pattern(kBytes, static_cast<std::uint32_t>(i + 1)));
  }
  std::vector<std::thread> senders;
  for (int i = 0; i < kPeers; ++i)
    senders.emplace_back([&, i] { EXPECT_TRUE(peers[i]->SendInPieces(data[i], static_cast<std::uint32_t>(i))); });
  for (auto& t : senders) t.join();

  for (int i = 0; i < kPeers; ++i) {
    const CONNID id = f.probe.IdOf(*peers[i]);
    ASSERT_TRUE(f.probe.WaitFor([&] { return f.probe.received[id].size() >= kBytes; })) << "peer " << i;
    EXPECT_TRUE(f.probe.With([&] { return f.probe.received[id] == data[i]; })) << "peer " << i << " bytes differ";
  }
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, ExtraPointerFollowsItsConnection) {
  // Each connection's OnAccept attaches its own record; every OnReceive must see
  // exactly that record, also while other threads set and read extras.
  struct Record {
    CONNID id = 0;
    std::atomic<int> receives{0};
  };
  // Declared before the server, which may still be in a callback when the
  // test's last check passed.
  std::mutex mu;
  std::map<CONNID, std::unique_ptr<Record>> records;
  std::atomic<int> mismatches{0};
  ServerFixture f;
  f.probe.onAccept = [&](ITcpServer* s, CONNID id) {
    Record* r;
    {
      std::lock_guard lk(mu);
      auto& slot = records[id];
      slot = std::make_unique<Record>();
      slot->id = id;
      r = slot.get();
    }
    void* before = &mu;
    EXPECT_EQ(s->GetConnectionExtra(id, &before), TRUE);
    EXPECT_EQ(before, nullptr) << "a new connection carries no pointer";
    EXPECT_EQ(s->SetConnectionExtra(id, r), TRUE);
    return HR_OK;
  };
  f.probe.onReceive = [&](ITcpServer* s, CONNID id, const BYTE*, int) {
    void* extra = nullptr;
    if (s->GetConnectionExtra(id, &extra) != TRUE || extra == nullptr || static_cast<Record*>(extra)->id != id) {
      ++mismatches;
    } else {
      ++static_cast<Record*>(extra)->receives;
    }
    return HR_OK;
  };
  f.server->SetWorkerThreadCount(3);
  f.Start();
  constexpr int kPeers = 6;
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<CONNID> ids;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(peers.back()->Connect(f.port));
    ASSERT_TRUE(peers.back()->SendAll("0123456789", 10));
    const CONNID id = f.probe.IdOf(*peers.back());
    ids.push_back(id);
    // A receive follows its OnAccept: the pointer is attached from here on.
    ASSERT_TRUE(f.probe.WaitFor([&] { return !f.probe.received[id].empty(); }));
  }
  std::vector<std::thread> senders;
  for (int i = 0; i < kPeers; ++i) {
    senders.emplace_back([&, i] {
      for (int k = 1; k < 300; ++k) peers[static_cast<std::size_t>(i)]->SendAll("0123456789", 10);
    });
  }
  // Reads from another thread go through the map and see the same pointer.
  for (CONNID id : ids) {
    void* extra = nullptr;
    ASSERT_EQ(f.server->GetConnectionExtra(id, &extra), TRUE);
    std::lock_guard lk(mu);
    EXPECT_EQ(extra, records[id].get());
  }
  for (auto& t : senders) t.join();
  for (CONNID id : ids) {
    ASSERT_TRUE(f.probe.WaitFor([&] { return f.probe.received[id].size() == 3000; }));
  }
  EXPECT_EQ(mismatches.load(), 0);
  for (CONNID id : ids) {
    std::lock_guard lk(mu);
    EXPECT_GT(records[id]->receives.load(), 0);
  }
  void* extra = nullptr;
  const CONNID unknown = ids.back() + 100000;
  EXPECT_EQ(f.server->GetConnectionExtra(unknown, &extra), FALSE);
  EXPECT_EQ(f.server->GetLastError(), ENOTCONN);
  EXPECT_EQ(f.server->SetConnectionExtra(unknown, &extra), FALSE);
  EXPECT_EQ(f.server->GetConnectionExtra(ids.front(), nullptr), FALSE);
  EXPECT_EQ(f.server->GetLastError(), EINVAL);
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, WorkerThreadCountSetsTheThreadsThatRunCallbacks) {
  ServerProbe probe;
  ServerPtr server(HP_Create_TcpServer(&probe));
  const int byDefault = HP_DefaultServerIoThreads();
  EXPECT_GE(byDefault, 2);
  EXPECT_LE(byDefault, kMaxServerIoThreads);
  EXPECT_EQ(server->GetWorkerThreadCount(), byDefault);
  struct Case {
    int count;
    BOOL accepted;
  } cases[] = {{0, FALSE}, {kMaxServerIoThreads + 1, FALSE}, {-1, FALSE}, {kMaxServerIoThreads, TRUE}, {1, TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(server->SetWorkerThreadCount(c.count), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(server->GetLastError(), EINVAL);
    }
  }
  EXPECT_EQ(server->GetWorkerThreadCount(), 1) << "refused counts leave the last one";

  for (int count : {1, 4}) {
    SCOPED_TRACE(count);
    std::mutex mu;
    std::condition_variable cv;
    std::set<std::thread::id> threads;
    int receives = 0;
    ServerFixture f;
    ASSERT_EQ(f.server->SetWorkerThreadCount(count), TRUE);
    f.probe.onReceive = [&](ITcpServer*, CONNID, const BYTE*, int) {
      std::lock_guard lk(mu);
      threads.insert(std::this_thread::get_id());
      ++receives;
      cv.notify_all();
      return HR_OK;
    };
    f.Start();
    EXPECT_EQ(f.server->SetWorkerThreadCount(2), FALSE) << "not while started";
    EXPECT_EQ(f.server->GetLastError(), EBUSY);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 3 * count; ++i) {
      peers.push_back(std::make_unique<RawPeer>());
      ASSERT_TRUE(peers.back()->Connect(f.port));
      ASSERT_TRUE(peers.back()->SendAll("x", 1));
    }
    std::unique_lock lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, kDeadline, [&] { return receives == 3 * count; }));
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(count)) << "connections are spread over every thread";
    EXPECT_EQ(f.probe.Faults(), "");
  }
}

TEST_P(HpSocketServer, LetsInAWholeBurstOfWaitingConnections) {
  // The accepting loop is held in the first connection's OnAccept while a class
  // connects, so the class waits in the listen queue. Once the loop goes on, one
  // accept handler must take the whole class: the first OnAccept that loop runs
  // afterwards finds every connection there. Let in one per pass, it would find
  // only the two or three taken so far.
  constexpr int kThreads = 2;
  constexpr int kClass = 20;  // fewer than one handler takes
  std::mutex mu;
  std::condition_variable cv;
  bool held = false;
  bool released = false;
  std::thread::id acceptingThread;
  std::size_t seenByFirstAfter = 0;  // connections at the accepting loop's first OnAccept after the release
  std::set<std::thread::id> acceptThreads;
  ServerFixture f;
  ASSERT_EQ(f.server->SetWorkerThreadCount(kThreads), TRUE);
  f.probe.onAccept = [&](ITcpServer* s, CONNID) {
    std::unique_lock lk(mu);
    acceptThreads.insert(std::this_thread::get_id());
    if (!held) {
      held = true;
      acceptingThread = std::this_thread::get_id();
      cv.notify_all();
      cv.wait(lk, [&] { return released; });
    } else if (std::this_thread::get_id() == acceptingThread && seenByFirstAfter == 0) {
      seenByFirstAfter = s->GetConnectionCount();
    }
    return HR_OK;
  };
  f.Start();
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<std::string> data;
  const auto connect = [&] {
    peers.push_back(std::make_unique<RawPeer>());
    data.push_back(Pattern(64, static_cast<std::uint32_t>(peers.size())));
    return peers.back()->Connect(f.port) && peers.back()->SendAll(data.back().data(), data.back().size());
  };
  ASSERT_TRUE(connect());
  {
    std::unique_lock lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, kDeadline, [&] { return held; }));
  }
  for (int i = 0; i < kClass; ++i) ASSERT_TRUE(connect());
  ASSERT_TRUE(f.probe.WaitFor([&] { return ListenQueueLength(f.port) == kClass; }))
      << "the class waits in the listen queue while the accepting loop is held; queued: " << ListenQueueLength(f.port);
  {
    std::lock_guard lk(mu);
    released = true;
  }
  cv.notify_all();
  ASSERT_TRUE(f.probe.WaitFor([&] { return f.server->GetConnectionCount() == kClass + 1; }));
  // Accepting goes on after a burst that emptied the queue.
  ASSERT_TRUE(connect());

  for (std::size_t i = 0; i < peers.size(); ++i) {
    const CONNID id = f.probe.IdOf(*peers[i]);
    ASSERT_NE(id, 0u) << "peer " << i << " was never let in";
    ASSERT_TRUE(f.probe.WaitFor([&] { return f.probe.received[id].size() >= data[i].size(); })) << "peer " << i;
    EXPECT_TRUE(f.probe.With([&] { return f.probe.received[id] == data[i]; })) << "peer " << i << " bytes differ";
  }
  f.probe.With([&] {
    EXPECT_EQ(f.probe.accepts.size(), peers.size());
    for (const auto& [id, n] : f.probe.accepts) EXPECT_EQ(n, 1) << "connection " << id;
  });
  std::lock_guard lk(mu);
  EXPECT_EQ(seenByFirstAfter, static_cast<std::size_t>(kClass + 1)) << "the class came in one handler";
  EXPECT_EQ(acceptThreads.size(), static_cast<std::size_t>(kThreads)) << "the burst is spread over every thread";
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, SendKeepsFrameOrderFromAnyThreadAndFromCallbacks) {
  // Frames sent from the test thread and echoes sent from OnReceive reach two peers intact.
  ServerFixture f;
  f.probe.onReceive = [](ITcpServer* s, CONNID id, const BYTE* data, int length) {
    return s->Send(id, data, length) == TRUE ? HR_OK : HR_ERROR;
  };
  f.Start();
  RawPeer pushed;
  RawPeer echoed;
  ASSERT_TRUE(pushed.Connect(f.port));
  ASSERT_TRUE(echoed.Connect(f.port));
  const CONNID pushedId = f.probe.IdOf(pushed);

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> size(1, 700);
  std::string expected;
  const std::string source = Pattern(1 << 16, 99);
  for (int i = 0; i < 8000; ++i) {  // below the queue bound: the peer reads only later
    const int n = size(rng);
    const int offset = i % 1000;
    ASSERT_EQ(f.server->Send(pushedId, Bytes(source), n, offset), TRUE);
    expected.append(source, static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
  }
  const std::string echo = Pattern(1 << 20, 5);
  std::thread writer([&] { EXPECT_TRUE(echoed.SendInPieces(echo, 3)); });
  const std::string back = echoed.Read(echo.size());
  writer.join();
  EXPECT_TRUE(back == echo) << "echo of " << back.size() << " bytes differs";
  const std::string got = pushed.Read(expected.size());
  EXPECT_TRUE(got == expected) << "pushed stream of " << got.size() << " bytes differs";
  EXPECT_TRUE(f.probe.WaitFor([&] { return f.probe.sentBytes[pushedId] == expected.size(); }))
      << "OnSend reports every sent frame";
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, EveryConnectionClosesExactlyOnce) {
  enum class How {
    kPeerCloses,
    kPeerResets,
    kDisconnect,
    kDisconnectTwiceThenStop,
    kDisconnectInReceive,
    kRejectAccept,
    kReceiveError
  };
  struct Case {
    const char* what;
    How how;
    int op;
    int error;  // -1: any non-zero
  } cases[] = {
      {"the peer closes: an ordinary close", How::kPeerCloses, SO_RECEIVE, 0},
      {"the peer resets: a failed close", How::kPeerResets, SO_RECEIVE, -1},
      {"Disconnect from the test thread", How::kDisconnect, SO_CLOSE, 0},
      {"Disconnect twice and Stop at once: still one close", How::kDisconnectTwiceThenStop, SO_CLOSE, 0},
      {"Disconnect from inside OnReceive is deferred", How::kDisconnectInReceive, SO_CLOSE, 0},
      {"OnAccept answering HR_ERROR", How::kRejectAccept, SO_ACCEPT, kErrClosedByListener},
      {"OnReceive answering HR_ERROR", How::kReceiveError, SO_RECEIVE, kErrClosedByListener},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerFixture f;
    if (c.how == How::kRejectAccept) f.probe.onAccept = [](ITcpServer*, CONNID) { return HR_ERROR; };
    if (c.how == How::kReceiveError) f.probe.onReceive = [](ITcpServer*, CONNID, const BYTE*, int) { return HR_ERROR; };
    if (c.how == How::kDisconnectInReceive) {
      f.probe.onReceive = [&f](ITcpServer* s, CONNID id, const BYTE*, int) {
        f.probe.NoteDisconnected(id);
        EXPECT_EQ(s->Disconnect(id), TRUE);
        return HR_OK;
      };
    }
    f.Start();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(f.port));
    const CONNID id = f.probe.IdOf(peer);
    ASSERT_NE(id, 0u);
    switch (c.how) {
      case How::kPeerCloses: peer.Close(); break;
      case How::kPeerResets: peer.Reset(); break;
      case How::kDisconnect: EXPECT_EQ(f.server->Disconnect(id), TRUE); break;
      case How::kDisconnectTwiceThenStop:
        EXPECT_EQ(f.server->Disconnect(id), TRUE);
        f.server->Disconnect(id);
        EXPECT_EQ(f.server->Stop(), TRUE);
        break;
      case How::kRejectAccept: break;
      case How::kDisconnectInReceive:
      case How::kReceiveError:
        // Many small writes, so that more data is pending when the first chunk is handled.
        for (int i = 0; i < 200; ++i) peer.SendAll("x", 1);
        break;
    }
    ASSERT_TRUE(f.probe.WaitFor([&] { return f.probe.closes.count(id) != 0; }));
    if (peer.fd() >= 0) {
      EXPECT_TRUE(peer.WaitClosed()) << "the peer sees the close";
    }
    EXPECT_TRUE(f.probe.WaitFor([&] { return f.server->GetConnectionCount() == 0; }));
    EXPECT_EQ(f.server->Send(id, reinterpret_cast<const BYTE*>("x"), 1), FALSE);
    EXPECT_EQ(f.server->Disconnect(id), FALSE);
    f.server->Stop();
    f.probe.With([&] {
      ASSERT_EQ(f.probe.closes[id].size(), 1u);
      EXPECT_EQ(f.probe.closes[id][0].op, c.op);
      if (c.error < 0) {
        EXPECT_NE(f.probe.closes[id][0].error, 0);
      } else {
        EXPECT_EQ(f.probe.closes[id][0].error, c.error);
      }
      if (c.how == How::kRejectAccept) {
        EXPECT_EQ(f.probe.received.count(id), 0u);
      }
    });
    EXPECT_EQ(f.probe.Faults(), "");
  }
}

TEST_P(HpSocketServer, StopFromAnotherThreadWhileDataFlows) {
  ServerFixture f;
  // Each received chunk is answered, so data flows both ways until Stop.
  f.probe.onReceive = [](ITcpServer* s, CONNID id, const BYTE* data, int length) {
    s->Send(id, data, std::min(length, 512));
    return HR_OK;
  };
  f.Start();
  constexpr int kPeers = 6;
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(peers.back()->Connect(f.port));
  }
  std::vector<CONNID> ids;
  for (auto& p : peers) ids.push_back(f.probe.IdOf(*p));

  std::atomic<bool> pushing{true};
  std::thread pusher([&] {  // Send from a thread of its own, racing Stop
    const std::string frame = Pattern(1000, 1);
    while (pushing.load()) {
      for (CONNID id : ids) f.server->Send(id, Bytes(frame), static_cast<int>(frame.size()));
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> peerThreads;
  for (auto& p : peers) {
    peerThreads.emplace_back([&p] {
      const std::string chunk = Pattern(4096, 2);
      char buf[65536];
      const auto end = Clock::now() + kDeadline;
      while (Clock::now() < end) {
        pollfd pf{p->fd(), POLLIN | POLLOUT, 0};
        if (::poll(&pf, 1, 1000) <= 0) continue;
        if (pf.revents & (POLLIN | POLLHUP | POLLERR)) {
          if (::recv(p->fd(), buf, sizeof buf, MSG_DONTWAIT) == 0) return;
          if (pf.revents & (POLLHUP | POLLERR)) return;
        }
        if ((pf.revents & POLLOUT) && ::send(p->fd(), chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
            errno != EAGAIN)
          return;
      }
      ADD_FAILURE() << "peer never saw the close";
    });
  }
  ASSERT_TRUE(f.probe.WaitFor([&] {
    // A connection the pusher outran may have closed at the queue bound: that is fine here.
    for (CONNID id : ids)
      if (f.probe.received[id].size() < (64u << 10) && f.probe.closes.count(id) == 0) return false;
    return true;
  }));

  std::thread stopper([&] {
    EXPECT_EQ(f.server->Stop(), TRUE);
    f.probe.MarkStopped();
  });
  stopper.join();
  const std::size_t countAfterStop = f.server->GetConnectionCount();
  pushing = false;
  pusher.join();
  for (auto& t : peerThreads) t.join();

  EXPECT_EQ(countAfterStop, 0u);
  f.probe.With([&] {
    EXPECT_EQ(f.probe.shutdowns, 1);
    for (CONNID id : f.probe.ids) {
      ASSERT_EQ(f.probe.closes[id].size(), 1u) << "connection " << id;
    }
  });
  EXPECT_EQ(f.probe.Faults(), "");
  EXPECT_EQ(f.server->Stop(), FALSE) << "a second Stop is harmless";
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, RestartsAfterStopAndStopsWhenDestroyed) {
  ServerFixture f;
  f.Start();
  RawPeer first;
  ASSERT_TRUE(first.Connect(f.port));
  const CONNID firstId = f.probe.IdOf(first);
  ASSERT_EQ(f.server->Stop(), TRUE);
  EXPECT_TRUE(first.WaitClosed());
  char addr[50];
  int len = sizeof addr;
  USHORT port = 0;
  EXPECT_EQ(f.server->GetListenAddress(addr, len, port), FALSE) << "no listen address while stopped";

  f.Start();
  RawPeer second;
  RawPeer third;
  ASSERT_TRUE(second.Connect(f.port));
  ASSERT_TRUE(third.Connect(f.port));
  const CONNID secondId = f.probe.IdOf(second);
  const CONNID thirdId = f.probe.IdOf(third);
  ASSERT_TRUE(second.SendAll("hello", 5));
  ASSERT_TRUE(f.probe.WaitFor([&] { return f.probe.received[secondId] == "hello"; }));
  EXPECT_GT(secondId, firstId) << "ids keep counting across restarts";

  f.server.reset();  // destroying a started server stops it
  f.probe.MarkStopped();
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_TRUE(third.WaitClosed());
  f.probe.With([&] {
    EXPECT_EQ(f.probe.shutdowns, 2);
    EXPECT_EQ(f.probe.closes[secondId].size(), 1u);
    EXPECT_EQ(f.probe.closes[thirdId].size(), 1u);
  });
  EXPECT_EQ(f.probe.Faults(), "");
}

TEST_P(HpSocketServer, StopFromOwnCallbackIsRefused) {
  ServerFixture f;
  std::atomic<int> stopResult{-1};
  std::atomic<int> stopError{0};
  f.probe.onReceive = [&](ITcpServer* s, CONNID id, const BYTE*, int) {
    stopResult = s->Stop();
    stopError = s->GetLastError();
    s->Send(id, reinterpret_cast<const BYTE*>("ok"), 2);
    return HR_OK;
  };
  f.Start();
  RawPeer peer;
  ASSERT_TRUE(peer.Connect(f.port));
  ASSERT_TRUE(peer.SendAll("?", 1));
  EXPECT_EQ(peer.Read(2), "ok") << "the server still serves";
  EXPECT_EQ(stopResult.load(), FALSE);
  EXPECT_EQ(stopError.load(), EDEADLK);
  EXPECT_EQ(f.probe.Faults(), "");
}

std::mutex g_logMutex;
std::vector<std::string> g_logLines;
void CaptureLog(const char* line) {
  std::lock_guard lk(g_logMutex);
  g_logLines.emplace_back(line);
}

TEST_P(HpSocketServer, PeerThatNeverReadsIsClosedAtTheQueueBound) {
  HP_SetLogHandler(&CaptureLog);
  ServerFixture f;
  f.Start();
  RawPeer stalled;
  ASSERT_TRUE(stalled.Connect(f.port, 4096));
  const CONNID id = f.probe.IdOf(stalled);
  const std::string frame = Pattern(64 << 10, 3);
  // Kernel buffers take some megabytes first; after that the queue must hit the bound.
  bool refused = false;
  const auto end = Clock::now() + kDeadline;
  for (int i = 0; i < 4096 && !refused && Clock::now() < end; ++i)
    refused = f.server->Send(id, Bytes(frame), static_cast<int>(frame.size())) == FALSE;
  ASSERT_TRUE(refused) << "Send never refused a peer that does not read";
  EXPECT_EQ(f.server->GetLastError(), kErrWriteQueueFull);
  ASSERT_TRUE(f.probe.WaitFor([&] { return f.probe.closes.count(id) != 0; }));
  f.probe.With([&] {
    ASSERT_EQ(f.probe.closes[id].size(), 1u);
    EXPECT_EQ(f.probe.closes[id][0].op, SO_SEND);
    EXPECT_EQ(f.probe.closes[id][0].error, kErrWriteQueueFull);
  });
  EXPECT_EQ(f.server->Send(id, Bytes(frame), 10), FALSE);
  HP_SetLogHandler(nullptr);
  {
    std::lock_guard lk(g_logMutex);
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_NE(g_logLines[0].find(std::to_string(id)), std::string::npos) << g_logLines[0];
    g_logLines.clear();
  }
  EXPECT_EQ(f.probe.Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, HpSocketServer, ::testing::Values(HP_ReceivePath::kEpoll, HP_ReceivePath::kUring),
                         PathName);

// ---------------------------------------------------------------- receive path

// Which path a server takes: what it is asked for, what the environment forces
// for kAuto, and what it reports while running and after.
TEST(HpSocketReceivePath, ServersTakeThePathAskedForAndReportIt) {
  const bool uring = HP_ResolveReceivePath(HP_ReceivePath::kUring) == HP_ReceivePath::kUring;
  const HP_ReceivePath best = uring ? HP_ReceivePath::kUring : HP_ReceivePath::kEpoll;
  struct Case {
    const char* what;
    HP_ReceivePath asked;
    const char* env;  // QZ_RECEIVE_PATH, null: unset
    HP_ReceivePath runs;
  } cases[] = {
      {"epoll asked", HP_ReceivePath::kEpoll, nullptr, HP_ReceivePath::kEpoll},
      {"io_uring asked", HP_ReceivePath::kUring, nullptr, best},
      {"auto", HP_ReceivePath::kAuto, nullptr, best},
      {"auto, epoll forced", HP_ReceivePath::kAuto, "epoll", HP_ReceivePath::kEpoll},
      {"auto, io_uring forced", HP_ReceivePath::kAuto, "io_uring", best},
      {"io_uring asked, epoll forced for auto only", HP_ReceivePath::kUring, "epoll", best},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.env != nullptr) ::setenv("QZ_RECEIVE_PATH", c.env, 1);
    ServerProbe probe;
    ServerPtr server(HP_Create_TcpServer(&probe));
    EXPECT_EQ(server->GetReceivePath(), HP_ReceivePath::kEpoll) << "the default";
    ASSERT_EQ(server->SetReceivePath(c.asked), TRUE);
    EXPECT_EQ(server->GetReceivePath(), c.asked);
    ASSERT_EQ(server->Start("127.0.0.1", 0), TRUE);
    ::unsetenv("QZ_RECEIVE_PATH");
    EXPECT_EQ(server->GetReceivePath(), c.runs);
    EXPECT_EQ(server->SetReceivePath(HP_ReceivePath::kEpoll), FALSE);
    EXPECT_EQ(server->GetLastError(), EBUSY);
    // Whatever the path, a peer's bytes arrive.
    char addr[50];
    int len = sizeof addr;
    USHORT port = 0;
    ASSERT_EQ(server->GetListenAddress(addr, len, port), TRUE);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.SendAll("ping", 4));
    const CONNID id = probe.IdOf(peer);
    ASSERT_TRUE(probe.WaitFor([&] { return probe.received[id] == "ping"; }));
    ASSERT_EQ(server->Stop(), TRUE);
    EXPECT_EQ(server->GetReceivePath(), c.asked) << "stopped, it reports what was asked";
    EXPECT_EQ(probe.Faults(), "");
  }
}

// A filter that makes io_uring_setup fail with EPERM for the calling thread and
// the threads it starts, as a container's profile does.
bool ForbidIoUring() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) == 0;
}

// Where io_uring is forbidden the server says so once and receives through epoll.
TEST(HpSocketReceivePath, ForbiddenIoUringFallsBackToEpollAndSaysSo) {
  HP_SetLogHandler(&CaptureLog);
  std::string faults;
  HP_ReceivePath runs = HP_ReceivePath::kAuto;
  std::string received;
  bool filtered = false;
  // A thread of its own: the filter stays with it and the threads it starts.
  std::thread confined([&] {
    filtered = ForbidIoUring();
    if (!filtered) return;
    int why = 0;
    EXPECT_EQ(HP_ResolveReceivePath(HP_ReceivePath::kAuto, &why), HP_ReceivePath::kEpoll);
    EXPECT_EQ(why, EPERM);
    ServerProbe probe;
    ServerPtr server(HP_Create_TcpServer(&probe));
    ASSERT_EQ(server->SetReceivePath(HP_ReceivePath::kUring), TRUE);
    ASSERT_EQ(server->Start("127.0.0.1", 0), TRUE);
    runs = server->GetReceivePath();
    char addr[50];
    int len = sizeof addr;
    USHORT port = 0;
    ASSERT_EQ(server->GetListenAddress(addr, len, port), TRUE);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.SendAll("still heard", 11));
    const CONNID id = probe.IdOf(peer);
    probe.WaitFor([&] { return probe.received[id].size() >= 11; });
    received = probe.With([&] { return probe.received[id]; });
    server->Stop();
    faults = probe.Faults();
  });
  confined.join();
  HP_SetLogHandler(nullptr);
  if (!filtered) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(runs, HP_ReceivePath::kEpoll);
  EXPECT_EQ(received, "still heard");
  EXPECT_EQ(faults, "");
  std::lock_guard lk(g_logMutex);
  ASSERT_EQ(g_logLines.size(), 1u) << "said once";
  EXPECT_EQ(g_logLines[0], "HPSocket io_uring unavailable, receiving through epoll: 1 Operation not permitted");
  g_logLines.clear();
}

// ---------------------------------------------------------------- client

struct EchoServer {
  ServerFixture f;
  EchoServer() {
    f.probe.onReceive = [](ITcpServer* s, CONNID id, const BYTE* data, int length) {
      s->Send(id, data, length);
      return HR_OK;
    };
    f.Start();
  }
};

TEST(HpSocketClient, ConnectsExchangesInOrderAndStops) {
  EchoServer echo;
  ClientProbe probe;
  ClientPtr client(HP_Create_TcpClient(&probe));
  EXPECT_EQ(client->GetConnectionID(), 0u);
  ASSERT_EQ(client->Start("127.0.0.1", echo.f.port), TRUE) << client->GetLastErrorDesc();
  const CONNID id = client->GetConnectionID();
  ASSERT_TRUE(probe.WaitFor([&] { return probe.connects.count(id) != 0; }));

  ASSERT_TRUE(echo.f.probe.WaitFor([&] { return !echo.f.probe.ids.empty(); }));
  const CONNID serverId = echo.f.probe.With([&] { return echo.f.probe.ids[0]; });
  char addr[50];
  int len = sizeof addr;
  USHORT port = 0;
  ASSERT_EQ(echo.f.server->GetRemoteAddress(serverId, addr, len, port), TRUE);
  probe.With([&] {
    EXPECT_EQ(probe.localAddress, "127.0.0.1");
    EXPECT_EQ(probe.localPort, port) << "GetLocalAddress in OnConnect names the client's end";
  });

  const std::string data = Pattern(1 << 20, 11);
  std::mt19937 rng(1);
  std::uniform_int_distribution<std::size_t> size(1, 2000);
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min(size(rng), data.size() - at);
    ASSERT_EQ(client->Send(Bytes(data), static_cast<int>(n), static_cast<int>(at)), TRUE);
    at += n;
  }
  ASSERT_TRUE(probe.WaitFor([&] { return probe.received[id].size() >= data.size(); }));
  EXPECT_TRUE(probe.With([&] { return probe.received[id] == data; }));
  EXPECT_EQ(client->Start("127.0.0.1", echo.f.port), FALSE) << "one connection at a time";
  EXPECT_EQ(client->GetLastError(), EALREADY);

  ASSERT_EQ(client->Stop(), TRUE);
  probe.MarkStopped();
  probe.With([&] {
    ASSERT_EQ(probe.closes[id].size(), 1u);
    EXPECT_EQ(probe.closes[id][0].op, SO_CLOSE);
    EXPECT_EQ(probe.closes[id][0].error, 0);
  });
  EXPECT_EQ(client->Send(Bytes(data), 1), FALSE);
  EXPECT_EQ(client->Stop(), FALSE) << "a second Stop is harmless";
  EXPECT_TRUE(echo.f.probe.WaitFor([&] { return echo.f.probe.closes.count(serverId) != 0; }));
  EXPECT_EQ(probe.Faults(), "");
}

TEST(HpSocketClient, FailedConnectArrivesAsOnClose) {
  ClientProbe probe;
  ClientPtr client(HP_Create_TcpClient(&probe));
  const BYTE byte = 1;
  ASSERT_EQ(client->Start("127.0.0.1", ClosedPort()), TRUE) << "the attempt began";
  const CONNID id = client->GetConnectionID();
  EXPECT_NE(id, 0u);
  ASSERT_TRUE(probe.WaitFor([&] { return probe.closes.count(id) != 0; }));
  probe.With([&] {
    EXPECT_EQ(probe.connects.count(id), 0u);
    ASSERT_EQ(probe.closes[id].size(), 1u);
    EXPECT_EQ(probe.closes[id][0].op, SO_CONNECT);
    EXPECT_EQ(probe.closes[id][0].error, ECONNREFUSED);
  });
  EXPECT_EQ(client->Send(&byte, 1), FALSE);

  EXPECT_EQ(client->Start("not-an-address", 80), FALSE);
  EXPECT_EQ(client->GetLastError(), EINVAL);
  EXPECT_GT(std::strlen(client->GetLastErrorDesc()), 0u);
  EXPECT_EQ(probe.Faults(), "");
}

TEST(HpSocketClient, StopRightAfterStartLeavesNoCallbackBehind) {
  EchoServer echo;
  const USHORT refused = ClosedPort();
  ClientProbe probe;
  ClientPtr client(HP_Create_TcpClient(&probe));
  std::vector<CONNID> started;
  for (int i = 0; i < 40; ++i) {
    probe.ClearStopped();
    ASSERT_EQ(client->Start("127.0.0.1", i % 2 == 0 ? echo.f.port : refused), TRUE);
    const CONNID id = client->GetConnectionID();
    started.push_back(id);
    if (i % 4 == 0) {
      const BYTE b = 'x';
      client->Send(&b, 1);  // may or may not be connected yet; must not matter
    }
    ASSERT_EQ(client->Stop(), TRUE);
    probe.MarkStopped();
    // Every attempt that began ends with one OnClose, before Stop returns.
    probe.With([&] { EXPECT_EQ(probe.closes[id].size(), 1u) << "attempt " << i; });
  }
  EXPECT_EQ(std::set<CONNID>(started.begin(), started.end()).size(), started.size());
  EXPECT_TRUE(echo.f.probe.WaitFor([&] { return echo.f.server->GetConnectionCount() == 0; }));
  EXPECT_EQ(probe.Faults(), "");
  EXPECT_EQ(echo.f.probe.Faults(), "");
}

TEST(HpSocketClient, StartsAgainWithTheSameObject) {
  enum class End { kStop, kServerDisconnects, kRefused };
  struct Case {
    const char* what;
    End end;
  } cases[] = {
      {"after Stop", End::kStop},
      {"after the server dropped the link, without Stop", End::kServerDisconnects},
      {"after a refused attempt", End::kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EchoServer echo;
    ClientProbe probe;
    ClientPtr client(HP_Create_TcpClient(&probe));
    ASSERT_EQ(client->Start("127.0.0.1", c.end == End::kRefused ? ClosedPort() : echo.f.port), TRUE);
    const CONNID first = client->GetConnectionID();
    switch (c.end) {
      case End::kStop:
        ASSERT_TRUE(probe.WaitFor([&] { return probe.connects.count(first) != 0; }));
        ASSERT_EQ(client->Stop(), TRUE);
        break;
      case End::kServerDisconnects: {
        ASSERT_TRUE(probe.WaitFor([&] { return probe.connects.count(first) != 0; }));
        ASSERT_TRUE(echo.f.probe.WaitFor([&] { return !echo.f.probe.ids.empty(); }));
        const CONNID serverId = echo.f.probe.With([&] { return echo.f.probe.ids.at(0); });
        ASSERT_EQ(echo.f.server->Disconnect(serverId), TRUE);
        break;
      }
      case End::kRefused: break;
    }
    ASSERT_TRUE(probe.WaitFor([&] { return probe.closes.count(first) != 0; }));

    ASSERT_EQ(client->Start("127.0.0.1", echo.f.port), TRUE) << client->GetLastErrorDesc();
    const CONNID second = client->GetConnectionID();
    EXPECT_NE(second, first);
    ASSERT_TRUE(probe.WaitFor([&] { return probe.connects.count(second) != 0; }));
    ASSERT_EQ(client->Send(reinterpret_cast<const BYTE*>("again"), 5), TRUE);
    EXPECT_TRUE(probe.WaitFor([&] { return probe.received[second] == "again"; }));
    ASSERT_EQ(client->Stop(), TRUE);
    probe.MarkStopped();
    probe.With([&] {
      EXPECT_EQ(probe.closes[first].size(), 1u);
      EXPECT_EQ(probe.closes[second].size(), 1u);
    });
    EXPECT_EQ(probe.Faults(), "");
  }
}

// ---------------------------------------------------------------- ids

TEST(HpSocketIds, UniqueAndNonZeroAcrossServersAndClients) {
  EchoServer a;
  EchoServer b;
  constexpr int kClients = 12;
  std::vector<std::unique_ptr<ClientProbe>> probes;
  std::vector<ClientPtr> clients;
  for (int i = 0; i < kClients; ++i) {
    probes.push_back(std::make_unique<ClientProbe>());
    clients.emplace_back(HP_Create_TcpClient(probes.back().get()));
    ASSERT_EQ(clients.back()->Start("127.0.0.1", (i % 2 ? a : b).f.port), TRUE);
  }
  std::set<CONNID> seen;
  for (int i = 0; i < kClients; ++i) {
    const CONNID id = clients[i]->GetConnectionID();
    ASSERT_TRUE(probes[i]->WaitFor([&] { return probes[i]->connects.count(id) != 0; }));
    seen.insert(id);
  }
  ASSERT_TRUE(a.f.probe.WaitFor([&] { return a.f.probe.ids.size() == kClients / 2; }));
  ASSERT_TRUE(b.f.probe.WaitFor([&] { return b.f.probe.ids.size() == kClients / 2; }));
  for (auto* s : {&a, &b})
    s->f.probe.With([&] { seen.insert(s->f.probe.ids.begin(), s->f.probe.ids.end()); });
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kClients)) << "no id appears twice";
  EXPECT_EQ(seen.count(0), 0u);
}

}  // namespace
