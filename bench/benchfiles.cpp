#include "bench/benchfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/helpers.h"
#include "platform/modulepath.h"

namespace qz::bench {

std::string ReadFileToString(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fputs("Open file fail\n", stdout);
    return {};
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

namespace {

bool Fail(std::string* reason, int error) {
  if (reason != nullptr) *reason = std::strerror(error);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string* reason) {
  // Truncating in place would leave a fragment of the old file on a full disk.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(reason, errno);
  // The new file keeps the old one's permissions, or the usual ones of a new file.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  int error = 0;
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Fail(reason, error);
  }
  // The rename itself reaches the disk with its folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string SaveFailedText(const std::string& path, const std::string& reason) {
  return "保存失败:" + path + " (" + reason + ")";
}

std::string DefaultRequestPath() { return qz::platform::BuildModulePath("recg", "test.in"); }

std::string ResultPathFor(const std::string& requestPath) {
  const size_t slash = requestPath.find_last_of('/');
  const size_t dot = requestPath.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? requestPath.substr(0, dot) : requestPath) + ".out";
}

bool SaveRequestFile(const std::string& path, std::string_view requestUtf8, std::string* reason) {
  return WriteFileBytes(path, Utf8ToAnsi(requestUtf8), reason);
}

std::string ReadRequestText(const std::string& path) {
  std::string bytes = ReadFileToString(path);
  std::string joined;
  joined.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\r' && c != '\n') joined += c;
  }
  return AnsiToUtf8(joined);
}

std::string ReadRequestBody(const std::string& path) { return AnsiToUtf8(ReadFileToString(path)); }

std::string AnswerToGbk(int conversionFlag, std::string answer) {
  if (conversionFlag == 1) return answer;
  return Utf8ToAnsi(answer);
}

bool SaveResultFile(const std::string& requestPath, std::string_view answerGbk, std::string* reason) {
  return WriteFileBytes(ResultPathFor(requestPath), answerGbk, reason);
}

std::string ReadResultText(const std::string& path) { return AnsiToUtf8(ReadFileToString(path)); }

}  // namespace qz::bench
