// The socket layer's server and client objects. Each object owns io_contexts,
// one thread each, that live from Start to Stop: Stop closes everything, lets the
// io_contexts run out of work and joins their threads, so no handler of the
// object can run once Stop returns.
#include "platform/hpsocket.h"

#include <sched.h>

#include <cstdlib>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "platform/tcpconnection.h"
#include "platform/uringreceiver.h"

namespace hpsock {
namespace {

using asio::ip::tcp;
using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

const char* ErrorText(int code) {
  const char* text = strerrordesc_np(code);
  return text != nullptr ? text : "Unknown error";
}

// Numeric addresses only: a name lookup would block Start. Empty means any.
bool ParseAddress(const char* text, asio::ip::address& out) {
  if (text == nullptr || *text == '\0') {
    out = asio::ip::address_v4::any();
    return true;
  }
  asio::error_code ec;
  out = asio::ip::make_address(text, ec);
  return !ec;
}

// Per-object error slot read by GetLastError/GetLastErrorDesc; the text is static.
class LastError {
 public:
  BOOL Fail(int code) {
    code_.store(code, std::memory_order_relaxed);
    return FALSE;
  }
  int code() const { return code_.load(std::memory_order_relaxed); }
  const char* text() const { return ErrorText(code()); }

 private:
  std::atomic<int> code_{0};
};

// An object's loops: io_contexts run by one thread each. Loops are made when a
// Start first needs them and kept for the object's life, since the sockets and
// timers bound to them must not outlive them.
class IoPool {
 public:
  IoPool() { loops_.push_back(MakeLoop()); }
  IoPool(const IoPool&) = delete;
  IoPool& operator=(const IoPool&) = delete;
  ~IoPool() { Drain(); }

  // Loop i, made when first asked for (by Start's caller; the accept strand
  // only asks for running ones).
  asio::io_context& Loop(std::size_t i) {
    while (loops_.size() <= i) loops_.push_back(MakeLoop());
    return *loops_[i];
  }
  // Runs count loops, each thread marked as the owner's. Start's caller only.
  void Start(int count, const void* owner) {
    while (static_cast<int>(loops_.size()) < count) loops_.push_back(MakeLoop());
    running_ = count;
    for (int i = 0; i < count; ++i) {
      asio::io_context& loop = *loops_[static_cast<std::size_t>(i)];
      loop.restart();
      guards_.emplace_back(asio::make_work_guard(loop));
      threads_.emplace_back([&loop, owner] {
        CallbackScope scope(owner);
        loop.run();
      });
    }
  }
  // Lets the loops finish what is queued and joins. Not from one of these threads.
  void Drain() {
    guards_.clear();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  // The loop that exists from construction (acceptor, client connections).
  asio::io_context& First() { return *loops_.front(); }
  // Indices of the loops in turn, for spreading connections: Peek names the
  // next one, Next takes it. Accept strand only.
  std::size_t Peek() const { return next_ % static_cast<std::size_t>(running_ > 0 ? running_ : 1); }
  std::size_t Next() { return next_++ % static_cast<std::size_t>(running_ > 0 ? running_ : 1); }

 private:
  // A concurrency hint of 1: exactly one thread runs each loop.
  static std::unique_ptr<asio::io_context> MakeLoop() { return std::make_unique<asio::io_context>(1); }

  std::vector<std::unique_ptr<asio::io_context>> loops_;
  std::vector<WorkGuard> guards_;
  std::vector<std::thread> threads_;
  int running_ = 0;
  std::size_t next_ = 0;
};

class TcpServer final : public ITcpServer, private ConnectionOwner {
 public:
  explicit TcpServer(ITcpServerListener* listener)
      : listener_(listener),
        acceptStrand_(asio::make_strand(pool_.First())),
        acceptor_(pool_.First()),
        retryTimer_(pool_.First()) {}
  ~TcpServer() override { Stop(); }
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  BOOL Start(const char* address, USHORT port) override {
    std::lock_guard lk(lifeMutex_);
    if (stopping_) return error_.Fail(EBUSY);
    if (running_) return error_.Fail(EALREADY);
    asio::ip::address addr;
    if (!ParseAddress(address, addr)) return error_.Fail(EINVAL);
    const tcp::endpoint ep(addr, port);
    asio::error_code ec;
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    tcp::endpoint bound;
    if (!ec) bound = acceptor_.local_endpoint(ec);
    if (ec) return FailStart(ToErrorCode(ec));
    {
      std::lock_guard alk(addressMutex_);
      listenEndpoint_ = bound;
    }
    EnHandleResult prepared;
    {
      CallbackScope scope(this);
      prepared = listener_->OnPrepareListen(this, acceptor_.native_handle());
    }
    if (prepared == HR_ERROR) return FailStart(ECANCELED);
    acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    // The accepts after the first of a burst must find an empty queue, not wait on it.
    if (!ec) acceptor_.non_blocking(true, ec);
    if (ec) return FailStart(ToErrorCode(ec));
    SetUpReceivers();
    {
      std::lock_guard mlk(mapMutex_);
      accepting_ = true;
    }
    asio::post(acceptStrand_, [this] { DoAccept(); });
    pool_.Start(ioThreads_, this);
    running_ = true;
    return TRUE;
  }

