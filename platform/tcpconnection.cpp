#include "platform/tcpconnection.h"

#include "platform/uringreceiver.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hpsock {
namespace {

std::atomic<HP_LogHandler> g_logHandler{nullptr};
thread_local const void* t_callbackOwner = nullptr;
thread_local const TcpConnection* t_currentConnection = nullptr;
// asio caps a gathered write at 64 buffers anyway.
constexpr std::size_t kMaxGather = 64;

}  // namespace

int ToErrorCode(const asio::error_code& ec) {
  if (!ec || ec == asio::error::eof) return 0;
  if (ec.category() == asio::system_category()) return ec.value();
  return EIO;
}

CONNID NextConnectionId() {
  static std::atomic<CONNID> next{1};
  CONNID id;
  do {
    id = next.fetch_add(1, std::memory_order_relaxed);
  } while (id == 0);
  return id;
}

void Log(const std::string& line) {
  if (HP_LogHandler h = g_logHandler.load(std::memory_order_acquire)) h(line.c_str());
}

BOOL FillAddress(const asio::ip::tcp::endpoint& ep, char* address, int& length, USHORT& port) {
  asio::ip::address a = ep.address();
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  const std::string text = a.to_string();
  const int need = static_cast<int>(text.size()) + 1;
  port = ep.port();
  if (address == nullptr || length < need) {
    length = need;
    return FALSE;
  }
  std::memcpy(address, text.c_str(), text.size() + 1);
  length = need;
  return TRUE;
}

CallbackScope::CallbackScope(const void* owner) : previous_(t_callbackOwner) { t_callbackOwner = owner; }
CallbackScope::~CallbackScope() { t_callbackOwner = previous_; }
bool CallbackScope::InsideOf(const void* owner) { return owner != nullptr && t_callbackOwner == owner; }

TcpConnection::CurrentScope::CurrentScope(const TcpConnection* conn) : previous_(t_currentConnection) {
  t_currentConnection = conn;
}
TcpConnection::CurrentScope::~CurrentScope() { t_currentConnection = previous_; }
const TcpConnection* TcpConnection::Current() { return t_currentConnection; }

TcpConnection::TcpConnection(asio::io_context& loop, asio::ip::tcp::socket socket, CONNID id,
                             ConnectionOwner& owner, bool writable)
    : id_(id), owner_(owner), executor_(loop.get_executor()), socket_(std::move(socket)), writable_(writable) {}

TcpConnection::SendResult TcpConnection::Send(const BYTE* data, std::size_t length) {
  std::size_t held = 0;
  {
    std::lock_guard lk(mutex_);
    if (sendClosed_ || !writable_) return SendResult::kNotConnected;
    if (queuedBytes_ + length <= kMaxWriteQueue) {
      queue_.emplace_back(data, data + length);
      queuedBytes_ += length;
      if (!writing_) {
        writing_ = true;
        asio::post(executor_, [self = shared_from_this()] { self->StartWrite(); });
      }
      return SendResult::kQueued;
    }
    // The peer stopped reading: drop the connection rather than grow without limit.
    sendClosed_ = true;
    held = queuedBytes_;
    queue_.clear();
  }
  Log("HPSocket Send Queue Full: " + std::to_string(id_) + " " + std::to_string(held) + "+" + std::to_string(length));
  RequestClose(SO_SEND, kErrWriteQueueFull);
  return SendResult::kQueueFull;
}

std::size_t TcpConnection::QueuedBytes() {
  std::lock_guard lk(mutex_);
  return queuedBytes_;
}

void TcpConnection::RequestClose(EnSocketOperation op, int errorCode) {
  closeRequested_.store(true, std::memory_order_release);
  asio::post(executor_, [self = shared_from_this(), op, errorCode] { self->Close(op, errorCode); });
}

void TcpConnection::StartReading() {
  if (receiver_ != nullptr) {
    receiveToken_ = receiver_->Arm(shared_from_this());
    return;
  }
  // No buffer until the peer sends: a connection that stays silent costs none.
  WaitReadable();
}

void TcpConnection::WaitReadable() {
  socket_.async_wait(asio::ip::tcp::socket::wait_read,
                     asio::bind_executor(executor_, [self = shared_from_this()](const asio::error_code& ec) {
                       self->OnReadable(ec);
                     }));
}

void TcpConnection::OnReadable(const asio::error_code& ec) {
  if (closed_) return;
  if (ec) {
    Close(SO_RECEIVE, ToErrorCode(ec));
    return;
  }
  if (!readBuf_) {
    readSize_ = kReadBufferFirst;
    readBuf_ = std::make_unique_for_overwrite<BYTE[]>(readSize_);
    asio::error_code ignored;
    socket_.non_blocking(true, ignored);
  }
  ReadNow();
}

