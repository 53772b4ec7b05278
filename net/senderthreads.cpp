#include "net/senderthreads.h"

#include <algorithm>

void CSenderThreads::Start(std::shared_ptr<void> keep, std::function<void()> body) {
  std::vector<Entry> ended;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto firstEnded = std::stable_partition(m_entries.begin(), m_entries.end(),
                                            [](const Entry& e) { return !e.ended->load(); });
    std::move(firstEnded, m_entries.end(), std::back_inserter(ended));
    m_entries.erase(firstEnded, m_entries.end());
    Entry entry;
    entry.keep = std::move(keep);
    entry.ended = std::make_shared<std::atomic<bool>>(false);
    entry.thread = std::thread([body = std::move(body), ended = entry.ended] {
      body();
      ended->store(true);
    });
    m_entries.push_back(std::move(entry));
  }
  for (Entry& e : ended) {
    e.thread.join();  // past its body: returns at once
  }
}

void CSenderThreads::JoinAll() {
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    entries.swap(m_entries);
  }
  for (Entry& e : entries) {
    if (e.thread.joinable()) {
      e.thread.join();
    }
  }
}
