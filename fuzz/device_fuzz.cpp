// libFuzzer entry: what an attached board sends over its serial line, read by the
// device library's own reader from a pseudo-terminal standing for the USB-serial
// device, with every command reply handed to the network-settings parser as the
// set-up dialog does. A marker frame behind the input (after enough filler to
// drop any tail the input left open) says every input byte has been read.
// Checks: pen records come in down, moves, up order with numbers counting from
// 1, keys are never 0, device events are the two documented codes.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boardproto/boardframescanner.h"
#include "device/devicelib.h"
#include "fuzz/netreplycheck.h"

namespace {

constexpr int kMarkerCmd = 0x5A;

struct Terminal {
  int master = -1;
  int slaveKeep = -1;  // holds the terminal open between cases
  std::string path;
};

const Terminal& TheTerminal() {
  static const Terminal terminal = [] {
    Terminal t;
    t.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t.master < 0 || ::grantpt(t.master) != 0 || ::unlockpt(t.master) != 0) std::abort();
    t.path = ::ptsname(t.master);
    t.slaveKeep = ::open(t.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.slaveKeep < 0) std::abort();
    return t;
  }();
  return terminal;
}

struct Seen {
  std::array<std::uint8_t, 8> marker{};
  int markerFd = -1;
  bool ok = true;
  bool down = false;
  int count = 0;
};

int OnPen(const QZPenRecord* r, void* user) {
  auto* seen = static_cast<Seen*>(user);
  if (r->count != seen->count + 1) seen->ok = false;
  seen->count = r->count;
  switch (r->event) {
    case 1:
      if (seen->down) seen->ok = false;
      seen->down = true;
      break;
    case 2:
    case 3:
      if (!seen->down) seen->ok = false;
      seen->down = r->event == 2;
      break;
    default:
      seen->ok = false;
  }
  if (r->kind != 0 && (r->kind != 5 || r->event != 2)) seen->ok = false;
  return 0;
}

int OnDevice(const QZDeviceEvent* ev, void* user) {
  if (ev->code != kQZDevConnectChanged && ev->code != kQZDevInfoReady) static_cast<Seen*>(user)->ok = false;
  return 0;
}

int OnCmd(const QZCmdReply* reply, void* user) {
  auto* seen = static_cast<Seen*>(user);
  if (reply->length < 0 || reply->length > QZCmdReply::kBodyMax) seen->ok = false;
  if (!qzfuzz::NetReplyHolds(reply->code, reply->body, reply->length, QZCmdReply::kBodyMax)) seen->ok = false;
  if (reply->code == kMarkerCmd && reply->length == 8 && std::memcmp(reply->body, seen->marker.data(), 8) == 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(seen->markerFd, &one, sizeof one);
  }
  return 0;
}

int OnKey(int key, void* user) {
  if (key == 0) static_cast<Seen*>(user)->ok = false;
  return 0;
}

// Writes everything to the terminal, reading away what the device sends back
// (its info request) so that neither side stalls.
void WriteAll(int master, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd fd{master, POLLIN | POLLOUT, 0};
    if (::poll(&fd, 1, -1) < 0) continue;
    if ((fd.revents & POLLIN) != 0) {
      std::uint8_t sink[256];
      [[maybe_unused]] const ssize_t r = ::read(master, sink, sizeof sink);
    }
    if ((fd.revents & POLLOUT) != 0) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Terminal& terminal = TheTerminal();
  static std::uint64_t cases = 0;
  Seen seen;
  ++cases;
  std::memcpy(seen.marker.data(), &cases, sizeof cases);
  seen.markerFd = ::eventfd(0, EFD_CLOEXEC);
  CDeviceLib device;
  device.SetDevicePath(terminal.path);
  device.RegisterPenCallBack(OnPen, &seen);
  device.RegisterDeviceCallBack(OnDevice, &seen);
  device.RegisterCmdCallBack(OnCmd, &seen);
  device.RegisterHardKeyCallBack(OnKey, &seen);
  device.RegisterSoftKeyCallBack(OnKey, &seen);
  if (device.OpenDevice(0) != 1) std::abort();
  WriteAll(terminal.master, std::vector<std::uint8_t>(data, data + size));
  // Filler that starts no frame, then the marker, until the marker is seen: an
  // open tail of the input either completes or grows past the bound and is dropped.
  std::vector<std::uint8_t> marker(boardframes::kBoardTailMax + 16, 0);
  const std::uint8_t head[] = {0xFE, 0xFE, kMarkerCmd, 0, 8, 0, 0};
  marker.insert(marker.end(), head, head + sizeof head);
  marker.insert(marker.end(), seen.marker.begin(), seen.marker.end());
  for (;;) {
    WriteAll(terminal.master, marker);
    pollfd fd{seen.markerFd, POLLIN, 0};
    if (::poll(&fd, 1, 100) > 0) break;
  }
  device.RegisterPenCallBack(nullptr, nullptr);
  device.RegisterDeviceCallBack(nullptr, nullptr);
  device.RegisterCmdCallBack(nullptr, nullptr);
  device.RegisterHardKeyCallBack(nullptr, nullptr);
  device.RegisterSoftKeyCallBack(nullptr, nullptr);
  device.CloseDevice();
  ::close(seen.markerFd);
  if (!seen.ok) std::abort();
  return 0;
}
