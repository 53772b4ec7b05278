#include "net/pointpagepool.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {
// How often the worker looks at the pool: a burst that drains it is refilled
// within this, long before the same boards fill their next pages.
constexpr CPointPagePool::Millis kRefillPeriod{20};

CPointPagePool::Page NewPage() { return std::make_unique<tagQZDataPacket[]>(tagQZDataBlock::kPageSize); }
}  // namespace

CPointPagePool::CPointPagePool(Millis slot, int holdSlots) : m_slot(slot), m_nHoldSlots(holdSlots) {}

CPointPagePool::~CPointPagePool() { Stop(); }

bool CPointPagePool::Start() {
  // Pages taken while stopped count as demand of the first slot.
  m_slotStart = std::chrono::steady_clock::now();
  return m_worker.Start([this] { return Refill(); });
}

void CPointPagePool::Stop() { m_worker.Stop(); }

CPointPagePool::Page CPointPagePool::Take() {
  m_taken.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ready.empty()) {
      Page page = std::move(m_ready.back());
      m_ready.pop_back();
      return page;
    }
  }
  m_worker.Wake();
  return NewPage();
}

std::size_t CPointPagePool::Ready() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ready.size();
}

CPointPagePool::Millis CPointPagePool::Refill() {
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t taken = m_taken.load(std::memory_order_relaxed);
  m_demand[static_cast<std::size_t>(m_nSlot)] += taken - m_takenSeen;
  m_takenSeen = taken;
  while (now - m_slotStart >= m_slot) {
    m_slotStart += m_slot;
    m_nSlot = (m_nSlot + 1) % kSlots;
    m_demand[static_cast<std::size_t>(m_nSlot)] = 0;
    ++m_nHeldFor;
  }
  const std::uint64_t demand = std::accumulate(m_demand.begin(), m_demand.end(), std::uint64_t{0});
  const std::size_t target = std::clamp<std::size_t>(static_cast<std::size_t>(demand), kMinReady, kMaxReady);
  if (target >= m_nHeldTarget || m_nHeldFor >= m_nHoldSlots) {
    m_nHeldTarget = target;
    m_nHeldFor = 0;
  }

  std::size_t ready = Ready();
  // Made and freed outside the lock: that is the slow part, and takers must not wait on it.
  std::vector<Page> made;
  while (ready + made.size() < target) made.push_back(NewPage());
  std::vector<Page> spare;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Page& page : made) m_ready.push_back(std::move(page));
    // Twice the demand stays, so a pool that follows a steady stream is not
    // trimmed and refilled by turns, and a burst's pages stay while it is held.
    while (m_ready.size() > 2 * std::max(target, m_nHeldTarget)) {
      spare.push_back(std::move(m_ready.back()));
      m_ready.pop_back();
    }
  }
  return kRefillPeriod;
}
