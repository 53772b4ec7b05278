// The board server: the TCP server writing boards connect to. Owns one connection
// record per open connection, parses the boards' frames into their registry
// records, reports boards that go away to the hub and sends command frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "boardproto/boardframescanner.h"
#include "net/connectionserver.h"
#include "net/pointpagepool.h"
#include "net/serversettings.h"
#include "platform/hpsocket.h"

class IBoardHub;
class IEventSink;
class ISendTestCounter;
class IUiExecutor;
class CWFServer;
struct tagQZBoardInfo;

// One open connection. Touched by its connection's callbacks (which never overlap)
// and freed by whoever removes it from the server's map.
struct WFClientStruct {
  static constexpr int kBufSize = 2048;
  static constexpr int kRecvBufSize = 4096;

  WFClientStruct(UINT_PTR socket, CONNID connId, std::string address)
      : m_socket(socket), m_dwConnID(connId), m_strAddress(std::move(address)) {}
  WFClientStruct(const WFClientStruct&) = delete;
  WFClientStruct& operator=(const WFClientStruct&) = delete;

  UINT_PTR m_socket = 0;
  CONNID m_dwConnID = 0;
  std::string m_strAddress;
  std::string m_strBoardId;  // empty until the board identified itself
  int m_nMode = 0;
  bool m_bIdentified = false;
  int m_nBuffered = 0;
  int m_nSeq = -2;           // next sequence less 1 from a mode-and-size command; -2 none
  // Allocated when the first bytes arrive and freed once the board identified
  // itself: a connection that sends nothing holds no buffer.
  std::unique_ptr<std::uint8_t[]> m_buf;
  // The record this connection feeds once identified.
  std::shared_ptr<tagQZBoardInfo> m_pBoard;
  // Once identified: the bytes not yet read into frames. This connection's own, so
  // a new connection of the same board starts empty; changed only inside the
  // record's Receive, so a reader under that lock sees a whole value.
  int m_nRecvLen = 0;
  std::unique_ptr<std::uint8_t[]> m_recvBuf;  // kRecvBufSize bytes

  // The frame buffer, made on first use; zeroed, so its pages are faulted in then.
  std::uint8_t* RecvBuf() {
    if (!m_recvBuf) m_recvBuf = std::make_unique<std::uint8_t[]>(kRecvBufSize);
    return m_recvBuf.get();
  }
};

class CTcpWFServerListenerImp : public CConnectionListener<CWFServer> {
 public:
  using CConnectionListener::CConnectionListener;
  EnHandleResult OnSend(ITcpServer* sender, CONNID connID, const BYTE* data, int length) override;
  EnHandleResult OnReceive(ITcpServer* sender, CONNID connID, const BYTE* data, int length) override;
  using CTcpServerListener::OnReceive;

  const std::wstring m_strName = L"Wiff_SERVER";
};

class CWFServer {
 public:
  static constexpr int kChunk = 1024;           // bytes handed to a parser at once
  static constexpr int kIdentifyTailMax = 100;  // a tail this long is dropped before identification
  static constexpr int kBoardTailMax = boardframes::kBoardTailMax;  // and after it

  // hub, events and ui (the UI thread, which the UI-thread-only methods assert)
  // must outlive the server; settings: the configuration the parsers read and
  // write (the defaults when left out); tests: the send tests' counts, which
  // take the boards' counter frames (none: no board is ever in a send test, and
  // counter frames are dropped); it must outlive the server too. Publishes
  // g_pWFServer. UI thread.
  CWFServer(IBoardHub* hub, IEventSink* events, IUiExecutor& ui, CServerSettings settings = CServerSettings{},
            ISendTestCounter* tests = nullptr);
  CWFServer(const CWFServer&) = delete;
  CWFServer& operator=(const CWFServer&) = delete;
  // Stops the server when running. UI thread.
  ~CWFServer();

