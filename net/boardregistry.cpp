#include "net/boardregistry.h"

namespace {
struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kPalette[CBoardRegistry::kPaletteSize] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {14, 14, 14},
};
}  // namespace

std::uint32_t CBoardRegistry::PaletteColor(int index) {
  const Rgb& c = kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize];
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16);
}

CBoardRegistry::Entry& CBoardRegistry::FindOrCreate(const std::string& boardId) {
  if (const auto it = m_mapBoards.find(boardId); it != m_mapBoards.end()) return it->second;
  auto board = std::make_shared<tagQZBoardInfo>(boardId);
  board->m_strNumber = std::to_string(m_settings.NextId());
  board->m_nJoinTime = static_cast<int>(CServerSettings::TickNow() - m_settings.StartTick());
  m_nPaletteIndex = (m_nPaletteIndex + 1) % kPaletteSize;
  board->m_dwColor = PaletteColor(m_nPaletteIndex);
  board->m_dwDrawColor.store(board->m_dwColor);
  m_vecBoards.push_back(board);
  // Keyed by the id as the record keeps it (cut to its longest).
  return m_mapBoards.insert_or_assign(board->m_strBoardId, Entry{board}).first->second;
}

void CBoardRegistry::GoOnline(Entry& entry, std::uint32_t connId, int mode) {
  tagQZBoardInfo& board = *entry.board;
  board.m_dwConnID.store(connId);
  board.m_nMode.store(mode);
  entry.misses = 0;
  board.m_nState.store(kBoardOnline);
  board.m_nConnections.fetch_add(1);
}

std::shared_ptr<tagQZBoardInfo> CBoardRegistry::Online(std::uint32_t connId, const std::string& boardId, int mode,
                                                       bool keepFrameValue) {
  Entry& entry = FindOrCreate(boardId);
  if (!keepFrameValue) {
    entry.board->m_nFrameValue.store(-1);
  }
  GoOnline(entry, connId, mode);
  return entry.board;
}

std::shared_ptr<tagQZBoardInfo> CBoardRegistry::OnlineWithSeq(std::uint32_t connId, const std::string& boardId,
                                                              int mode, int frameValue) {
  Entry& entry = FindOrCreate(boardId);
  // A dropped record comes back like any other: leaving it dropped would let the
  // next sweep delete the record of a board that is streaming.
  if (entry.board->m_nFrameValue.load() < 0) {
    entry.board->m_nFrameValue.store(frameValue);
  }
  GoOnline(entry, connId, mode);
  return entry.board;
}

std::shared_ptr<tagQZBoardInfo> CBoardRegistry::Offline(std::uint32_t connId, const std::string& boardId) {
  const auto it = m_mapBoards.find(boardId);
  if (it == m_mapBoards.end() || it->second.board->m_dwConnID.load() != connId) {
    return nullptr;
  }
  tagQZBoardInfo& board = *it->second.board;
  board.m_nState.store(kBoardOffline);
  board.m_dwConnID.store(0);
  it->second.misses = 0;
  return it->second.board;
}

std::shared_ptr<tagQZBoardInfo> CBoardRegistry::Find(const std::string& boardId) const {
  auto it = m_mapBoards.find(boardId);
  return it == m_mapBoards.end() ? nullptr : it->second.board;
}

int CBoardRegistry::Misses(const std::string& boardId) const {
  auto it = m_mapBoards.find(boardId);
  return it == m_mapBoards.end() ? 0 : it->second.misses;
}

std::shared_ptr<tagQZBoardInfo> CBoardRegistry::FindOnline(const std::string& boardId) const {
  auto board = Find(boardId);
  return board && board->m_nState.load() == kBoardOnline ? board : nullptr;
}

std::shared_ptr<tagQZBoardInfo> CBoardRegistry::FindLive(const std::string& boardId) const {
  auto board = Find(boardId);
  if (!board) {
    return nullptr;
  }
  const int state = board->m_nState.load();
  return state >= kBoardNew && state <= kBoardOnline ? board : nullptr;
}

std::vector<std::shared_ptr<tagQZBoardInfo>> CBoardRegistry::GetBoards() const { return m_vecBoards; }

int CBoardRegistry::Sweep(const std::function<bool(const std::string&)>& hasMember) {
  std::vector<std::size_t> marked;
  for (std::size_t i = 0; i < m_vecBoards.size(); ++i) {
    tagQZBoardInfo* board = m_vecBoards[i].get();
    if (board == nullptr) {
      marked.push_back(i);
      continue;
    }
    const int state = board->m_nState.load();
    if (state == kBoardDropped) {
      marked.push_back(i);
    } else if (state == kBoardOffline && !(hasMember && hasMember(board->m_strBoardId))) {
      const auto found = m_mapBoards.find(board->m_strBoardId);
      if (found != m_mapBoards.end() && found->second.board.get() == board &&
          ++found->second.misses >= kMissesToDrop) {
        board->m_nState.store(kBoardDropped);
      }
    }
  }
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    const auto& board = m_vecBoards[*it];
    if (board) {
      auto found = m_mapBoards.find(board->m_strBoardId);
      if (found != m_mapBoards.end() && found->second.board == board) {
        m_mapBoards.erase(found);
      }
    }
    m_vecBoards.erase(m_vecBoards.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  return static_cast<int>(marked.size());
}

void CBoardRegistry::Clear() {
  m_mapBoards.clear();
  m_vecBoards.clear();
}
