// The TCP client to the recognition service at RemoteIP:RemotePort. Connects
// asynchronously through the socket layer, frames outgoing JSON requests between
// "###" and "%%%", cuts the service's replies out of the received text and posts
// each to the hub (code 10 with a CPVServerMsg), reports connect and close (codes 8
// and 9), and restarts the link when the hub's reconnect thread asks.
//
// Threads: the hub's UI thread and its reconnect thread call Start, Stop,
// CheckConnect and the senders; the socket layer's thread calls the listener
// methods. Start, Stop and CheckConnect are serialised among themselves; the
// state, counters and the receive text have their own guards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/msgidmaker.h"
#include "net/reconnectingclient.h"
#include "net/recgtext.h"

class IEventSink;
struct tagQZRemoteRecgRequestProcStruct;

struct tagRemoteClientOptions {
  // A connection attempt is restarted at the check after this many checks.
  int nConnectTickLimit = 10;
  // Bound of a received text that never completes a reply.
  std::size_t nMaxPending = kMaxRecgPending;
};

class CRemoteUserClient final : public CReconnectingClient {
 public:
  enum State { kIdle = 0, kConnecting = 1, kConnected = 2 };

  // Creates the socket layer's client; starts nothing. The sink must outlive the
  // client. UI thread.
  explicit CRemoteUserClient(IEventSink& sink, tagRemoteClientOptions options = {});
  // Stops the link (no event is posted) and frees the client object. UI thread.
  ~CRemoteUserClient() override;

  // ---- Link (UI thread or the reconnect thread; see CReconnectingClient) ----------
  // The reconnect thread's step (the hub's CheckRemoteLink): true when no attempt
  // was needed (connected, or no port configured), false after CheckConnect acted.
  bool CheckRemoteLink(const std::wstring& address, int port);

  // ---- State (any thread) --------------------------------------------------------
  const std::string& ClientId() const { return m_ids.OwnerId(); }
  std::size_t GetPendingSize() const;

  // ---- Sending (any thread) ------------------------------------------------------
  // False when not connected (nothing logged) or when the layer refused the bytes.
  bool SendCmd(const std::string& text);
  // The init request; its "sign" is sent as given and masked in every log line.
  // False when it was not sent.
  bool SendInit(int pid, std::int64_t time, const std::string& sign);
  bool SendRecg(int mode, const std::string& lang, const std::string& subject, const std::string& extend,
                const std::string& task, const std::string& id, const std::string& inputFile);
  // The batch request: false without a request or items; the request id is stored
  // into the request before sending.
  bool SendRecgRequest(tagQZRemoteRecgRequestProcStruct* request);
  // Client id followed by the counter, increased before use. Any thread.
  std::string NextMsgId() { return m_ids.NextMsgId(); }

  // Scoring replies (nothing calls it): see ParseScoreResult in net/recgtext.h.
  static bool ParseScoreResult(std::string_view json, std::string& text, float& score) {
    return ::ParseScoreResult(json, text, score);
  }

  // Appends received text and logs (masked) and posts each complete reply as code
  // 10; text that does not complete a reply is never logged. The socket
  // layer's thread (tests may call it on any one thread).
  void SplitFrames(CONNID connId, std::string_view text);

  // ---- Socket layer callbacks (the layer's thread) -------------------------------
  EnHandleResult OnSend(ITcpClient* sender, CONNID connID, const BYTE* data, int length) override;
  EnHandleResult OnReceive(ITcpClient* sender, CONNID connID, const BYTE* data, int length) override;
  using CTcpClientListener::OnReceive;

 private:
  void ResetReceive() override;
  std::string Masked(std::string_view text) const;

  CMsgIdMaker m_ids;

  // Under m_stateMutex.
  std::string m_strSign;  // the last sign sent, masked in log lines
  bool m_bSignWarned = false;

  mutable std::mutex m_recvMutex;
  CRecgFrameSplitter m_splitter;
};