  // Listens on 0.0.0.0:port (0: an ephemeral port). UI thread.
  bool Start(int port);
  // Socket I/O threads for the next Start (default: DefaultIoThreads of the
  // receive path Start takes). False while running or out of range. UI thread.
  bool SetIoThreads(int count);
  // With io_uring two where four or more cores are usable, else one: completions
  // cost the same per frame whichever thread reaps them, and a second thread
  // halves the wait. With epoll one per eight usable cores, at least one: there a
  // second thread reads each socket sooner, so each read carries fewer frames and
  // the server spends about half as much again per frame. Any thread.
  static int DefaultIoThreads(HP_ReceivePath path);
  int GetIoThreads() { return m_connections.Layer().GetWorkerThreadCount(); }
  // How the next Start receives (default kAuto: io_uring where it can be set up;
  // see HP_ReceivePath). False while running. UI thread.
  bool SetReceivePath(HP_ReceivePath path);
  // While running: the path in use. Any thread.
  HP_ReceivePath GetReceivePath() { return m_connections.Layer().GetReceivePath(); }
  // Closes every connection and reports each identified board offline once;
  // returns after every callback of this server ended. UI thread.
  void Stop();
  bool IsRunning() const { return m_connections.IsRunning(); }
  // The port the server listens on (0 when not listening). Any thread.
  USHORT GetListenPort();

  // Sends a board command text to a connection that has a record. Any thread.
  void SendCmd(CONNID connId, const std::string& cmd);
  // Sends hexadecimal text as bytes; empty or odd-length texts send nothing. Any thread.
  void SendData(CONNID connId, const std::string& hex);
  void SendCmd58(CONNID connId, int value);
  void SendCmd61(CONNID connId, int mode, int value);

  // Hexadecimal logging of every byte received and sent. Any thread.
  void SetDataLog(bool on) { m_bDataLog.store(on); }
  bool GetDataLog() const { return m_bDataLog.load(); }

  // Connection records. Any thread (the map has its own lock).
  void AddClient(std::shared_ptr<WFClientStruct> client);
  // Frees the record: only from its connection's OnClose, or once the server
  // stopped, since the connection's receive path holds it without the map.
  void RemoveClient(CONNID connId);
  std::shared_ptr<WFClientStruct> FindClient(CONNID connId);
  std::size_t GetClientCount();
  // Hands received bytes to the connection's parser. The connection's socket thread.
  void DispatchBoardData(CONNID connId, const BYTE* data, int length);
  void DispatchBoardData(WFClientStruct& client, const BYTE* data, int length);

  BOOL DisconnectClient(CONNID connId);
  std::string MakeSeqId();
  static bool CheckFrameSum(const BYTE* data, int length);

  // ---- board frames (the connection's socket thread) --------------------------
  void ParseIdentifyFrames(WFClientStruct& client, const BYTE* data, int length);
  // identifyingRead: the bytes came in the read that held the identifying frame.
  void ParseBoardFrames(WFClientStruct& client, const BYTE* data, int length, bool identifyingRead = false);
  // Decodes one 10-byte pen frame at buf[offset]; returns 10. Holds the record's
  // receive lock.
  int ProcessFDFEData(tagQZBoardInfo& board, const BYTE* buf, int offset, int length);
  int HandleBoardCmd(tagQZBoardInfo& board, const BYTE* payload, int length, int cmd);

 private:
  friend class CConnectionListener<CWFServer>;
  void OnAcceptClient(ITcpServer* sender, CONNID connId, UINT_PTR socket);
  void OnCloseClient(CONNID connId, int errorCode);
  // A record that left the map: its board, if identified, goes offline.
  void Finish(const std::shared_ptr<WFClientStruct>& client);
  void Identify(WFClientStruct& client, std::string boardId);
  // A connection that did not identify itself in time. The reaper's thread.
  void CloseUnidentified(CONNID connId);

  std::string m_strName;
  std::atomic<int> m_nSeq{0};
  std::atomic<bool> m_bDataLog{false};
  bool m_bIoThreadsSet = false;  // UI thread
  const CServerSettings m_settings;
  IBoardHub* m_pHub;
  IEventSink* m_pEvents;
  ISendTestCounter* const m_pTests;  // set once; called on socket threads
  IUiExecutor& m_ui;
  // Outlives the connections, whose threads take its pages.
  CPointPagePool m_pointPages;
  CTcpWFServerListenerImp m_listener;
  // Last: its threads call into the members above until it is stopped.
  CConnectionServer<WFClientStruct> m_connections;
};

// The board server; set by its constructor, cleared by its destructor.
extern CWFServer* g_pWFServer;
