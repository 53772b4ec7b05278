// The senders waiting for one board's next point. The board's writer notifies
// after publishing each point; while nobody waits that costs one load.
//
// No point is missed: a waiter registers before it reads the point count, and
// the writer stores the count before it reads the number of waiters, all in
// sequentially consistent order, so one of them always sees the other.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

class CSenderWake;

class CPointWaiters {
 public:
  CPointWaiters() = default;
  CPointWaiters(const CPointWaiters&) = delete;
  CPointWaiters& operator=(const CPointWaiters&) = delete;

  // The waiter stays listed until Remove; it must outlive that. Any thread.
  void Add(CSenderWake& wake);
  void Remove(CSenderWake& wake);
  // After the point count was stored (sequentially consistent). The writer.
  void Notify();
  // How many are listed now. Any thread.
  int Count() const { return m_nCount.load(); }

 private:
  std::atomic<int> m_nCount{0};
  std::mutex m_mutex;
  std::vector<CSenderWake*> m_waiters;  // under m_mutex
};
