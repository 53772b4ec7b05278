#include "device/devicelib.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boardproto/boardcmd.h"
#include "boardproto/boardframescanner.h"
#include "common/boardpenrules.h"
#include "common/helpers.h"
#include "common/inifile.h"
#include "common/log.h"
#include "common/serverconfig.h"

namespace {
constexpr int kDefaultXRange = 50800;
constexpr int kDefaultYRange = 30480;
constexpr int kDefaultPressureRange = 8192;
constexpr int kWriteWaitMs = 1000;

int Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

float Fraction(int value, int range) {
  if (range <= 0) {
    return 0.0f;
  }
  return std::clamp(static_cast<float>(value) / static_cast<float>(range), 0.0f, 1.0f);
}

// Text up to the first zero byte, cut to what a 32-byte record field holds.
std::string FieldText(const std::uint8_t* payload, int length) {
  int n = 0;
  while (n < length && n < 31 && payload[n] != 0) {
    ++n;
  }
  return std::string(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(n));
}

void CopyField(char (&field)[32], const std::string& text) {
  const std::size_t n = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}
}  // namespace

CDeviceLib::CDeviceLib()
    : m_xRange(kDefaultXRange), m_yRange(kDefaultYRange), m_pressureRange(kDefaultPressureRange) {}

CDeviceLib::~CDeviceLib() { CloseDevice(); }

CDeviceLib& CDeviceLib::Process() {
  static CDeviceLib lib;
  return lib;
}

void CDeviceLib::SetDevicePath(std::string path) {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_configuredPath = std::move(path);
}

std::string CDeviceLib::DevicePathSetting(const std::wstring& iniPath) {
  std::wstring path;
  CIniFile(iniPath).GetString(L"Device", L"Path", path);
  return WideToUtf8(path);
}

std::string CDeviceLib::ResolveDevicePath() const {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!m_configuredPath.empty()) {
      return m_configuredPath;
    }
  }
  if (const char* env = std::getenv(kPathVariable); env != nullptr && *env != '\0') {
    return env;
  }
  std::string found;
  glob_t g{};
  if (glob("/dev/ttyACM*", 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
    found = g.gl_pathv[0];  // glob sorts, so ttyACM0 comes first
  }
  globfree(&g);
  return found;
}

void CDeviceLib::ResetLib() {
  CloseDevice();
  RegisterPenCallBack(nullptr, nullptr);
  RegisterDeviceCallBack(nullptr, nullptr);
  RegisterCmdCallBack(nullptr, nullptr);
  RegisterHardKeyCallBack(nullptr, nullptr);
  RegisterSoftKeyCallBack(nullptr, nullptr);
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_penMode = 0;
  m_flags = 1;
  std::fill(std::begin(m_area), std::end(m_area), 0);
  std::fill(std::begin(m_options), std::end(m_options), 0);
  m_serial.clear();
}

int CDeviceLib::OpenDevice(int /*arg*/) {
  {
    std::lock_guard<std::mutex> io(m_ioMutex);
    if (m_fd >= 0 && m_connected.load()) {
      return 1;
    }
  }
  CloseDevice();  // a reader that saw an unplug has ended; collect it
  const std::string path = ResolveDevicePath();
  if (path.empty()) {
    QZLOG("Device open: no device node (set " << kPathVariable << ")");
    return 0;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    QZLOG("Device open failed:" << path << " errno " << errno);
    return 0;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    QZLOG("Device open: not a terminal device:" << path);
    ::close(fd);
    return 0;
  }
  // Raw bytes both ways: no echo, no line editing, no character translation.
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  tio.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    QZLOG("Device open: raw mode refused:" << path << " errno " << errno);
    ::close(fd);
    return 0;
  }
  ::tcflush(fd, TCIFLUSH);
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    return 0;
  }
  std::string node = path.substr(path.find_last_of('/') + 1);
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_nodeName = std::move(node);
    m_serial.clear();
  }
  m_buf.clear();
  m_penDown = false;
  m_movesSinceDown = 0;
  m_count = 0;
  {
    std::lock_guard<std::mutex> io(m_ioMutex);
    m_fd = fd;
    m_wakeFd = wake;
    m_openedAt = std::chrono::steady_clock::now();
    m_connected.store(true);
  }
  m_reader = std::thread([this, fd, wake] { ReadLoop(fd, wake); });
  QZLOG("Device opened:" << path);
  ReadCommand(2);
  return 1;
}

void CDeviceLib::StopReader() {
  {
    std::lock_guard<std::mutex> io(m_ioMutex);
    if (m_wakeFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
  }
  if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id()) {
    m_reader.join();
  }
}

