// Our TCP socket layer: the calls and listener callbacks the links are written
// against (server and client endpoints with per-connection callbacks), backed by
// Asio with a small pool of I/O threads.
//
// Guarantees to every listener:
//  - a connection's callbacks never overlap, and its OnReceive calls arrive in
//    order, all before its one OnClose;
//  - connection ids are 32-bit, start at 1, are never 0 and never reused in a run;
//  - Send copies the bytes and returns at once (any thread); a connection whose
//    write queue grows past kMaxWriteQueue is closed and its OnClose reports it;
//  - Stop/Disconnect are safe from any thread but a callback of the same object;
//    when Stop returns no callback of that object runs any more;
//  - a failed client connect arrives as OnClose with a non-zero error code.
//
// How it works: every server or client object owns its own io_contexts, each run
// by one I/O thread (a server: HP_DefaultServerIoThreads unless
// SetWorkerThreadCount says otherwise; a client: kClientIoThreads), started by
// Start and joined by Stop, which is what makes "no callback after Stop" hold.
// Each connection lives on one of them, so its callbacks run one at a time on
// that thread without a strand or a lock shared with other connections. A
// server receives on one of two paths (SetReceivePath): epoll, where a
// connection waits for readiness and reads once into its own buffer (allocated
// when its first bytes arrive, grown while reads fill it); or io_uring, where
// each loop owns a ring that keeps a multishot receive on each of its
// connections and a shared ring of provided buffers, and the loop reaps the
// completions in batches (platform/uringreceiver.h). Error codes are errno values (0 is an ordinary close: the peer ended the
// stream, or Disconnect/Stop closed it); GetLastErrorDesc gives their text.
// Closes that the layer itself decides: a write queue past kMaxWriteQueue closes
// with (SO_SEND, kErrWriteQueueFull) and is logged; a listener answering HR_ERROR
// from OnAccept, OnReceive or OnConnect closes with kErrClosedByListener.
// Disconnect's force flag is not used: a close is always immediate and drops
// what is still queued.
#pragma once

#include <cerrno>

#include <cstddef>
#include <cstdint>

using CONNID = std::uint32_t;
using BOOL = int;
using BYTE = std::uint8_t;
using USHORT = std::uint16_t;
using UINT_PTR = std::uintptr_t;
using SOCKET = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

enum EnHandleResult { HR_OK = 0, HR_IGNORE = 1, HR_ERROR = 2 };

// What the connection was doing when it closed.
enum EnSocketOperation {
  SO_UNKNOWN = 0,
  SO_ACCEPT = 1,
  SO_CONNECT = 2,
  SO_SEND = 3,
  SO_RECEIVE = 4,
  SO_CLOSE = 5,
};

inline constexpr std::size_t kMaxWriteQueue = 4 * 1024 * 1024;
inline constexpr int kErrWriteQueueFull = ENOBUFS;
inline constexpr int kErrClosedByListener = ECONNABORTED;
// One connection per client: a second thread would have nothing to do.
inline constexpr int kClientIoThreads = 1;
inline constexpr int kMaxServerIoThreads = 8;
// A connection's first read buffer; a read that fills it makes the next one
// larger, up to kReadBufferMax.
inline constexpr std::size_t kReadBufferFirst = 4 * 1024;
inline constexpr std::size_t kReadBufferMax = 64 * 1024;

// How a server's connections receive: through the reactor (epoll, one read
// system call per readiness) or through completions (io_uring: a multishot
// receive per connection into a ring of provided buffers, reaped in batches).
// kAuto takes io_uring where this process may set it up, epoll otherwise; the
// environment variable QZ_RECEIVE_PATH ("epoll" or "io_uring") overrides kAuto.
enum class HP_ReceivePath { kEpoll = 0, kUring = 1, kAuto = 2 };

class ITcpServer;
class ITcpClient;

class ITcpServerListener {
 public:
  virtual ~ITcpServerListener() = default;
  virtual EnHandleResult OnHandShake(ITcpServer* sender, CONNID connID) = 0;
  virtual EnHandleResult OnSend(ITcpServer* sender, CONNID connID, const BYTE* data, int length) = 0;
  virtual EnHandleResult OnReceive(ITcpServer* sender, CONNID connID, int length) = 0;
  virtual EnHandleResult OnReceive(ITcpServer* sender, CONNID connID, const BYTE* data, int length) = 0;
  virtual EnHandleResult OnClose(ITcpServer* sender, CONNID connID, EnSocketOperation op, int errorCode) = 0;
  virtual EnHandleResult OnShutdown(ITcpServer* sender) = 0;
  virtual EnHandleResult OnPrepareListen(ITcpServer* sender, SOCKET listenSocket) = 0;
  virtual EnHandleResult OnAccept(ITcpServer* sender, CONNID connID, UINT_PTR clientSocket) = 0;
};

