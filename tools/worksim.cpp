#include "tools/worksim.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tools/tcpconnect.h"
#include "common/msgcodec.h"

CWorkClientSim::~CWorkClientSim() { Close(); }

bool CWorkClientSim::Connect(const std::string& host, std::uint16_t port) {
  Close();
  const int fd = ConnectTcp(host, port);
  if (fd < 0) {
    return false;
  }
  m_bPeerClosed.store(false);
  m_fd.store(fd);
  m_reader = std::thread([this, fd] { ReadLoop(fd); });
  return true;
}

void CWorkClientSim::Close() {
  const int fd = m_fd.exchange(-1);
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
  }
  if (m_reader.joinable()) {
    m_reader.join();
  }
  if (fd >= 0) {
    ::close(fd);
  }
}

bool CWorkClientSim::SendRaw(const std::vector<std::uint8_t>& bytes) {
  const int fd = m_fd.load();
  if (fd < 0) {
    return false;
  }
  return SendAllTcp(fd, bytes.data(), bytes.size());
}

bool CWorkClientSim::SendMsg(const CQZComMsg& msg) {
  const std::vector<std::uint8_t> frame = BuildMsgFrame(msg);
  return !frame.empty() && SendRaw(frame);
}

std::string CWorkClientSim::NextId() {
  // Unique across every simulator of the process, so a server's view of a request
  // names one client.
  static std::atomic<int> counter{0};
  return "sim" + std::to_string(counter.fetch_add(1) + 1);
}

std::string CWorkClientSim::InitClient(int kind) {
  CJWInitClientMsg msg(NextId());
  msg.m_nClientKind = kind;
  return SendMsg(msg) ? msg.m_strMsgId : std::string();
}

std::string CWorkClientSim::InitMeeting(const std::string& meetingId, const std::string& name, int mode,
                                        const std::vector<tagUserBoardInfo>& members) {
  CJWInitMeetingMsg msg(NextId());
  msg.m_strMeetingId = meetingId;
  msg.m_strMeetingName = name;
  msg.m_nMode = mode;
  msg.m_vecMembers = members;
  return SendMsg(msg) ? msg.m_strMsgId : std::string();
}

bool CWorkClientSim::AddBoards(const std::string& meetingId, const std::vector<std::string>& boardIds,
                               const std::vector<std::int32_t>& starts, std::uint32_t value) {
  CJWAddDownBoardsMsg msg(NextId());
  msg.m_strMeetingId = meetingId;
  msg.m_dwValue = value;
  msg.m_vecBoardIds = boardIds;
  msg.m_vecStartPositions = starts;
  return SendMsg(msg);
}

bool CWorkClientSim::Ack(const std::string& boardId, int seq) {
  CJWBoardsDataPacketReplyMsg msg(NextId());
  tagJWBoardDataReplyPacket reply;
  reply.m_strBoardId = boardId;
  reply.m_nAckSeq = seq;
  msg.m_vecReplies.push_back(reply);
  return SendMsg(msg);
}

void CWorkClientSim::ReadLoop(int fd) {
  CFrameReceiver receiver(
      [this](std::uint8_t type, const std::uint8_t* body, std::size_t length) { OnFrame(type, body, length); });
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    m_nBytesIn.fetch_add(static_cast<std::uint64_t>(n));
    receiver.Feed(chunk.data(), static_cast<std::size_t>(n));
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPeerClosed.store(true);
  }
  m_cv.notify_all();
}

void CWorkClientSim::OnFrame(std::uint8_t type, const std::uint8_t* body, std::size_t length) {
  const Clock::time_point arrival = Clock::now();
  if (length > m_nLargestBody.load()) {
    m_nLargestBody.store(length);
  }
  std::unique_ptr<CQZComMsg> msg = DecodeMsgBody(type, body, length);
  if (!msg) {
    m_nBadFrames.fetch_add(1);
    return;
  }
  if (type != kJWBoardsDataPacket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_msgs.push_back(std::shared_ptr<CQZComMsg>(std::move(msg)));
    m_cv.notify_all();
    return;
  }
  m_nDataMsgs.fetch_add(1);
  auto& data = static_cast<CJWBoardsDataPacketMsg&>(*msg);
  std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
  if (!m_onPoint) {
    lock.lock();
  }
  for (const tagJWBoardDataPacket& packet : data.m_vecPackets) {
    if (!m_onPoint) {
      m_packets.push_back(PacketRec{packet.m_strBoardId, packet.m_nFirstSeq,
                                    static_cast<int>(packet.m_vecRecordLens.size())});
    }
    std::size_t offset = 0;
    int seq = packet.m_nFirstSeq;
    for (std::int32_t len : packet.m_vecRecordLens) {
      PackedPenPoint point;
      if (offset + static_cast<std::size_t>(len) > packet.m_vecData.size() ||
          !UnpackPenPoint(packet.m_vecData.data() + offset, static_cast<std::size_t>(len), point)) {
        m_nBadFrames.fetch_add(1);
        break;
      }
      offset += static_cast<std::size_t>(len);
      if (m_onPoint) {
        m_onPoint(packet.m_strBoardId, seq, point, arrival);
      } else {
        m_points[packet.m_strBoardId].push_back(PointRec{seq, point, arrival});
      }
      m_nPoints.fetch_add(1);
      ++seq;
    }
  }
  if (lock.owns_lock()) {
    lock.unlock();
  }
  m_cv.notify_all();
}

std::vector<std::shared_ptr<CQZComMsg>> CWorkClientSim::Messages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_msgs;
}

std::vector<std::shared_ptr<CQZComMsg>> CWorkClientSim::MessagesOfType(int type) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::shared_ptr<CQZComMsg>> out;
  for (const auto& m : m_msgs) {
    if (m->m_nType == type) {
      out.push_back(m);
    }
  }
  return out;
}

std::vector<CWorkClientSim::PointRec> CWorkClientSim::Points(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_points.find(boardId);
  return it == m_points.end() ? std::vector<PointRec>() : it->second;
}

std::vector<CWorkClientSim::PacketRec> CWorkClientSim::Packets() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_packets;
}

std::size_t CWorkClientSim::LockedCountType(int type) const {
  std::size_t n = 0;
  for (const auto& m : m_msgs) {
    n += m->m_nType == type ? 1 : 0;
  }
  return n;
}

std::size_t CWorkClientSim::LockedPointCount(const std::string& boardId) const {
  auto it = m_points.find(boardId);
  return it == m_points.end() ? 0 : it->second.size();
}

bool CWorkClientSim::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, timeout, pred);
}

bool CWorkClientSim::WaitForType(int type, std::size_t n, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return LockedCountType(type) >= n; }, timeout);
}

bool CWorkClientSim::WaitForPoints(const std::string& boardId, std::size_t n,
                                   std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return LockedPointCount(boardId) >= n; }, timeout);
}

bool CWorkClientSim::WaitClosed(std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return m_bPeerClosed.load(); }, timeout);
}
