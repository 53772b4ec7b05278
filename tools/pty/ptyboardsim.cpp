#include "tools/pty/ptyboardsim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "boardproto/boardcmd.h"
#include "boardproto/boardframescanner.h"

namespace {
constexpr int kCmdSerial = 0x01;
constexpr int kCmdNetSettings = 0x30;
constexpr int kCmdNetQuery = 0x31;
constexpr int kCmdNetReply = 0x32;
constexpr int kCmdInfoRequest = 0x03;
}  // namespace

CPtyBoardSimulator::~CPtyBoardSimulator() {
  Unplug();
  if (m_reader.joinable()) {
    m_reader.join();
  }
  if (m_slaveKeep >= 0) {
    ::close(m_slaveKeep);
  }
  if (m_wakeFd >= 0) {
    ::close(m_wakeFd);
  }
}

bool CPtyBoardSimulator::Start() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) {
      ::close(master);
    }
    return false;
  }
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return false;
  }
  m_path = name;
  // Without an open slave the master reads end of file; and the terminal must be
  // raw before the device opens it, or it would echo our frames back to us.
  m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (m_slaveKeep < 0 || ::tcgetattr(m_slaveKeep, &tio) != 0) {
    ::close(master);
    return false;
  }
  ::cfmakeraw(&tio);
  ::tcsetattr(m_slaveKeep, TCSANOW, &tio);
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_master = master;
  m_reader = std::thread([this, master, wake = m_wakeFd] { ReadLoop(master, wake); });
  return true;
}

void CPtyBoardSimulator::SetSerial(std::string serial) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_serial = std::move(serial);
}

std::string CPtyBoardSimulator::Serial() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_serial;
}

void CPtyBoardSimulator::SetRanges(int xRange, int yRange, int pressureRange) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_xRange = xRange;
  m_yRange = yRange;
  m_pressureRange = pressureRange;
}

void CPtyBoardSimulator::SetNetSettings(NetSettings settings) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_net = std::move(settings);
}

CPtyBoardSimulator::NetSettings CPtyBoardSimulator::NetSettingsNow() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_net;
}

void CPtyBoardSimulator::SetQueryReplyBody(std::optional<std::vector<std::uint8_t>> body) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queryBody = std::move(body);
}

bool CPtyBoardSimulator::Identify() {
  std::vector<std::uint8_t> bytes;
  std::string serial;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    bytes = boardcmd::MakeModeSizeFrame(3, m_xRange, m_yRange, m_pressureRange, 0);
    serial = m_serial;
  }
  const auto id = boardcmd::MakeCmdFrame(boardcmd::kCmdBoardId, serial);
  bytes.insert(bytes.end(), id.begin(), id.end());
  return SendRaw(bytes);
}

bool CPtyBoardSimulator::PenDown(int x, int y, int p) {
  return SendRaw(boardcmd::MakePenFrame(boardcmd::kKindPos, boardcmd::kSubTouch, x, y, p));
}

bool CPtyBoardSimulator::PenMove(int x, int y, int p) { return PenDown(x, y, p); }

bool CPtyBoardSimulator::PenUp(int x, int y) {
  return SendRaw(boardcmd::MakePenFrame(boardcmd::kKindPos, boardcmd::kSubRange, x, y, 0));
}

bool CPtyBoardSimulator::Key(int hardKey, int softKey) { return SendRaw(boardcmd::MakeKeyFrame(1, hardKey, softKey, 0)); }

bool CPtyBoardSimulator::SendRaw(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (m_master < 0) {
    return false;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void CPtyBoardSimulator::Unplug() {
  {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_master < 0) {
      return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }
  // The reader must be off the master before it is closed.
  if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id()) {
    m_reader.join();
  }
  std::lock_guard<std::mutex> lock(m_writeMutex);
  ::close(m_master);
  m_master = -1;
}

std::vector<CPtyBoardSimulator::Command> CPtyBoardSimulator::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_commands;
}

bool CPtyBoardSimulator::WaitForCommands(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, timeout, [&] { return m_commands.size() >= n; });
}

void CPtyBoardSimulator::ReadLoop(int fd, int wakeFd) {
  std::uint8_t chunk[1024];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      }
      return;
    }
    m_pending.insert(m_pending.end(), chunk, chunk + n);
    const int consumed = boardframes::ScanBoardFrames(
        m_pending.data(), static_cast<int>(m_pending.size()), [](const std::uint8_t*) {},
        [this](int cmd, const std::uint8_t* payload, int length) { OnCommand(cmd, payload, length); });
    m_pending.erase(m_pending.begin(), m_pending.begin() + consumed);
  }
}

void CPtyBoardSimulator::OnCommand(int cmd, const std::uint8_t* payload, int length) {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> answer;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.push_back({cmd, std::vector<std::uint8_t>(payload, payload + length), now});
    if (cmd == kCmdSerial) {
      m_serial.assign(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length));
    } else if (cmd == kCmdNetSettings && length >= 10) {
      const int s = payload[8];
      const int w = payload[9];
      if (10 + s + w <= length) {
        for (int i = 0; i < 4; ++i) {
          m_net.ip[static_cast<std::size_t>(i)] = payload[2 + i];
        }
        m_net.port = (payload[6] << 8) | payload[7];
        m_net.ssid.assign(reinterpret_cast<const char*>(payload + 10), static_cast<std::size_t>(s));
        m_net.password.assign(reinterpret_cast<const char*>(payload + 10 + s), static_cast<std::size_t>(w));
      }
    } else if (cmd == kCmdNetQuery) {
      const std::vector<std::uint8_t> body = QueryReply();
      answer = boardcmd::MakeCmdFrame(kCmdNetReply, body.data(), static_cast<int>(body.size()));
    }
  }
  m_cv.notify_all();
  if (cmd == kCmdInfoRequest) {
    Identify();
  } else if (!answer.empty()) {
    SendRaw(answer);
  }
}

// Body of the 0x32 answer: two unused bytes, IP octets, port high byte first,
// SSID and password lengths, then their bytes. Caller holds m_mutex.
std::vector<std::uint8_t> CPtyBoardSimulator::QueryReply() const {
  if (m_queryBody) {
    return *m_queryBody;
  }
  std::vector<std::uint8_t> body{0, 0};
  for (int octet : m_net.ip) {
    body.push_back(static_cast<std::uint8_t>(octet));
  }
  body.push_back(static_cast<std::uint8_t>((m_net.port >> 8) & 0xFF));
  body.push_back(static_cast<std::uint8_t>(m_net.port & 0xFF));
  body.push_back(static_cast<std::uint8_t>(m_net.ssid.size()));
  body.push_back(static_cast<std::uint8_t>(m_net.password.size()));
  body.insert(body.end(), m_net.ssid.begin(), m_net.ssid.end());
  body.insert(body.end(), m_net.password.begin(), m_net.password.end());
  return body;
}
