// libFuzzer entry: a whole settings file read the way the program starts: every
// section the configuration reads (system settings, keys, secrets, presets,
// limits, the board list) and the attached board's [Device] Path. Whatever the
// file holds, the limits stay positive and the batch bound too.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/serverconfig.h"
#include "device/devicelib.h"
#include "fuzz/fuzzinput.h"
#include "platform/codepage.h"

namespace {

const std::string& IniPath() {
  static const std::string path = [] {
    char name[] = "/tmp/config_fuzz_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = IniPath();
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) std::abort();
  }
  const std::wstring widePath(path.begin(), path.end());
  CServerConfig config;
  config.SetIniPath(widePath);
  config.ReadConfig();
  (void)config.ReadBoardInfo();
  const tagServerLimits limits = config.GetLimits();
  if (limits.nPenFramesPerSecond <= 0 || limits.nBoardPointsMax <= 0 || limits.nMeetingsPerClient <= 0 ||
      limits.nMembersPerMeeting <= 0 || limits.nIdentifyTimeout <= 0) {
    std::abort();
  }
  if (config.GetBatchTimeout() <= 0) std::abort();
  if (config.GetAppKeys().size() != config.GetHmacKeys().size()) std::abort();
  for (const int index : {1, 2}) (void)config.GetClassPreset(index);
  (void)CDeviceLib::DevicePathSetting(widePath);
  return 0;
}
