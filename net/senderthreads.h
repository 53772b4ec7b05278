// The data clients' sender threads. A sender ends by itself once its client
// leaves its loop; its thread is joined later on the UI thread (when the next
// sender starts, or at Stop), so no socket thread ever waits for one.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CSenderThreads {
 public:
  CSenderThreads() = default;
  CSenderThreads(const CSenderThreads&) = delete;
  CSenderThreads& operator=(const CSenderThreads&) = delete;
  // Joins every thread; their bodies must have been told to end.
  ~CSenderThreads() { JoinAll(); }

  // Runs body on a new thread; `keep` stays alive until the thread is joined.
  // First joins the threads that have ended. UI thread.
  void Start(std::shared_ptr<void> keep, std::function<void()> body);
  // Joins every thread; the caller told their bodies to end. UI thread.
  void JoinAll();

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<void> keep;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex m_mutex;
  std::vector<Entry> m_entries;  // under m_mutex
};