class ITcpClientListener {
 public:
  virtual ~ITcpClientListener() = default;
  virtual EnHandleResult OnHandShake(ITcpClient* sender, CONNID connID) = 0;
  virtual EnHandleResult OnSend(ITcpClient* sender, CONNID connID, const BYTE* data, int length) = 0;
  virtual EnHandleResult OnReceive(ITcpClient* sender, CONNID connID, int length) = 0;
  virtual EnHandleResult OnReceive(ITcpClient* sender, CONNID connID, const BYTE* data, int length) = 0;
  virtual EnHandleResult OnClose(ITcpClient* sender, CONNID connID, EnSocketOperation op, int errorCode) = 0;
  virtual EnHandleResult OnPrepareConnect(ITcpClient* sender, CONNID connID, SOCKET socket) = 0;
  virtual EnHandleResult OnConnect(ITcpClient* sender, CONNID connID) = 0;
};

// Listener bases: every callback the endpoint does not override answers HR_IGNORE.
class CTcpServerListener : public ITcpServerListener {
 public:
  EnHandleResult OnHandShake(ITcpServer*, CONNID) override { return HR_IGNORE; }
  EnHandleResult OnSend(ITcpServer*, CONNID, const BYTE*, int) override { return HR_IGNORE; }
  EnHandleResult OnReceive(ITcpServer*, CONNID, int) override { return HR_IGNORE; }
  EnHandleResult OnReceive(ITcpServer*, CONNID, const BYTE*, int) override { return HR_IGNORE; }
  EnHandleResult OnClose(ITcpServer*, CONNID, EnSocketOperation, int) override { return HR_IGNORE; }
  EnHandleResult OnShutdown(ITcpServer*) override { return HR_IGNORE; }
  EnHandleResult OnPrepareListen(ITcpServer*, SOCKET) override { return HR_IGNORE; }
  EnHandleResult OnAccept(ITcpServer*, CONNID, UINT_PTR) override { return HR_IGNORE; }
};

class CTcpClientListener : public ITcpClientListener {
 public:
  EnHandleResult OnHandShake(ITcpClient*, CONNID) override { return HR_IGNORE; }
  EnHandleResult OnSend(ITcpClient*, CONNID, const BYTE*, int) override { return HR_IGNORE; }
  EnHandleResult OnReceive(ITcpClient*, CONNID, int) override { return HR_IGNORE; }
  EnHandleResult OnReceive(ITcpClient*, CONNID, const BYTE*, int) override { return HR_IGNORE; }
  EnHandleResult OnClose(ITcpClient*, CONNID, EnSocketOperation, int) override { return HR_IGNORE; }
  EnHandleResult OnPrepareConnect(ITcpClient*, CONNID, SOCKET) override { return HR_IGNORE; }
  EnHandleResult OnConnect(ITcpClient*, CONNID) override { return HR_IGNORE; }
};

class ITcpServer {
 public:
  virtual ~ITcpServer() = default;
  // Listens on address:port ("0.0.0.0", "::" or a numeric address; port 0: an
  // ephemeral port, see GetListenAddress). OnPrepareListen runs inside, on the
  // caller's thread. FALSE when already started (EALREADY) or on a socket error
  // (e.g. EADDRINUSE); GetLastError tells which. Any thread.
  virtual BOOL Start(const char* address, USHORT port) = 0;
  // Closes every connection (each gets its OnClose), stops listening, joins the
  // I/O threads, then calls OnShutdown. No callback runs once it returns; Start may
  // follow. FALSE, harmlessly, when not started. Any thread but this object's
  // callbacks (from there: FALSE with EDEADLK).
  virtual BOOL Stop() = 0;
  // Copies one whole frame (data[offset..offset+length-1]) into the connection's
  // write queue. FALSE for an unknown or closing connection, or when the queue would
  // pass kMaxWriteQueue (the connection is then closed). Any thread.
  virtual BOOL Send(CONNID connID, const BYTE* data, int length, int offset = 0) = 0;
  // Closes one connection at once, dropping what is still queued; its OnClose
  // (SO_CLOSE, 0) follows on the connection's strand. FALSE for an unknown id.
  // Any thread, callbacks included (the close runs after the calling callback).
  virtual BOOL Disconnect(CONNID connID, BOOL force = TRUE) = 0;
  // Copies the peer's address (NUL-terminated) into address[0..length-1]; length
  // comes back as the text's length plus one, also when the buffer is too short
  // (then FALSE). Valid from OnAccept to the end of OnClose. Any thread.
  virtual BOOL GetRemoteAddress(CONNID connID, char* address, int& length, USHORT& port) = 0;
  // The bound address and real port, from OnPrepareListen until Stop. Any thread.
  virtual BOOL GetListenAddress(char* address, int& length, USHORT& port) = 0;
  // The errno value of this object's last failed call, and its text. Any thread.
  virtual int GetLastError() = 0;
  virtual const char* GetLastErrorDesc() = 0;
  // Open connections, those whose OnClose is running included. Any thread.
  virtual std::size_t GetConnectionCount() = 0;
  // Bytes the connection still has queued or being written (0 for an unknown
  // id): lets a sender pace itself to a slow reader. Any thread.
  virtual std::size_t GetQueuedBytes(CONNID connID) = 0;
  // The listener's own pointer for one connection (null until set), valid from
  // OnAccept to the end of OnClose. Read from inside a callback of that
  // connection it costs no lookup. FALSE for an unknown id. Any thread.
  virtual BOOL SetConnectionExtra(CONNID connID, void* extra) = 0;
  virtual BOOL GetConnectionExtra(CONNID connID, void** extra) = 0;
  // I/O threads that the next Start runs (1..kMaxServerIoThreads); FALSE with
  // EINVAL outside that range, EBUSY while started. Any thread.
  virtual BOOL SetWorkerThreadCount(int count) = 0;
  virtual int GetWorkerThreadCount() = 0;
  // The receive path for the next Start (kEpoll unless set). A path that Start
  // cannot set up falls back to epoll, with one log line saying why. FALSE with
  // EBUSY while started. Any thread.
  virtual BOOL SetReceivePath(HP_ReceivePath path) = 0;
  // While started: the path in use (kEpoll or kUring); otherwise the one asked
  // for. Any thread.
  virtual HP_ReceivePath GetReceivePath() = 0;
};