  BOOL Stop() override {
    if (CallbackScope::InsideOf(this)) return error_.Fail(EDEADLK);
    std::unique_lock lk(lifeMutex_);
    lifeCv_.wait(lk, [this] { return !stopping_; });
    if (!running_) return error_.Fail(ENOTCONN);
    stopping_ = true;
    lk.unlock();

    std::vector<std::shared_ptr<TcpConnection>> open;
    {
      std::lock_guard mlk(mapMutex_);
      accepting_ = false;  // an accept that completes from now on is dropped unreported
      for (auto& [id, conn] : connections_) open.push_back(conn);
    }
    asio::post(acceptStrand_, [this] {
      asio::error_code ignored;
      retryTimer_.cancel();
      acceptor_.close(ignored);
    });
    for (auto& conn : open) conn->RequestClose(SO_CLOSE, 0);
    open.clear();
    pool_.Drain();
    // The loops ran out of work, so every ring's receives have ended.
    receivers_.clear();
    activePath_.store(HP_ReceivePath::kEpoll, std::memory_order_relaxed);
    {
      // Every connection got its OnClose on the way out; nothing can be left.
      std::lock_guard mlk(mapMutex_);
      connections_.clear();
    }
    {
      CallbackScope scope(this);
      listener_->OnShutdown(this);
    }
    {
      std::lock_guard alk(addressMutex_);
      listenEndpoint_.reset();
    }
    lk.lock();
    running_ = false;
    stopping_ = false;
    lifeCv_.notify_all();
    return TRUE;
  }

  BOOL Send(CONNID connID, const BYTE* data, int length, int offset) override {
    if (data == nullptr || length <= 0 || offset < 0) return error_.Fail(EINVAL);
    auto conn = Find(connID);
    if (!conn) return error_.Fail(ENOTCONN);
    switch (conn->Send(data + offset, static_cast<std::size_t>(length))) {
      case TcpConnection::SendResult::kQueued: return TRUE;
      case TcpConnection::SendResult::kQueueFull: return error_.Fail(kErrWriteQueueFull);
      case TcpConnection::SendResult::kNotConnected: break;
    }
    return error_.Fail(ENOTCONN);
  }

  BOOL Disconnect(CONNID connID, BOOL /*force*/) override {
    auto conn = Find(connID);
    if (!conn) return error_.Fail(ENOTCONN);
    conn->RequestClose(SO_CLOSE, 0);
    return TRUE;
  }

  BOOL GetRemoteAddress(CONNID connID, char* address, int& length, USHORT& port) override {
    auto conn = Find(connID);
    if (!conn) return error_.Fail(ENOTCONN);
    return FillAddress(conn->remote(), address, length, port) ? TRUE : error_.Fail(ENOBUFS);
  }

  BOOL GetListenAddress(char* address, int& length, USHORT& port) override {
    std::lock_guard alk(addressMutex_);
    if (!listenEndpoint_) return error_.Fail(ENOTCONN);
    return FillAddress(*listenEndpoint_, address, length, port) ? TRUE : error_.Fail(ENOBUFS);
  }