void CDeviceLib::CloseDevice() {
  StopReader();
  std::lock_guard<std::mutex> io(m_ioMutex);
  if (m_reader.joinable()) {
    return;  // called from a callback: the reader closes up when it returns
  }
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_wakeFd >= 0) {
    ::close(m_wakeFd);
    m_wakeFd = -1;
  }
  m_connected.store(false);
}

int CDeviceLib::GetConnectState() const { return m_connected.load() ? 1 : 0; }

void CDeviceLib::GetDeviceInfo(QZDeviceInfo* info) const {
  if (info == nullptr) {
    return;
  }
  *info = QZDeviceInfo{};
  std::lock_guard<std::mutex> lock(m_stateMutex);
  CopyField(info->szDeviceName, m_nodeName);
  CopyField(info->szSerial, m_serial);
}

int CDeviceLib::GetDeviceValue() const { return 1; }

int CDeviceLib::GetPenMode() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_penMode;
}

int CDeviceLib::SetPenMode(int mode, int /*arg*/) {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_penMode = mode;
  return m_penMode;
}

int CDeviceLib::GetFlags() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_flags;
}

void CDeviceLib::SetFlags(int flags) {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_flags = flags;
}

void CDeviceLib::SetOutputArea(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_area[0] = left;
  m_area[1] = top;
  m_area[2] = right;
  m_area[3] = bottom;
}

void CDeviceLib::SetDeviceOptions(int a, int b, int c, int d) {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_options[0] = a;
  m_options[1] = b;
  m_options[2] = c;
  m_options[3] = d;
}

int CDeviceLib::SetCommand(const std::uint8_t* bytes, int count) {
  if (bytes == nullptr || count <= 0) {
    return 0;
  }
  std::lock_guard<std::mutex> io(m_ioMutex);
  if (m_fd < 0 || !m_connected.load()) {
    return 0;
  }
  int sent = 0;
  while (sent < count) {
    const ssize_t n = ::write(m_fd, bytes + sent, static_cast<std::size_t>(count - sent));
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      QZLOG("Device write failed: errno " << errno);
      return 0;
    }
    // The board is not taking bytes right now: wait a while, never for ever.
    pollfd p{m_fd, POLLOUT, 0};
    if (::poll(&p, 1, kWriteWaitMs) <= 0) {
      QZLOG("Device write: the board took " << sent << " of " << count << " bytes");
      return 0;
    }
  }
  return sent;
}

int CDeviceLib::ReadCommand(int what) {
  const std::uint8_t payload = static_cast<std::uint8_t>(what);
  const std::vector<std::uint8_t> frame = boardcmd::MakeCmdFrame(kInfoRequestCmd, &payload, 1);
  return SetCommand(frame.data(), static_cast<int>(frame.size())) > 0 ? 1 : 0;
}

void CDeviceLib::RegisterPenCallBack(QZPenCallBack callback, void* user) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  m_pen = {callback, user};
}

void CDeviceLib::RegisterDeviceCallBack(QZDeviceCallBack callback, void* user) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  m_device = {callback, user};
}

void CDeviceLib::RegisterCmdCallBack(QZCmdCallBack callback, void* user) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  m_cmd = {callback, user};
}

void CDeviceLib::RegisterHardKeyCallBack(QZKeyCallBack callback, void* user) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  m_hardKey = {callback, user};
}

void CDeviceLib::RegisterSoftKeyCallBack(QZKeyCallBack callback, void* user) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  m_softKey = {callback, user};
}

void CDeviceLib::ReadLoop(int fd, int wakeFd) {
  std::uint8_t chunk[1024];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (fds[1].revents != 0) {
      return;  // closed by the owner: no event
    }
    if (fds[0].revents == 0) {
      continue;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      OnBytes(chunk, static_cast<int>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    }
    break;  // end of file or an I/O error: the board is gone
  }
  OnUnplugged();
}

void CDeviceLib::OnUnplugged() {
  {
    std::lock_guard<std::mutex> io(m_ioMutex);
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
    m_connected.store(false);
  }
  QZLOG("Device unplugged");
  DeliverDevice(kQZDevConnectChanged);
}

void CDeviceLib::OnBytes(const std::uint8_t* data, int length) {
  m_buf.insert(m_buf.end(), data, data + length);
  const int total = static_cast<int>(m_buf.size());
  const int consumed = boardframes::ScanBoardFrames(
      m_buf.data(), total, [this](const std::uint8_t* f) { OnPenFrame(f); },
      [this](int cmd, const std::uint8_t* payload, int n) { OnCmdFrame(cmd, payload, n); });
  const int rest = total - consumed;
  if (rest >= boardframes::kBoardTailMax) {
    m_buf.clear();
  } else {
    m_buf.erase(m_buf.begin(), m_buf.begin() + consumed);
  }
}

