// A simulated work client for tests, load tools and manual runs: connects to a work
// server over TCP, sends framed msgpack messages (as a meeting client or a data
// client) and records what the server sends back: every decoded message in order,
// and for board data packets (type 7) every pen point with its sequence number
// and arrival time. Plain blocking sockets, independent of the server's socket
// layer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/jwmsg.h"
#include "common/msgframe.h"
#include "common/qzcommsg.h"

class CWorkClientSim {
 public:
  using Clock = std::chrono::steady_clock;

  // One received pen point.
  struct PointRec {
    int seq = 0;
    PackedPenPoint point;
    Clock::time_point arrival;
  };
  // One received board packet: its board, first sequence and number of points.
  struct PacketRec {
    std::string boardId;
    int firstSeq = 0;
    int count = 0;
  };
  // Called on the reader thread for every received point, in arrival order.
  using PointHandler = std::function<void(const std::string& boardId, int seq, const PackedPenPoint& point,
                                          Clock::time_point arrival)>;

  CWorkClientSim() = default;
  CWorkClientSim(const CWorkClientSim&) = delete;
  CWorkClientSim& operator=(const CWorkClientSim&) = delete;
  // Closes the connection and joins the reader.
  ~CWorkClientSim();

  // Points go to the handler instead of being kept. Before Connect.
  void SetPointHandler(PointHandler handler) { m_onPoint = std::move(handler); }

  // Blocking connect; starts the reader thread. Owner's thread.
  bool Connect(const std::string& host, std::uint16_t port);
  // Closes the connection; the reader ends. Owner's thread.
  void Close();

  // ---- sending (owner's thread) ----------------------------------------------------
  bool SendRaw(const std::vector<std::uint8_t>& bytes);
  // Frames the message (BuildMsgFrame) and sends it; false when it cannot be framed.
  bool SendMsg(const CQZComMsg& msg);
  // Type 0 with the given kind; returns the request's id (empty on failure).
  std::string InitClient(int kind);
  // Type 2; returns the request's id.
  std::string InitMeeting(const std::string& meetingId, const std::string& name, int mode,
                          const std::vector<tagUserBoardInfo>& members = {});
  // Type 10: follow boards from the given start positions.
  bool AddBoards(const std::string& meetingId, const std::vector<std::string>& boardIds,
                 const std::vector<std::int32_t>& starts, std::uint32_t value = 0);
  // Type 8: one acknowledgement.
  bool Ack(const std::string& boardId, int seq);
  std::string NextId();

  // ---- what arrived (any thread) -------------------------------------------------
  // Decoded messages of every type but 7, in order.
  std::vector<std::shared_ptr<CQZComMsg>> Messages() const;
  std::vector<std::shared_ptr<CQZComMsg>> MessagesOfType(int type) const;
  // Points kept per board (when no handler is set), in arrival order.
  std::vector<PointRec> Points(const std::string& boardId) const;
  // Packets kept (when no handler is set), in arrival order.
  std::vector<PacketRec> Packets() const;
  std::uint64_t PointCount() const { return m_nPoints.load(); }
  std::uint64_t DataMessages() const { return m_nDataMsgs.load(); }
  std::uint64_t BadFrames() const { return m_nBadFrames.load(); }  // valid checksum, failed to decode
  std::size_t LargestBody() const { return m_nLargestBody.load(); }
  std::uint64_t BytesIn() const { return m_nBytesIn.load(); }

  // Waits until pred() holds (checked whenever something arrives); false on
  // time-out. pred runs under the record lock: it may call the Locked* readers only.
  bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const;
  // Waits until at least n messages of the type arrived.
  bool WaitForType(int type, std::size_t n, std::chrono::milliseconds timeout) const;
  // Waits until the board's kept points reach n.
  bool WaitForPoints(const std::string& boardId, std::size_t n, std::chrono::milliseconds timeout) const;
  bool WaitClosed(std::chrono::milliseconds timeout) const;
  bool IsClosedByPeer() const { return m_bPeerClosed.load(); }

  // For WaitFor predicates (record lock held).
  std::size_t LockedCountType(int type) const;
  std::size_t LockedPointCount(const std::string& boardId) const;

 private:
  void ReadLoop(int fd);
  void OnFrame(std::uint8_t type, const std::uint8_t* body, std::size_t length);

  std::atomic<int> m_fd{-1};
  std::thread m_reader;
  PointHandler m_onPoint;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<std::shared_ptr<CQZComMsg>> m_msgs;            // under m_mutex
  std::map<std::string, std::vector<PointRec>> m_points;     // under m_mutex
  std::vector<PacketRec> m_packets;                          // under m_mutex
  std::atomic<bool> m_bPeerClosed{false};
  std::atomic<std::uint64_t> m_nPoints{0};
  std::atomic<std::uint64_t> m_nDataMsgs{0};
  std::atomic<std::uint64_t> m_nBadFrames{0};
  std::atomic<std::size_t> m_nLargestBody{0};
  std::atomic<std::uint64_t> m_nBytesIn{0};
};