  int GetLastError() override { return error_.code(); }
  const char* GetLastErrorDesc() override { return error_.text(); }

  std::size_t GetConnectionCount() override {
    std::lock_guard mlk(mapMutex_);
    return connections_.size();
  }

  std::size_t GetQueuedBytes(CONNID connID) override {
    auto conn = Find(connID);
    return conn ? conn->QueuedBytes() : 0;
  }

  BOOL SetConnectionExtra(CONNID connID, void* extra) override {
    auto conn = Find(connID);
    if (!conn) return error_.Fail(ENOTCONN);
    conn->set_extra(extra);
    return TRUE;
  }

  BOOL GetConnectionExtra(CONNID connID, void** extra) override {
    if (extra == nullptr) return error_.Fail(EINVAL);
    // Inside the connection's own callback (the receive path): no map, no lock.
    const TcpConnection* current = TcpConnection::Current();
    if (current != nullptr && current->id() == connID && &current->owner() == &AsOwner()) {
      *extra = current->extra();
      return TRUE;
    }
    auto conn = Find(connID);
    if (!conn) return error_.Fail(ENOTCONN);
    *extra = conn->extra();
    return TRUE;
  }

  BOOL SetWorkerThreadCount(int count) override {
    if (count < 1 || count > kMaxServerIoThreads) return error_.Fail(EINVAL);
    std::lock_guard lk(lifeMutex_);
    if (running_ || stopping_) return error_.Fail(EBUSY);
    ioThreads_ = count;
    return TRUE;
  }

  int GetWorkerThreadCount() override {
    std::lock_guard lk(lifeMutex_);
    return ioThreads_;
  }

  BOOL SetReceivePath(HP_ReceivePath path) override {
    std::lock_guard lk(lifeMutex_);
    if (running_ || stopping_) return error_.Fail(EBUSY);
    receivePath_ = path;
    return TRUE;
  }

  HP_ReceivePath GetReceivePath() override {
    std::lock_guard lk(lifeMutex_);
    return running_ ? activePath_.load(std::memory_order_relaxed) : receivePath_;
  }

 private:
  // One ring per loop when the completion path is wanted and can be had;
  // otherwise the reactor path, said once in the log. Start's caller, before the
  // loops run.
  void SetUpReceivers() {
    receivers_.clear();
    int why = 0;
    HP_ReceivePath path = HP_ResolveReceivePath(receivePath_, &why);
    if (path == HP_ReceivePath::kUring) {
      for (int i = 0; i < ioThreads_; ++i) {
        auto receiver = UringReceiver::Create(pool_.Loop(static_cast<std::size_t>(i)), why);
        if (!receiver) {
          receivers_.clear();
          path = HP_ReceivePath::kEpoll;
          break;
        }
        receivers_.push_back(std::move(receiver));
      }
    }
    if (path == HP_ReceivePath::kEpoll && why != 0) {
      Log(std::string("HPSocket io_uring unavailable, receiving through epoll: ") + std::to_string(why) + " " +
          ErrorText(why));
    }
    activePath_.store(path, std::memory_order_relaxed);
  }

  ConnectionOwner& AsOwner() { return *this; }
  const ConnectionOwner& AsOwner() const { return *this; }

  BOOL FailStart(int code) {
    asio::error_code ignored;
    acceptor_.close(ignored);
    std::lock_guard alk(addressMutex_);
    listenEndpoint_.reset();
    return error_.Fail(code != 0 ? code : EIO);
  }

  std::shared_ptr<TcpConnection> Find(CONNID id) {
    std::lock_guard mlk(mapMutex_);
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second;
  }

  // Accepts one accept handler takes on past its own.
  static constexpr int kAcceptBurst = 32;

  // Accept strand only.
  void DoAccept() {
    if (!acceptor_.is_open()) return;
    const std::size_t index = pool_.Next();
    asio::io_context& loop = pool_.Loop(index);
    acceptor_.async_accept(loop, asio::bind_executor(acceptStrand_, [this, &loop, index](const asio::error_code& ec,
                                                                                          tcp::socket s) {
                             OnAccepted(ec, std::move(s), loop, index);
                           }));
  }

