#include "net/uploadtable.h"

#include <utility>

#include "net/qzboardinfo.h"

CUploadTable::Entry& CUploadTable::Follow(const std::shared_ptr<tagQZBoardInfo>& board) {
  const unsigned clears = board->GetClearCount();
  auto it = m_entries.find(board);
  if (it == m_entries.end()) {
    std::erase_if(m_entries, [](const auto& entry) { return entry.first.expired(); });
    it = m_entries.try_emplace(std::weak_ptr<tagQZBoardInfo>(board)).first;
    // Clears before the table saw the record leave a fresh cursor as it is.
    it->second.clears = clears;
  }
  Entry& entry = it->second;
  if (entry.clears != clears) {
    entry.clears = clears;
    entry.cursor.Restart();
  }
  return entry;
}

CUploadTable::State CUploadTable::Current(const std::shared_ptr<tagQZBoardInfo>& board) const {
  if (!board) return State{};
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(board);
  if (it == m_entries.end()) return State{};
  State state = it->second.cursor.Current();
  // A clear not yet followed reads as the restart it will be.
  if (it->second.clears != board->GetClearCount()) state.position = 0;
  return state;
}

std::optional<CUploadTable::Pass> CUploadTable::BeginPass(const std::shared_ptr<tagQZBoardInfo>& board,
                                                          int maxPoints) {
  if (!board) return std::nullopt;
  std::lock_guard<std::mutex> lock(m_mutex);
  return Follow(board).cursor.BeginPass(board->GetPointCount(), maxPoints);
}

bool CUploadTable::EndPass(const std::shared_ptr<tagQZBoardInfo>& board, const Pass& pass) {
  if (!board) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  // A clear during the pass is a request during the pass: the pass is stale.
  return Follow(board).cursor.EndPass(pass);
}

std::string CUploadTable::GetUpstreamId(const std::shared_ptr<tagQZBoardInfo>& board) const {
  if (!board) return {};
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(board);
  return it == m_entries.end() ? std::string() : it->second.upstreamId;
}

void CUploadTable::SetUpstreamId(const std::shared_ptr<tagQZBoardInfo>& board, std::string id) {
  if (!board) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  Follow(board).upstreamId = std::move(id);
}
