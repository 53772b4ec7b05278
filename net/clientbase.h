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
#include <mutex>
#include <string>
#include <vector>

#include "common/msgframe.h"
#include "common/msgidmaker.h"
#include "net/reconnectingclient.h"

class CQZComMsg;
class IEventSink;

class CClientBase : public CReconnectingClient {
 public:
  enum State { kIdle = 0, kConnecting = 1, kInitSent = 2, kRegistered = 3 };
  static constexpr int kConnectTickLimit = 10;

  // kind: 1 main client, 2 upload client. The sink must outlive the client. Any thread.
  CClientBase(IEventSink& sink, int kind);
  ~CClientBase() override;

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
  using CTcpClientListener::OnReceive;

 protected:
  // Frames and sends the bytes of one message; logs the failure. Any thread.
  bool SendFrame(const std::vector<std::uint8_t>& frame);
  // Frames the message (BuildMsgFrame) and sends it in one Send.
  bool SendMsgFrame(const CQZComMsg& msg);
  // Decodes and posts a message under the given event code.
  int PostDecoded(int code, const std::uint8_t* body, std::size_t length, std::uint8_t type);

 private:
  void ResetReceive() override;

  const int m_nKind;
  CMsgIdMaker m_ids;

  std::mutex m_recvMutex;
  CFrameReceiver m_receiver;
  CONNID m_nRecvConn = 0;  // connection of the bytes being parsed
};
