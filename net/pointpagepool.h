// Point pages made ready ahead of the board server's socket threads.
//
// A fresh page costs its page faults (about 100 us on a busy virtual machine),
// and boards that started together fill their pages together: with a thousand
// boards, a socket thread would stop for tens of milliseconds every time their
// pages ran full, and every board on it would wait. A worker keeps as many pages
// ready as were taken in the last few seconds, so that such a burst finds them
// waiting; when none is ready the taker makes its own, as before.
//
// Owned by the board server. Start and Stop from the owner's thread; Take and
// Ready from any thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/periodicworker.h"
#include "net/qzdatapacket.h"

class CPointPagePool {
 public:
  using Page = std::unique_ptr<tagQZDataPacket[]>;
  using Millis = std::chrono::milliseconds;

  // Pages kept ready with no demand, and never more than this many: 4096 pages
  // hold two seconds of 2000 boards' points (about 60 MB).
  static constexpr std::size_t kMinReady = 32;
  static constexpr std::size_t kMaxReady = 4096;
  // Demand is remembered over kSlots slots of `slot` each.
  static constexpr int kSlots = 5;
  // Pages made for a burst stay ready this many slots after it (30 s), however
  // quiet the boards are meanwhile: boards that identified together and start
  // writing a while later fill their first pages together too.
  static constexpr int kHoldSlots = 60;

  // slot: how long one slot of the demand window lasts; holdSlots: how many
  // slots a burst's pages stay (tests shorten both).
  explicit CPointPagePool(Millis slot = Millis(500), int holdSlots = kHoldSlots);
  ~CPointPagePool();
  CPointPagePool(const CPointPagePool&) = delete;
  CPointPagePool& operator=(const CPointPagePool&) = delete;

  // Starts the worker that fills the pool; false when it already runs.
  bool Start();
  // Stops and joins the worker; pages still ready stay for Take.
  void Stop();

  // A page of tagQZDataBlock::kPageSize default points: a ready one, else one
  // made here. Never null. Any thread.
  Page Take();

  // Pages ready now. Any thread.
  std::size_t Ready() const;

 private:
  // One pass of the worker: tops the pool up to the demand, or trims it.
  Millis Refill();

  const Millis m_slot;
  const int m_nHoldSlots;
  mutable std::mutex m_mutex;
  std::vector<Page> m_ready;  // guarded by m_mutex
  std::atomic<std::uint64_t> m_taken{0};
  // The worker's own: pages taken per slot, the newest at m_nSlot.
  std::array<std::uint64_t, kSlots> m_demand{};
  int m_nSlot = 0;
  std::uint64_t m_takenSeen = 0;
  std::chrono::steady_clock::time_point m_slotStart{};
  // The highest target of the last m_nHoldSlots slots, and the slots since it.
  std::size_t m_nHeldTarget = 0;
  int m_nHeldFor = 0;
  CPeriodicWorker m_worker{"PointPages"};
};
