#include "app/eventloop.h"

#include <exception>
#include <vector>

#include "common/log.h"

CEventLoop::~CEventLoop() = default;

bool CEventLoop::PostTask(LoopTask task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_quitQueued) {
      m_queue.push_back(Item{std::move(task), false});
      m_cv.notify_one();
    }
  }
  if (task) return false;  // refused: its payload goes here, outside the lock
  Wake();
  return true;
}

CEventLoop::TimerId CEventLoop::RunAt(Clock::time_point when, LoopTask task) {
  TimerId id = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_quitQueued) {
      id = m_nextTimer++;
      m_timers.emplace(std::make_pair(when, id), std::move(task));
      m_timerIndex.emplace(id, when);
      m_cv.notify_one();
    }
  }
  if (id == 0) return 0;
  Wake();
  return id;
}

bool CEventLoop::CancelTimer(TimerId id) {
  LoopTask dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_timerIndex.find(id);
    if (it == m_timerIndex.end()) return false;
    auto node = m_timers.find(std::make_pair(it->second, id));
    dropped = std::move(node->second);
    m_timers.erase(node);
    m_timerIndex.erase(it);
  }
  return true;
}

void CEventLoop::Quit() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_quitQueued) return;
    m_quitQueued = true;
    m_queue.push_back(Item{LoopTask(), true});
    m_cv.notify_one();
  }
  Wake();
}

bool CEventLoop::IsQuitting() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_quitQueued;
}

bool CEventLoop::IsInLoopThread() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_loopThread == std::this_thread::get_id();
}

bool CEventLoop::IsCurrent() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_loopThread == std::thread::id() || m_loopThread == std::this_thread::get_id();
}

void CEventLoop::Wake() {
  if (m_wakeup) m_wakeup();
}

bool CEventLoop::TakeNext(std::unique_lock<std::mutex>&, Item& out,
                          std::optional<Clock::time_point>& next) {
  next.reset();
  if (!m_timers.empty()) {
    auto first = m_timers.begin();
    if (first->first.first <= Clock::now()) {
      out.task = std::move(first->second);
      out.quit = false;
      m_timerIndex.erase(first->first.second);
      m_timers.erase(first);
      return true;
    }
    next = first->first.first;
  }
  if (m_queue.empty()) return false;
  out = std::move(m_queue.front());
  m_queue.pop_front();
  return true;
}

void CEventLoop::Finish(std::unique_lock<std::mutex>& lock) {
  m_finished = true;
  std::deque<Item> queue;
  queue.swap(m_queue);
  std::map<std::pair<Clock::time_point, TimerId>, LoopTask> timers;
  timers.swap(m_timers);
  m_timerIndex.clear();
  lock.unlock();
  // Payloads left behind are freed outside the lock: their destructors may post.
}

void CEventLoop::RunTask(LoopTask& task) {
  // A failing handler must not take the whole server down with it; the next
  // event still runs, as the desktop message loop would do.
  if (!task) return;
  try {
    task();
  } catch (const std::exception& e) {
    QZLOG("Error==>UI task failed: " << e.what());
  } catch (...) {
    QZLOG("Error==>UI task failed");
  }
}

void CEventLoop::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_loopThread = std::this_thread::get_id();
  while (!m_finished) {
    Item item;
    std::optional<Clock::time_point> next;
    if (!TakeNext(lock, item, next)) {
      if (next) m_cv.wait_until(lock, *next);
      else m_cv.wait(lock);
      continue;
    }
    if (item.quit) {
      Finish(lock);
      return;
    }
    lock.unlock();
    RunTask(item.task);
    item.task = LoopTask();  // the payload goes before the lock is taken again
    lock.lock();
  }
}

std::optional<CEventLoop::Clock::time_point> CEventLoop::RunPending() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_loopThread = std::this_thread::get_id();
  // Bounded by what is there now, so a task that posts again cannot starve the
  // outside driver; the rest waits for the next call.
  std::size_t budget = m_queue.size();
  const auto now = Clock::now();
  for (auto it = m_timers.begin(); it != m_timers.end() && it->first.first <= now; ++it) ++budget;
  std::optional<Clock::time_point> next;
  while (!m_finished && budget > 0) {
    Item item;
    if (!TakeNext(lock, item, next)) return next;
    --budget;
    if (item.quit) {
      Finish(lock);
      return std::nullopt;
    }
    lock.unlock();
    RunTask(item.task);
    item.task = LoopTask();
    lock.lock();
  }
  if (m_finished) return std::nullopt;
  if (!m_queue.empty()) return Clock::now();
  if (!m_timers.empty()) return m_timers.begin()->first.first;
  return std::nullopt;
}