class ITcpClient {
 public:
  virtual ~ITcpClient() = default;
  // Begins an asynchronous connect to a numeric address (async is always taken as
  // TRUE); TRUE only means the attempt began. The outcome arrives as OnConnect or
  // OnClose (SO_CONNECT, non-zero error). Every attempt that began ends with exactly
  // one OnClose. FALSE (EALREADY) while the previous attempt is pending or
  // connected; once its close began, Start may follow without Stop. OnPrepareConnect
  // runs inside, on the caller's thread. Any thread, this client's callbacks included.
  virtual BOOL Start(const char* address, USHORT port, BOOL async = TRUE, const char* bindAddress = nullptr) = 0;
  // Cancels a pending connect or closes the connection (OnClose (SO_CLOSE, 0)
  // arrives before it returns), then joins the I/O thread. No callback runs once it
  // returns; Start may follow. FALSE, harmlessly, when not started. Any thread but
  // this object's callbacks (from there: FALSE with EDEADLK).
  virtual BOOL Stop() = 0;
  // Like ITcpServer::Send; FALSE (ENOTCONN) until OnConnect began. Any thread.
  virtual BOOL Send(const BYTE* data, int length, int offset = 0) = 0;
  // The local end of the latest connection, from OnConnect on. Any thread.
  virtual BOOL GetLocalAddress(char* address, int& length, USHORT& port) = 0;
  // Id of the latest attempt (0 before the first Start). Any thread.
  virtual CONNID GetConnectionID() = 0;
  virtual int GetLastError() = 0;
  virtual const char* GetLastErrorDesc() = 0;
};

// A server's I/O threads unless set: one per four cores this process may run on,
// at least 2, at most kMaxServerIoThreads. Any thread.
int HP_DefaultServerIoThreads();
// The cores this process may run on (at least 1). Any thread.
int HP_UsableCores();
// What a request comes to here: kEpoll or kUring, after QZ_RECEIVE_PATH (for
// kAuto) and whether io_uring can be set up. When io_uring was wanted but cannot
// be, errorCode (if given) gets the errno value that says why, else 0. Any thread.
HP_ReceivePath HP_ResolveReceivePath(HP_ReceivePath requested, int* errorCode = nullptr);
// "epoll" or "io_uring" ("auto" for kAuto). Any thread.
const char* HP_ReceivePathName(HP_ReceivePath path);

// The listener must outlive the object. Destroying a started object stops it
// first; never destroy an object from one of its own callbacks. Any thread.
ITcpServer* HP_Create_TcpServer(ITcpServerListener* listener);
void HP_Destroy_TcpServer(ITcpServer* server);
ITcpClient* HP_Create_TcpClient(ITcpClientListener* listener);
void HP_Destroy_TcpClient(ITcpClient* client);

// The layer's own log lines (a connection closed for a full write queue, accept
// failures) go to this handler; none is set by default. Any thread; the handler
// is called on the layer's threads and must not call back into the layer.
using HP_LogHandler = void (*)(const char* line);
void HP_SetLogHandler(HP_LogHandler handler);
