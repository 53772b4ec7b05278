// The work server: the TCP server the teachers' work clients connect to. Owns one
// record per open connection, turns received frames into messages for the UI
// thread, runs the connection handlers the hub calls back, one sender thread per
// data client that pumps the followed boards' pen points, and every send of the
// work-client link.
//
// Threads: the socket layer's threads (accept, receive, close and the detach it
// causes), the UI thread (Start/Stop, the handlers and the hub's sends) and one
// sender thread per data client, joined on the UI thread only. Locks: the client
// map has its own mutex; each client record guards its meeting ids and board list
// with its own mutex; the meeting registry it is handed owns the lock over
// meetings and members and takes it in its own calls. None of them is held while
// another is taken, and no lock is held across a socket call that can block or a
// join.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/msgframe.h"
#include "common/msgidmaker.h"
#include "net/connectionserver.h"
#include "net/senderthreads.h"
#include "net/serversettings.h"
#include "net/recgresponses.h"
#include "net/senderwake.h"
#include "platform/hpsocket.h"

class CQZComMsg;
class CQZTMMsg;
class CQZTMPaperMsg;
class CJWBoardsDataPacketMsg;
class CJWInitClientMsg;
class CJWInitMeetingMsg;
class CJWBoardsDataPacketReplyMsg;
class CJWAddDownBoardsMsg;
class CJWUnitMeetingMsg;
class CTMBasicInfo;
class CTMPaperInfo;
class CWorkServer;
class CMeetingRegistry;
class IEventSink;
class IUiExecutor;
struct tagQZBoardInfo;
struct tagUserBoardInfo;
struct tagUserAnswerInfo;

// Work-client kinds and record states.
enum WKClientKind : int { kWKMeetingClient = 3, kWKDataClient = 4 };
enum WKClientState : int { kWKDetached = 0, kWKRegistered = 2, kWKInitialised = 3 };

// One board that one data client follows. The send index is written by the UI
// thread (acknowledgements, add boards) and the client's sender thread; the
// sender only moves it forward from the value it read (compare and exchange).
struct tagClientBoardInfo {
  explicit tagClientBoardInfo(const std::shared_ptr<tagQZBoardInfo>& board);
  tagClientBoardInfo(const tagClientBoardInfo&) = delete;
  tagClientBoardInfo& operator=(const tagClientBoardInfo&) = delete;

  std::atomic<std::uint32_t> m_dwValue{0};
  const std::string m_strBoardId;
  std::atomic<int> m_nSeqBase{-1};   // -1: nothing is sent for the board
  std::atomic<int> m_nSendIndex{0};  // index of the next point to send
  const std::weak_ptr<tagQZBoardInfo> m_pBoard;  // the registry owns the record
};

// One accepted connection. Shared by the map, the handlers that looked it up and
// the server's list of sender threads, which keeps it until its sender is joined.
struct WKClientStruct {
  WKClientStruct(UINT_PTR socket, CONNID connId, std::string address);
  WKClientStruct(const WKClientStruct&) = delete;
  WKClientStruct& operator=(const WKClientStruct&) = delete;

  // ---- followed boards (any thread; take m_mutex) ----------------------------
  // Follows a board (null: null); replaces an earlier map entry of the same id.
  // The caller wakes the sender once the record's position is set.
  std::shared_ptr<tagClientBoardInfo> AddClientBoard(const std::shared_ptr<tagQZBoardInfo>& board);
  std::shared_ptr<tagClientBoardInfo> FindClientBoard(const std::string& boardId) const;
  void ClearClientBoards();
  // The followed boards in the order they were added.
  std::vector<std::shared_ptr<tagClientBoardInfo>> GetClientBoards() const;

  // ---- meeting ids (any thread; take m_mutex; a set id wakes the sender) -----
  std::string GetMeetingId() const;
  void SetMeetingId(const std::string& meetingId);
  std::string GetParkedMeetingId() const;
  // Parks the meeting id (a data client whose meeting lost its meeting client).
  void Park();
  // Brings a parked or current data client back into the meeting.
  void Resume(const std::string& meetingId);
  void ClearMeetingIds();

  const UINT_PTR m_socket;
  const std::string m_strAddress;
  std::string m_strNumber;  // set by AddClient before the record is shared
  const CONNID m_dwConnID;
  std::atomic<int> m_nKind{0};
  std::atomic<int> m_nState{kWKDetached};
  // Wakes the sender thread of a data client. Any thread.
  CSenderWake m_wake;

 private:
  friend class CWorkServer;

  mutable std::mutex m_mutex;
  std::string m_strMeetingId;
  std::string m_strParkedMeetingId;
  std::vector<std::shared_ptr<tagClientBoardInfo>> m_vecBoards;
  std::map<std::string, std::shared_ptr<tagClientBoardInfo>> m_mapBoards;
  // Meetings this client was made owner of; those it no longer owns are pruned
  // when counted.
  std::vector<std::string> m_vecOwnedMeetings;