  // socket belongs to loop, the index-th.
  void OnAccepted(const asio::error_code& ec, tcp::socket socket, asio::io_context& loop, std::size_t index) {
    if (!acceptor_.is_open()) return;
    if (ec) {
      if (ec == asio::error::operation_aborted) return;
      // Out of descriptors and the like: retry shortly instead of spinning.
      Log("HPSocket Accept Failed: " + std::to_string(ToErrorCode(ec)) + " " + ec.message());
      retryTimer_.expires_after(std::chrono::milliseconds(100));
      retryTimer_.async_wait(asio::bind_executor(acceptStrand_, [this](const asio::error_code& tec) {
        if (!tec) DoAccept();
      }));
      return;
    }
    Adopt(std::move(socket), loop, index);
    // The rest of a burst now, up to a bound that keeps this loop's own
    // connections served: each accept handler waits for a pass of the loop, and
    // a loop that waits in its ring passes only every few milliseconds while
    // quiet, so a class that connects together would come in one board a pass.
    for (int n = 0; n < kAcceptBurst; ++n) {
      const std::size_t next = pool_.Peek();
      tcp::socket more(pool_.Loop(next));
      asio::error_code aec;
      acceptor_.accept(more, aec);
      if (aec) break;  // none waiting; any other error comes again to the accept below
      pool_.Next();
      Adopt(std::move(more), pool_.Loop(next), next);
    }
    DoAccept();
  }

  // socket belongs to loop, the index-th. Accept strand only.
  void Adopt(tcp::socket socket, asio::io_context& loop, std::size_t index) {
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    asio::error_code rec;
    const tcp::endpoint remote = socket.remote_endpoint(rec);
    if (rec) return;
    auto conn = std::make_shared<TcpConnection>(loop, std::move(socket), NextConnectionId(), AsOwner(), true);
    conn->set_remote(remote);
    if (index < receivers_.size()) conn->set_receiver(receivers_[index].get());
    std::lock_guard mlk(mapMutex_);
    if (accepting_) {
      connections_.emplace(conn->id(), conn);
      // Posted under the map lock so that Stop's close is queued behind OnAccept.
      asio::post(conn->executor(), [this, conn] { AcceptOnLoop(*conn); });
    }
  }

  void AcceptOnLoop(TcpConnection& conn) {
    if (conn.closed()) return;
    const auto handle = static_cast<UINT_PTR>(conn.socket().native_handle());
    EnHandleResult accepted;
    {
      TcpConnection::CurrentScope current(&conn);
      accepted = listener_->OnAccept(this, conn.id(), handle);
    }
    if (accepted == HR_ERROR) {
      conn.Close(SO_ACCEPT, kErrClosedByListener);
      return;
    }
    conn.StartReading();
  }

  EnHandleResult HandleConnect(TcpConnection&) override { return HR_OK; }
  EnHandleResult HandleReceive(TcpConnection& conn, const BYTE* data, int length) override {
    return listener_->OnReceive(this, conn.id(), data, length);
  }
  void HandleSend(TcpConnection& conn, const BYTE* data, int length) override {
    listener_->OnSend(this, conn.id(), data, length);
  }
  void HandleClose(TcpConnection& conn, EnSocketOperation op, int errorCode) override {
    listener_->OnClose(this, conn.id(), op, errorCode);
    std::lock_guard mlk(mapMutex_);
    connections_.erase(conn.id());
  }

  ITcpServerListener* const listener_;
  LastError error_;
  IoPool pool_;  // declared before everything bound to its loops, destroyed after
  asio::strand<asio::io_context::executor_type> acceptStrand_;
  tcp::acceptor acceptor_;       // accept strand only while running; Start's thread otherwise
  asio::steady_timer retryTimer_;  // accept strand only

  std::mutex lifeMutex_;  // Start/Stop against each other
  std::condition_variable lifeCv_;
  bool running_ = false;
  bool stopping_ = false;
  int ioThreads_ = HP_DefaultServerIoThreads();
  HP_ReceivePath receivePath_ = HP_ReceivePath::kEpoll;
  std::atomic<HP_ReceivePath> activePath_{HP_ReceivePath::kEpoll};
  // One per running loop on the completion path, else empty. Written by Start
  // and Stop while no loop runs; read on the accept strand.
  std::vector<std::unique_ptr<UringReceiver>> receivers_;

