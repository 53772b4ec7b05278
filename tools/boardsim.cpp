#include "tools/boardsim.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "boardproto/boardcmd.h"
#include "tools/tcpconnect.h"

CBoardSimulator::~CBoardSimulator() { Close(); }

bool CBoardSimulator::Connect(const std::string& host, std::uint16_t port) {
  Close();
  const int fd = ConnectTcp(host, port);
  if (fd < 0) {
    return false;
  }
  m_peerClosed.store(false);
  m_fd.store(fd);
  m_reader = std::thread([this, fd] { ReadLoop(fd); });
  return true;
}

bool CBoardSimulator::Identify(const std::string& boardId, int mode, int nextSeq, int xRange, int yRange,
                               int pressureRange) {
  std::vector<std::uint8_t> bytes;
  if (mode > 0) {
    bytes = boardcmd::MakeModeSizeFrame(mode, xRange, yRange, pressureRange, nextSeq < 0 ? 0 : nextSeq);
  }
  auto id = boardcmd::MakeCmdFrame(boardcmd::kCmdBoardId, boardId);
  bytes.insert(bytes.end(), id.begin(), id.end());
  return Send(bytes);
}

bool CBoardSimulator::Send(const std::vector<std::uint8_t>& bytes) {
  const int fd = m_fd.load();
  if (fd < 0) {
    return false;
  }
  return SendAllTcp(fd, bytes.data(), bytes.size());
}

bool CBoardSimulator::SendPen(int kind, int sub, int x, int y, int p) {
  return Send(boardcmd::MakePenFrame(kind, sub, x, y, p));
}

bool CBoardSimulator::SendKey(int hardKey, int softKey, int p, int sub) {
  return Send(boardcmd::MakeKeyFrame(sub, hardKey, softKey, p));
}

int CBoardSimulator::StreamStroke(int frames, int hz, int x0, int y0, int stepX, int stepY) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int sent = 0;
  for (int i = 0; i < frames; ++i) {
    const int sub = i + 1 == frames ? boardcmd::kSubRange : boardcmd::kSubTouch;
    if (!SendPen(boardcmd::kKindPos, sub, x0 + i * stepX, y0 + i * stepY, 100 + i % 1000)) {
      break;
    }
    ++sent;
    if (hz > 0) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (i + 1) / hz));
    }
  }
  return sent;
}

void CBoardSimulator::Close() {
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

void CBoardSimulator::ReadLoop(int fd) {
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    m_bytesIn.fetch_add(static_cast<std::uint64_t>(n));
    m_pending.insert(m_pending.end(), chunk, chunk + n);
    std::size_t pos = 0;
    std::vector<std::vector<std::uint8_t>> whole;
    while (m_pending.size() - pos >= 7) {
      std::size_t len = m_pending.size() - pos;  // not a frame we know: keep it whole
      if (m_pending[pos] == 0xFE && m_pending[pos + 1] == 0xFE) {
        len = 7u + ((static_cast<std::size_t>(m_pending[pos + 3]) << 8) | m_pending[pos + 4]);
      } else if (m_pending[pos] == 0xFD && m_pending[pos + 1] == 0xFD) {
        len = 7;  // the fdfdf.. setting commands are 7 bytes
      }
      if (m_pending.size() - pos < len) {
        break;
      }
      whole.emplace_back(m_pending.begin() + static_cast<std::ptrdiff_t>(pos),
                         m_pending.begin() + static_cast<std::ptrdiff_t>(pos + len));
      pos += len;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(pos));
    if (!whole.empty()) {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto& f : whole) {
        m_frames.push_back(std::move(f));
      }
      m_cv.notify_all();
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peerClosed.store(true);
  }
  m_cv.notify_all();
}

std::vector<std::vector<std::uint8_t>> CBoardSimulator::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

bool CBoardSimulator::WaitForFrames(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, timeout, [&] { return m_frames.size() >= n; });
}

bool CBoardSimulator::WaitClosed(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, timeout, [&] { return m_peerClosed.load(); });
}
