// The single-instance lock: an advisory lock (flock) on a file named after the
// instance in the user's runtime folder. The kernel drops the lock when the
// process ends, however it ends, so a crashed instance never blocks the next one.
#pragma once

#include <string>

class CInstanceLock {
 public:
  enum class Result {
    kAcquired,  // this process is the one instance
    kBusy,      // another process holds the lock
    kFailed,    // the lock file could not be opened; the caller decides
  };

  // Owns the lock file's descriptor; not copyable.
  explicit CInstanceLock(std::string name);
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // Takes the lock without waiting. Once acquired, further calls return
  // kAcquired again. Not thread safe; call once, early in main.
  Result Acquire();
  // Lets the lock go (the destructor does the same). Not thread safe.
  void Release();

  // Full path of the lock file. Any thread.
  const std::string& Path() const { return m_strPath; }
  // errno of the failed open, 0 otherwise.
  int LastError() const { return m_nError; }

  // Folder of the lock files: $QZ_INSTANCE_DIR (tests), else $XDG_RUNTIME_DIR,
  // else /tmp. Any thread.
  static std::string LockFolder();

 private:
  std::string m_strPath;
  int m_fd = -1;
  int m_nError = 0;
};