  std::mutex mapMutex_;
  std::map<CONNID, std::shared_ptr<TcpConnection>> connections_;
  bool accepting_ = false;

  std::mutex addressMutex_;
  std::optional<tcp::endpoint> listenEndpoint_;
};

class TcpClient final : public ITcpClient, private ConnectionOwner {
 public:
  explicit TcpClient(ITcpClientListener* listener) : listener_(listener) {}
  ~TcpClient() override { Stop(); }
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // The connect is always asynchronous; async is accepted for the call's shape.
  BOOL Start(const char* address, USHORT port, BOOL /*async*/, const char* bindAddress) override {
    std::lock_guard lk(lifeMutex_);
    if (stopping_) return error_.Fail(EBUSY);
    {
      std::lock_guard clk(connMutex_);
      if (conn_ && !conn_->closed()) return error_.Fail(EALREADY);
    }
    asio::ip::address addr;
    if (address == nullptr || *address == '\0' || !ParseAddress(address, addr)) return error_.Fail(EINVAL);
    const tcp::endpoint remote(addr, port);
    asio::error_code ec;
    tcp::socket socket(pool_.First());
    socket.open(remote.protocol(), ec);
    if (!ec && bindAddress != nullptr && *bindAddress != '\0') {
      asio::ip::address local;
      if (!ParseAddress(bindAddress, local)) return error_.Fail(EINVAL);
      socket.bind(tcp::endpoint(local, 0), ec);
    }
    if (!ec) socket.set_option(tcp::no_delay(true), ec);
    if (ec) return error_.Fail(ToErrorCode(ec) != 0 ? ToErrorCode(ec) : EIO);

    const CONNID id = NextConnectionId();
    const auto handle = socket.native_handle();
    auto conn = std::make_shared<TcpConnection>(pool_.First(), std::move(socket), id, AsOwner(), false);
    conn->set_remote(remote);
    EnHandleResult prepared;
    {
      CallbackScope scope(this);
      prepared = listener_->OnPrepareConnect(this, id, handle);
    }
    if (prepared == HR_ERROR) return error_.Fail(ECANCELED);
    {
      std::lock_guard alk(addressMutex_);
      localEndpoint_.reset();
    }
    connId_.store(id, std::memory_order_relaxed);
    if (!running_) {
      pool_.Start(kClientIoThreads, this);
      running_ = true;
    }
    {
      std::lock_guard clk(connMutex_);
      conn_ = conn;
    }
    asio::post(conn->executor(), [conn, remote] { conn->Connect(remote); });
    return TRUE;
  }

  BOOL Stop() override {
    if (CallbackScope::InsideOf(this)) return error_.Fail(EDEADLK);
    std::unique_lock lk(lifeMutex_);
    lifeCv_.wait(lk, [this] { return !stopping_; });
    if (!running_) return error_.Fail(ENOTCONN);
    stopping_ = true;
    lk.unlock();

    std::shared_ptr<TcpConnection> conn;
    {
      std::lock_guard clk(connMutex_);
      conn = conn_;
    }
    if (conn) conn->RequestClose(SO_CLOSE, 0);
    conn.reset();
    pool_.Drain();
    {
      std::lock_guard clk(connMutex_);
      conn_.reset();
    }
    lk.lock();
    running_ = false;
    stopping_ = false;
    lifeCv_.notify_all();
    return TRUE;
  }

  BOOL Send(const BYTE* data, int length, int offset) override {
    if (data == nullptr || length <= 0 || offset < 0) return error_.Fail(EINVAL);
    std::shared_ptr<TcpConnection> conn;
    {
      std::lock_guard clk(connMutex_);
      conn = conn_;
    }
    if (!conn) return error_.Fail(ENOTCONN);
    switch (conn->Send(data + offset, static_cast<std::size_t>(length))) {
      case TcpConnection::SendResult::kQueued: return TRUE;
      case TcpConnection::SendResult::kQueueFull: return error_.Fail(kErrWriteQueueFull);
      case TcpConnection::SendResult::kNotConnected: break;
    }
    return error_.Fail(ENOTCONN);
  }

