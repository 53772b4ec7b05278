// The framed TCP link to an upstream class server: connects asynchronously through
// the socket layer, reassembles the work-link frames it receives, hands each valid
// body to HandlePacket and reports connect and close to the hub (codes 3 and 4).
// Subclasses choose the messages they send and accept.
//
// Threads: Start, Stop and CheckConnect come from the hub's threads and are
// serialised among themselves; the listener methods and HandlePacket run on the
// socket layer's thread; senders and NextMsgId are any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/msgframe.h"
#include "common/msgidmaker.h"
#include "platform/hpsocket.h"

class CQZComMsg;
class IEventSink;

class CClientBase : public CTcpClientListener {
 public:
  enum State { kIdle = 0, kConnecting = 1, kInitSent = 2, kRegistered = 3 };
  static constexpr int kConnectTickLimit = 10;

  // kind: 1 main client, 2 upload client. The sink must outlive the client. Any thread.
  CClientBase(IEventSink& sink, int kind);
  // Stops the link and frees the client object; subclasses call Stop in their own
  // destructor so no callback reaches a half-destroyed object.
  ~CClientBase() override;
  CClientBase(const CClientBase&) = delete;
  CClientBase& operator=(const CClientBase&) = delete;

  // ---- Link (hub threads) --------------------------------------------------------
  // Connected: true. Otherwise cancels a pending attempt and begins a new one; true
  // when it began.
  bool Start(const std::wstring& address, int port);
  // Cancels a pending attempt or closes the link; no event is posted from its start
  // until the next Start, and no callback runs once it returns.
  void Stop();
  // Not connected: restarts at once unless connecting, or once the connecting
  // attempt has been checked more than kConnectTickLimit times; true (it acted).
  bool CheckConnect(const std::wstring& address, int port);
  bool TickConnect();

  // ---- State (any thread) --------------------------------------------------------
  bool IsConnected() const;
  bool IsConnecting() const;
  int GetState() const;
  int GetKind() const { return m_nKind; }
  CONNID GetConnectionID() const;
  const std::string& ClientId() const { return m_ids.OwnerId(); }

  // ---- Messages ------------------------------------------------------------------
  // Client id followed by the counter, increased before use. Any thread.
  std::string NextMsgId() { return m_ids.NextMsgId(); }
  // State 2 and a type-0 message with this client's kind. Any thread.
  void SendInitClient();
  // ResetBoardsUpload, then the connection id is forgotten. Any thread.
  void ResetLink();
  // Frames and sends the message when this client sends its type; false otherwise
  // or when the layer refused it (logged). Any thread.
  virtual bool SendComMsg(CQZComMsg& msg);
  // One valid frame body of the given type: 1 posted, 0 not a type this client
  // takes, -1 undecodable. Socket thread.
  virtual int HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type);
  virtual void ResetBoardsUpload() {}

  // Reassembles frames from received bytes: FE FD and a non-zero type begin a
  // frame; a frame with a bad checksum costs one byte. Socket thread (tests: any
  // one thread).
  void ParseFrames(const std::uint8_t* data, std::size_t length);

  // ---- Socket layer callbacks (socket thread) ------------------------------------
  EnHandleResult OnSend(ITcpClient* sender, CONNID connID, const BYTE* data, int length) override;
  EnHandleResult OnReceive(ITcpClient* sender, CONNID connID, const BYTE* data, int length) override;
  EnHandleResult OnClose(ITcpClient* sender, CONNID connID, EnSocketOperation op, int errorCode) override;
  EnHandleResult OnConnect(ITcpClient* sender, CONNID connID) override;
  using CTcpClientListener::OnReceive;

 protected:
  // Frames and sends the bytes of one message; logs the failure. Any thread.
  bool SendFrame(const std::vector<std::uint8_t>& frame);
  // Frames the message (BuildMsgFrame) and sends it in one Send.
  bool SendMsgFrame(const CQZComMsg& msg);
  // Decodes and posts a message under the given event code.
  int PostDecoded(int code, const std::uint8_t* body, std::size_t length, std::uint8_t type);
  bool Posting() const;
  void SetState(int state);

 private:
  bool StartLocked(const std::wstring& address, int port);
  void ParseLocked(const std::uint8_t* data, std::size_t length);

  struct ClientDeleter {
    void operator()(ITcpClient* client) const { HP_Destroy_TcpClient(client); }
  };

  IEventSink& m_sink;
  const int m_nKind;
  CMsgIdMaker m_ids;

  std::mutex m_lifeMutex;  // Start, Stop and CheckConnect against each other

  mutable std::mutex m_stateMutex;
  int m_nState = kIdle;
  bool m_bConnected = false;
  int m_nConnectTicks = 0;
  CONNID m_nConnId = 0;
  bool m_bStopped = false;  // set by Stop until the next Start: nothing is posted

  std::mutex m_recvMutex;
  // Bytes not yet consumed: at most one frame still arriving plus one chunk.
  std::vector<std::uint8_t> m_buffer;
  CONNID m_nRecvConn = 0;  // connection of the bytes being parsed

  // Last: destroyed first, after Stop joined its thread.
  std::unique_ptr<ITcpClient, ClientDeleter> m_pClient;
};