  // Sender thread of a data client: started once, ended once.
  bool m_bClosed = false;         // under m_mutex: no sender may start any more
  bool m_bSenderStarted = false;  // under m_mutex

  // The frame receiver: the connection's socket thread only.
  std::unique_ptr<CFrameReceiver> m_pReceiver;
};

class CTcpWorkServerListenerImp : public CConnectionListener<CWorkServer> {
 public:
  using CConnectionListener::CConnectionListener;
  EnHandleResult OnSend(ITcpServer* sender, CONNID connID, const BYTE* data, int length) override;
  EnHandleResult OnReceive(ITcpServer* sender, CONNID connID, const BYTE* data, int length) override;
  using CTcpServerListener::OnReceive;

  const std::wstring m_strName = L"WORK_SERVER";
};

class CWorkServer final : public IRecgResponses {
 public:
  static constexpr int kReceiveChunk = 8192;     // bytes handed to the frame receiver at once
  static constexpr int kPointsPerPass = 10;      // points of one board per pump pass
  static constexpr int kBusySleepMs = 5;         // while much is queued on the connection: a slow reader is paced
  static constexpr int kGatherMs = 1;            // after a pass that sent, while the reader keeps up
  static constexpr int kIdleSleepMs = 100;       // at most, after a pass that found nothing; a point wakes it
  static constexpr std::size_t kDataBodyBudget = 16 * 1024;  // body of one type-7 message
  static constexpr std::size_t kPumpQueueBytes = 64 * 1024;  // queued on a connection: the pump waits

  // What one pump pass did.
  struct PumpResult {
    bool sent = false;     // at least one message went out (or the pass ended early)
    bool pending = false;  // some board still has points the pass did not take
    bool refused = false;  // a send was refused: not retried at full speed
  };

  // meetings: the meetings and members the clients work in; events: where
  // decoded messages are posted (code 7); ui: the UI thread, which the
  // UI-thread-only methods assert. All must outlive the server.
  // settings: the caps, the Param meeting, the time base and the id counter
  // (the defaults when left out). Publishes g_pWorkServer. UI thread.
  CWorkServer(CMeetingRegistry& meetings, IEventSink& events, IUiExecutor& ui,
              CServerSettings settings = CServerSettings{});
  CWorkServer(const CWorkServer&) = delete;
  CWorkServer& operator=(const CWorkServer&) = delete;
  // Stops the server when running. UI thread.
  ~CWorkServer();

  // Listens on 0.0.0.0:port (0: an ephemeral port). UI thread.
  bool Start(int port);
  // Stops listening, ends every sender thread and frees every record; clients are
  // not detached from their meetings. UI thread, registry lock not held.
  void Stop();
  bool IsRunning() const { return m_connections.IsRunning(); }
  // Longest wait of a sender that found nothing to send (kIdleSleepMs unless
  // changed). Any thread; senders use it from their next wait on.
  void SetIdleWait(std::chrono::milliseconds wait) { m_nIdleWaitMs.store(static_cast<int>(wait.count())); }
  // The port the server listens on (0 when not listening). Any thread.
  USHORT GetListenPort();

  // ---- client records (any thread; the map has its own lock) ------------------
  void AddClient(std::shared_ptr<WKClientStruct> client);
  std::shared_ptr<WKClientStruct> FindClient(CONNID connId);
  // Erases the record, detaches it from its meeting, ends its sender and frees it
  // (once every holder let go). Socket threads; registry lock not held.
  void RemoveClient(CONNID connId);
  // Forced close; the close arrives later. Any thread.
  BOOL DisconnectClient(CONNID connId);
  std::size_t GetClientCount();

  // ---- receiving (the connection's socket thread) -----------------------------
  std::shared_ptr<WKClientStruct> ParseClientFrames(CONNID connId, const BYTE* data, int length);
  // Decodes one frame body and posts it (code 7): 1 posted, 0 a type the server
  // does not take, -1 dropped (failed to decode; logged).
  int DispatchClientMsg(WKClientStruct& client, const BYTE* body, int length, int type);
  int DispatchPaperMsg(WKClientStruct& client, const BYTE* body, int length, int type);

  // ---- connection handlers (UI thread, registry lock not held) --------------------
  void HandleInitClient(CONNID connId, const CJWInitClientMsg& msg);
  void HandleInitMeeting(CONNID connId, const CJWInitMeetingMsg& msg);
  void HandleBoardsDataReply(CONNID connId, const CJWBoardsDataPacketReplyMsg& msg);
  void HandleAddDownBoards(CONNID connId, const CJWAddDownBoardsMsg& msg);
  // Nothing calls it, and it changes nothing.
  void HandleUnitMeeting(CONNID connId, const CJWUnitMeetingMsg& msg);
  // Frees every meeting and member and disconnects their clients (the Param
  // meeting's opening, shut-down). UI thread; registry lock not held.
  void ClearMeetings();