  BOOL GetLocalAddress(char* address, int& length, USHORT& port) override {
    std::lock_guard alk(addressMutex_);
    if (!localEndpoint_) return error_.Fail(ENOTCONN);
    return FillAddress(*localEndpoint_, address, length, port) ? TRUE : error_.Fail(ENOBUFS);
  }

  CONNID GetConnectionID() override { return connId_.load(std::memory_order_relaxed); }
  int GetLastError() override { return error_.code(); }
  const char* GetLastErrorDesc() override { return error_.text(); }

 private:
  ConnectionOwner& AsOwner() { return *this; }

  EnHandleResult HandleConnect(TcpConnection& conn) override {
    asio::error_code ec;
    const tcp::endpoint local = conn.socket().local_endpoint(ec);
    if (!ec) {
      std::lock_guard alk(addressMutex_);
      localEndpoint_ = local;
    }
    return listener_->OnConnect(this, conn.id());
  }
  EnHandleResult HandleReceive(TcpConnection& conn, const BYTE* data, int length) override {
    return listener_->OnReceive(this, conn.id(), data, length);
  }
  void HandleSend(TcpConnection& conn, const BYTE* data, int length) override {
    listener_->OnSend(this, conn.id(), data, length);
  }
  void HandleClose(TcpConnection& conn, EnSocketOperation op, int errorCode) override {
    listener_->OnClose(this, conn.id(), op, errorCode);
  }

  ITcpClientListener* const listener_;
  LastError error_;
  IoPool pool_;  // declared before everything bound to its loop, destroyed after

  std::mutex lifeMutex_;  // Start/Stop against each other
  std::condition_variable lifeCv_;
  bool running_ = false;  // the I/O thread runs; it outlives a connection that ended by itself
  bool stopping_ = false;

  std::mutex connMutex_;
  std::shared_ptr<TcpConnection> conn_;  // the latest attempt
  std::atomic<CONNID> connId_{0};

  std::mutex addressMutex_;
  std::optional<tcp::endpoint> localEndpoint_;
};

}  // namespace
}  // namespace hpsock

int HP_UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(cores, 1);
}

int HP_DefaultServerIoThreads() {
  // More threads than this cost more CPU per frame (fewer frames per wake-up)
  // without lowering the delay on a machine that is not idle.
  return std::clamp(HP_UsableCores() / 4, 2, kMaxServerIoThreads);
}

HP_ReceivePath HP_ResolveReceivePath(HP_ReceivePath requested, int* errorCode) {
  if (errorCode != nullptr) *errorCode = 0;
  if (requested == HP_ReceivePath::kAuto) {
    const char* env = std::getenv("QZ_RECEIVE_PATH");
    const std::string forced = env != nullptr ? env : "";
    if (forced == "epoll") return HP_ReceivePath::kEpoll;
  }
  if (requested == HP_ReceivePath::kEpoll) return HP_ReceivePath::kEpoll;
  int why = 0;
  if (hpsock::UringUsable(why)) return HP_ReceivePath::kUring;
  if (errorCode != nullptr) *errorCode = why;
  return HP_ReceivePath::kEpoll;
}

const char* HP_ReceivePathName(HP_ReceivePath path) {
  switch (path) {
    case HP_ReceivePath::kEpoll: return "epoll";
    case HP_ReceivePath::kUring: return "io_uring";
    case HP_ReceivePath::kAuto: break;
  }
  return "auto";
}

ITcpServer* HP_Create_TcpServer(ITcpServerListener* listener) {
  if (listener == nullptr) return nullptr;
  return std::make_unique<hpsock::TcpServer>(listener).release();
}

void HP_Destroy_TcpServer(ITcpServer* server) { std::unique_ptr<ITcpServer> owned(server); }

ITcpClient* HP_Create_TcpClient(ITcpClientListener* listener) {
  if (listener == nullptr) return nullptr;
  return std::make_unique<hpsock::TcpClient>(listener).release();
}

void HP_Destroy_TcpClient(ITcpClient* client) { std::unique_ptr<ITcpClient> owned(client); }
