// libFuzzer entry: an output file named by the recognition service, written to a
// temporary file and read back through the bounded reader, then its content
// extracted and converted. Reading must give the bytes back exactly (up to the
// bound), and extraction must never fail on text the reader accepted in a way
// that breaks its contract.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "net/recgtext.h"

namespace {

const std::string& TempPath() {
  static const std::string path = [] {
    char name[] = "/tmp/recgfile_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

bool RunCase(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return true;
  // The seed picks a bound below, at or above the file's size.
  const std::size_t bound = data[0] % 3 == 0 ? (size - 1) / 2 : data[0] % 3 == 1 ? size - 1 : size + 100;
  const std::string_view bytes = qzfuzz::AsText(data + 1, size - 1);
  {
    const int fd = open(TempPath().c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return true;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) return true;
  }
  std::string read;
  std::string reason;
  const bool ok = ReadRecgOutputFile(TempPath(), read, reason, bound);
  if (ok != (bytes.size() <= bound)) return false;
  if (ok && read != bytes) return false;
  if (!ok && reason.empty()) return false;
  std::string content;
  std::string errorAt;
  if (!ExtractOutputContent(ok ? read : std::string(bytes), content, errorAt)) {
    return errorAt.size() <= 64;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!RunCase(data, size)) std::abort();
  return 0;
}