  // ---- data clients ------------------------------------------------------------
  // Body of a data client's sender thread. The sender thread of this client.
  int ClientSendThread(WKClientStruct& client);
  // One pass over the client's boards. The sender thread of this client (tests
  // may call it from their own thread while no sender runs).
  PumpResult PumpBoardsData(WKClientStruct& client);
  // After a pass that found nothing: returns once a followed board may have
  // points for the client, its boards or meeting changed, it leaves state 3, or
  // `most` passed. The sender thread of this client.
  void WaitForPoints(WKClientStruct& client, std::chrono::milliseconds most);

  // ---- sends (any thread unless noted; registry lock not held) --------------------
  bool SendComMsg(WKClientStruct& client, const CQZComMsg& msg);
  bool SendDownBoardsDataMsg(WKClientStruct& client, const CJWBoardsDataPacketMsg& msg);
  bool SendTMPaperPacketMsg(WKClientStruct& client, const CQZTMPaperMsg& msg);
  // To every meeting client of the meeting. UI thread.
  // Nothing when the meeting has left the registry.
  void SendInitMembers(const std::string& meetingId, const std::vector<tagUserBoardInfo>& members);
  void SendUnitMembers(const std::string& meetingId, const std::vector<tagUserBoardInfo>& members);
  void SendMembersState(const std::string& meetingId, const std::vector<tagUserBoardInfo>& members);
  void SendPushReply(CONNID connId, const std::string& pushId, int result);
  void SendRecgResp(CONNID connId, const std::string& boardId, const std::string& text) override;
  // The answer card with its questions' blobs to every listed client; nothing
  // when the meeting has left the registry. UI thread.
  void SendPaperToClients(const std::vector<CONNID>& connIds, const std::string& meetingId,
                          const CTMPaperInfo* paper);
  // The answer list (type 130), split over several messages when it does not fit
  // one frame. UI thread.
  void SendAnswerInfosBroad(CONNID connId, const std::vector<const tagUserAnswerInfo*>& answers);

  // ---- question messages (UI thread) -------------------------------------------
  std::unique_ptr<CQZTMMsg> TMInfoToMsg(const CTMBasicInfo& info);
  std::unique_ptr<CQZTMMsg> GenQZTMMsg(int type, const std::uint8_t* bytes, std::size_t length);

  // A fresh message id: the server's name followed by its counter. Any thread.
  std::string NextMsgId() { return m_ids.NextMsgId(); }
  const std::string& GetName() const { return m_ids.OwnerId(); }

  // ---- close path (socket threads, registry lock not held) -------------------------
  void DetachMeetingClient(WKClientStruct& client);
  void DetachDataClient(WKClientStruct& client);

 private:
  friend class CConnectionListener<CWorkServer>;
  void OnAcceptClient(ITcpServer* sender, CONNID connId, UINT_PTR socket);
  void OnCloseClient(CONNID connId, int errorCode);
  // A record that left the map: detached from its meetings, its sender ended.
  // Socket threads; registry lock not held.
  void Finish(const std::shared_ptr<WKClientStruct>& client);
  // Meetings the client still owns, its list pruned to them. UI thread.
  std::size_t CountOwnedMeetings(WKClientStruct& client);
  // A connection that did not send its init in time. The reaper's thread.
  void CloseUninitialised(CONNID connId);
  // Caller holds client's m_mutex and found it open. UI thread.
  void StartSender(const std::shared_ptr<WKClientStruct>& client);
  // Tells the client's sender to end: it leaves its loop after the board it is
  // at (a pass gives back what it gathered); its thread is joined later on the
  // UI thread. Any thread but the sender's.
  static void StopSender(WKClientStruct& client);
  // Sends the frame; logs a refusal. Any thread.
  bool SendFrame(WKClientStruct& client, const std::vector<std::uint8_t>& frame, int type,
                 const std::uint8_t* logBytes, std::size_t logLength);
  // Members messages (4, 5) to the meeting's meeting clients.
  void SendMembersMsg(int type, const std::string& meetingId, const std::vector<tagUserBoardInfo>& members);
  // The connections of the meeting's meeting clients that have a record of
  // kind 3, except `except`. Any thread.
  std::vector<std::shared_ptr<WKClientStruct>> MeetingClientsOf(const std::string& meetingId, CONNID except = 0);

  CMsgIdMaker m_ids;
  std::atomic<int> m_nIdleWaitMs{kIdleSleepMs};
  const CServerSettings m_settings;
  CMeetingRegistry& m_meetings;
  IEventSink& m_events;
  IUiExecutor& m_ui;
  CTcpWorkServerListenerImp m_listener;
  // Its threads call into the members above until it is stopped.
  CConnectionServer<WKClientStruct> m_connections;
  // Last: its threads send through the connections until Stop (or the
  // destructor, before the connections go) joined them.
  CSenderThreads m_senders;
};

extern CWorkServer* g_pWorkServer;
