#include "net/sendtesttable.h"

#include "net/qzboardinfo.h"

CSendTestTable::Entry* CSendTestTable::FindLive(const tagQZBoardInfo* board) {
  const auto it = m_entries.find(board);
  if (it == m_entries.end()) return nullptr;
  // A live weak reference points at the caller's record: no two live records
  // share an address.
  if (it->second.board.expired()) {
    m_entries.erase(it);
    return nullptr;
  }
  return &it->second;
}

void CSendTestTable::Start(const std::shared_ptr<tagQZBoardInfo>& board) {
  if (!board) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::erase_if(m_entries, [](const auto& entry) { return entry.second.board.expired(); });
  m_entries.insert_or_assign(board.get(), Entry{board, {}});
}

void CSendTestTable::StopAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_entries.clear();
}

std::optional<tagSendTestCounts> CSendTestTable::Counts(const std::shared_ptr<tagQZBoardInfo>& board) const {
  if (!board) return std::nullopt;
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(board.get());
  if (it == m_entries.end() || it->second.board.expired()) return std::nullopt;
  return it->second.counts;
}

std::optional<tagSendTestCounts> CSendTestTable::CountFrame(const tagQZBoardInfo& board, int counter) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Entry* entry = FindLive(&board);
  if (entry == nullptr) return std::nullopt;
  entry->counts.received = counter;
  ++entry->counts.expected;
  return entry->counts;
}