// Reads here rather than through async_read_some, which tries a read again right
// after every read and finds the socket empty: a wasted system call per read.
// The wait that follows a short read is armed in the same handler as that read,
// so whatever arrives after the read wakes it.
void TcpConnection::ReadNow() {
  if (closed_) return;
  asio::error_code ec;
  const std::size_t n = socket_.read_some(asio::buffer(readBuf_.get(), readSize_), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    WaitReadable();
    return;
  }
  if (ec) {
    Close(SO_RECEIVE, ToErrorCode(ec));
    return;
  }
  EnHandleResult result;
  {
    CurrentScope current(this);
    result = owner_.HandleReceive(*this, readBuf_.get(), static_cast<int>(n));
  }
  if (result == HR_ERROR) {
    Close(SO_RECEIVE, kErrClosedByListener);
    return;
  }
  if (n < readSize_) {
    WaitReadable();  // the read emptied the socket
    return;
  }
  if (readSize_ < kReadBufferMax) {
    // The peer had more than the buffer held: read more per call from now on.
    readSize_ = std::min(readSize_ * 4, kReadBufferMax);
    readBuf_ = std::make_unique_for_overwrite<BYTE[]>(readSize_);
  }
  // More is probably waiting; through the loop, so one busy peer cannot starve the rest.
  asio::post(executor_, [self = shared_from_this()] { self->ReadNow(); });
}

void TcpConnection::OnReceived(const BYTE* data, std::size_t length) {
  // A batch may hold more of this connection's data behind a callback that
  // asked for its close: nothing more is handed over once that was asked.
  if (closed_ || closeRequested_.load(std::memory_order_acquire)) return;
  EnHandleResult result;
  {
    CurrentScope current(this);
    result = owner_.HandleReceive(*this, data, static_cast<int>(length));
  }
  if (result == HR_ERROR) Close(SO_RECEIVE, kErrClosedByListener);
}

void TcpConnection::OnReceiveEnded(int errorCode) {
  receiveToken_ = 0;
  Close(SO_RECEIVE, errorCode);
}

void TcpConnection::Connect(const asio::ip::tcp::endpoint& ep) {
  if (closed_) return;
  socket_.async_connect(ep, asio::bind_executor(executor_, [self = shared_from_this()](const asio::error_code& ec) {
                          self->OnConnected(ec);
                        }));
}

void TcpConnection::OnConnected(const asio::error_code& ec) {
  if (closed_) return;
  if (ec) {
    const int code = ToErrorCode(ec);
    Close(SO_CONNECT, code != 0 ? code : ECONNREFUSED);
    return;
  }
  {
    std::lock_guard lk(mutex_);
    writable_ = true;
  }
  EnHandleResult result;
  {
    CurrentScope current(this);
    result = owner_.HandleConnect(*this);
  }
  if (result == HR_ERROR) {
    Close(SO_CONNECT, kErrClosedByListener);
    return;
  }
  StartReading();
}

void TcpConnection::StartWrite() {
  if (closed_) return;
  std::vector<asio::const_buffer> buffers;
  {
    std::lock_guard lk(mutex_);
    while (!queue_.empty() && inFlight_.size() < kMaxGather) {
      inFlight_.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    if (inFlight_.empty()) {
      writing_ = false;
      return;
    }
  }
  buffers.reserve(inFlight_.size());
  for (const auto& frame : inFlight_) buffers.emplace_back(asio::buffer(frame));
  asio::async_write(socket_, buffers,
                    asio::bind_executor(executor_,
                                        [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                                          self->OnWrite(ec);
                                        }));
}

void TcpConnection::OnWrite(const asio::error_code& ec) {
  if (closed_) return;
  if (ec) {
    const int code = ToErrorCode(ec);
    Close(SO_SEND, code != 0 ? code : EPIPE);
    return;
  }
  std::size_t sent = 0;
  {
    CurrentScope current(this);
    for (const auto& frame : inFlight_) {
      sent += frame.size();
      owner_.HandleSend(*this, frame.data(), static_cast<int>(frame.size()));
    }
  }
  inFlight_.clear();
  {
    std::lock_guard lk(mutex_);
    queuedBytes_ -= sent;
    if (queue_.empty()) {
      writing_ = false;
      return;
    }
  }
  StartWrite();
}

void TcpConnection::Close(EnSocketOperation op, int errorCode) {
  if (closed_) return;
  closed_ = true;
  closedFlag_.store(true, std::memory_order_release);
  {
    std::lock_guard lk(mutex_);
    sendClosed_ = true;
    queue_.clear();
  }
  if (receiveToken_ != 0) {
    // The ring's receive holds the socket's file open past the close below: end
    // the receive (a shut read side ends it too, should the cancel not get through).
    asio::error_code ignoredShutdown;
    socket_.shutdown(asio::socket_base::shutdown_receive, ignoredShutdown);
    receiver_->Cancel(std::exchange(receiveToken_, 0));
  }
  asio::error_code ignored;
  socket_.close(ignored);
  CurrentScope current(this);
  owner_.HandleClose(*this, op, errorCode);
}

}  // namespace hpsock

void HP_SetLogHandler(HP_LogHandler handler) { hpsock::g_logHandler.store(handler, std::memory_order_release); }