void CDeviceLib::OnPenFrame(const std::uint8_t* f) {
  const int kind = f[2] & 3;
  const int sub = f[3] & 0x0F;
  if (kind == boardcmd::kKindKey) {
    if (sub == 1) {
      if (f[4] != 0) {
        DeliverKey(true, f[4]);
      }
      if (f[5] != 0) {
        DeliverKey(false, f[5]);
      }
    }
    return;
  }
  if (kind != boardcmd::kKindPos || sub > boardcmd::kSubRange) {
    return;
  }
  int x = Le16(f + 4);
  int y = Le16(f + 6);
  const int p = Le16(f + 8);
  int event = 0;
  if (sub == boardcmd::kSubTouch) {
    if (!m_penDown) {
      if (x < 1 || y < 1) {
        return;  // a touch without a position cannot start a stroke
      }
      m_penDown = true;
      m_movesSinceDown = 0;
      event = 1;
    } else {
      event = 2;
    }
  } else {
    if (!m_penDown) {
      return;  // hovering: nothing to draw
    }
    m_penDown = false;
    event = 3;
  }
  if (boardrules::LacksPosition(x, y)) {
    x = m_lastX;
    y = m_lastY;
  }

  QZPenRecord rec;
  rec.event = event;
  rec.x = x;
  rec.y = y;
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    rec.fracX = Fraction(x, m_xRange);
    rec.fracY = Fraction(y, m_yRange);
    rec.pressure = Fraction(p, m_pressureRange);
    rec.outX = m_area[0] + static_cast<int>(rec.fracX * static_cast<float>(m_area[2] - m_area[0]) + 0.5f);
    rec.outY = m_area[1] + static_cast<int>(rec.fracY * static_cast<float>(m_area[3] - m_area[1]) + 0.5f);
  }
  rec.time = static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_openedAt).count());
  if (event == 2) {
    // A sharp turn: the curve should reach the corner instead of cutting it.
    if (m_movesSinceDown >= 1) {
      const long dot = static_cast<long>(m_lastX - m_prevX) * (x - m_lastX) +
                       static_cast<long>(m_lastY - m_prevY) * (y - m_lastY);
      if (dot < 0) {
        rec.kind = 5;
      }
    }
    ++m_movesSinceDown;
  }
  rec.count = ++m_count;
  m_prevX = m_lastX;
  m_prevY = m_lastY;
  m_lastX = x;
  m_lastY = y;
  Deliver(rec);
}

void CDeviceLib::OnCmdFrame(int cmd, const std::uint8_t* payload, int length) {
  switch (cmd) {
    case boardcmd::kCmdBoardId: {
      {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_serial = FieldText(payload, length);
      }
      DeliverDevice(kQZDevInfoReady);
      return;
    }
    case boardcmd::kCmdModeSize:
      if (length == boardrules::kModeSizeLen) {
        const boardrules::tagModeSize m = boardrules::ReadModeSize(payload);
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // A zero range would divide by zero: keep what we had.
        if (m.Applies() && m.xRange > 0 && m.yRange > 0 && m.pressureRange > 0) {
          m_xRange = m.xRange;
          m_yRange = m.yRange;
          m_pressureRange = m.pressureRange;
        }
      }
      return;
    case boardcmd::kCmdReply: {
      // The board's heartbeat: answered as the board server answers it, or the
      // board takes its link for lost.
      static const std::vector<std::uint8_t> kAnswer = HexToBytes(CServerConfig::kCmd0EReply);
      SetCommand(kAnswer.data(), static_cast<int>(kAnswer.size()));
      return;
    }
    case boardcmd::kCmdStrength:
    case boardcmd::kCmdLFlag:
      return;
    default:
      break;
  }
  if (length > QZCmdReply::kBodyMax) {
    QZLOG("Device reply refused: command " << cmd << " with " << length << " bytes");
    return;
  }
  auto reply = std::make_unique<QZCmdReply>();
  reply->code = cmd;
  reply->length = length;
  std::memcpy(reply->body, payload, static_cast<std::size_t>(length));
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  if (m_cmd.fn != nullptr) {
    m_cmd.fn(reply.get(), m_cmd.user);
  }
}

void CDeviceLib::Deliver(const QZPenRecord& record) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  if (m_pen.fn != nullptr) {
    m_pen.fn(&record, m_pen.user);
  }
}

void CDeviceLib::DeliverDevice(int code) {
  const QZDeviceEvent ev{code};
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  if (m_device.fn != nullptr) {
    m_device.fn(&ev, m_device.user);
  }
}

void CDeviceLib::DeliverKey(bool hard, int key) {
  std::lock_guard<std::recursive_mutex> lock(m_cbMutex);
  const Slot<QZKeyCallBack>& slot = hard ? m_hardKey : m_softKey;
  if (slot.fn != nullptr) {
    slot.fn(key, slot.user);
  }
}
