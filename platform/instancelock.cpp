#include "platform/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
std::string FolderFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::string folder(value);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}
}  // namespace

std::string CInstanceLock::LockFolder() {
  std::string folder = FolderFromEnv("QZ_INSTANCE_DIR");
  if (folder.empty()) folder = FolderFromEnv("XDG_RUNTIME_DIR");
  if (folder.empty()) folder = "/tmp";
  return folder;
}

CInstanceLock::CInstanceLock(std::string name) : m_strPath(LockFolder() + "/" + std::move(name)) {}

CInstanceLock::~CInstanceLock() { Release(); }

CInstanceLock::Result CInstanceLock::Acquire() {
  if (m_fd >= 0) return Result::kAcquired;
  // O_NOFOLLOW: in a shared /tmp a planted symbolic link must not make us
  // create or lock some other file.
  int fd = ::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == EACCES) {
    // The file belongs to another user who can read it: flock works on a
    // read-only descriptor as well.
    fd = ::open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    m_nError = errno;
    return Result::kFailed;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::kBusy;
    m_nError = err;
    return Result::kFailed;
  }
  m_nError = 0;
  m_fd = fd;
  return Result::kAcquired;
}

void CInstanceLock::Release() {
  if (m_fd < 0) return;
  // The file stays: removing it would let a newcomer lock a fresh file while an
  // older process still waits on the old one.
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}
