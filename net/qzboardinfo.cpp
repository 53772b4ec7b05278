#include "net/qzboardinfo.h"

#include <cstdio>
#include <utility>

namespace {
std::string CutText(std::string text) {
  if (text.size() > static_cast<std::size_t>(tagQZBoardInfo::kIdMax)) {
    text.resize(tagQZBoardInfo::kIdMax);
  }
  return text;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) {
      out += ',';
    }
    out += items[i];
  }
  out += ']';
  return out;
}
}  // namespace

tagQZBoardInfo::tagQZBoardInfo(std::string boardId) : m_strBoardId(CutText(std::move(boardId))) {
  AppendBlock();
}

tagQZBoardInfo::~tagQZBoardInfo() = default;

void tagQZBoardInfo::AppendBlock() {
  m_vecBlocks.push_back(std::make_unique<tagQZDataBlock>());
  BlockDir* dir = m_pDir.load(std::memory_order_relaxed);
  const int used = static_cast<int>(m_vecBlocks.size());
  if (dir == nullptr || used > dir->capacity) {
    auto grown = std::make_unique<BlockDir>();
    grown->capacity = dir == nullptr ? 4 : dir->capacity * 2;
    grown->blocks = std::make_unique<tagQZDataBlock*[]>(static_cast<std::size_t>(grown->capacity));
    for (int i = 0; dir != nullptr && i < used - 1; ++i) {
      grown->blocks[i] = dir->blocks[i];
    }
    dir = grown.get();
    m_vecDirs.push_back(std::move(grown));
  }
  dir->blocks[used - 1] = m_vecBlocks.back().get();
  // Readers only reach the new block through a count published after this store.
  m_pDir.store(dir, std::memory_order_release);
}

tagQZDataPacket* tagQZBoardInfo::GetPoint(int index) const {
  const BlockDir* dir = m_pDir.load(std::memory_order_acquire);
  if (index < 0 || dir == nullptr) {
    return nullptr;
  }
  const int block = index / tagQZDataBlock::kCapacity;
  if (block >= dir->capacity || dir->blocks[block] == nullptr) {
    return nullptr;
  }
  return dir->blocks[block]->At(index % tagQZDataBlock::kCapacity);
}

tagQZDataPacket* tagQZBoardInfo::NextPointSlot(CPointPagePool* pages) {
  if (m_vecBlocks.empty() || m_vecBlocks.back()->IsFull()) {
    AppendBlock();
  }
  return m_vecBlocks.back()->NextSlot(pages);
}

int tagQZBoardInfo::AddPoint(tagQZDataPacket* slot) {
  tagQZDataBlock& block = *m_vecBlocks.back();
  if (slot == nullptr || slot != block.NextSlot()) {
    return -1;
  }
  ++block.m_nCount;
  const int index = m_nPointCount.load(std::memory_order_relaxed);
  // Sequentially consistent, against AddPointWaiter (see pointwaiters.h).
  m_nPointCount.store(index + 1, std::memory_order_seq_cst);
  m_pointWaiters.Notify();
  return index;
}

int tagQZBoardInfo::AddPointWaiter(CSenderWake& wake) {
  m_pointWaiters.Add(wake);
  return m_nPointCount.load(std::memory_order_seq_cst);
}

void tagQZBoardInfo::BuildStrokeStrings(int xScale, int yScale, int indexScale) {
  std::lock_guard<std::mutex> lock(m_mutex);
  BuildStrokeStringsLocked(xScale, yScale, indexScale);
}

void tagQZBoardInfo::BuildStrokeStringsLocked(int xScale, int yScale, int indexScale) {
  const int count = GetPointCount();
  if (m_nStrokeStart >= count) {
    return;
  }
  std::vector<std::string> xs;
  std::vector<std::string> ys;
  std::vector<std::string> ps;
  const int start = m_nStrokeStart < 0 ? 0 : m_nStrokeStart;
  for (int i = start; i < count; ++i) {
    const tagQZDataPacket* pt = GetPoint(i);
    xs.push_back(std::to_string(static_cast<int>(static_cast<float>(xScale) * pt->m_fNormFlipY)));
    ys.push_back(std::to_string(static_cast<int>(static_cast<float>(yScale) * pt->m_fNormX)));
    if (i == start) {
      char text[64];
      const float first = indexScale != 0
                              ? static_cast<float>(m_vecStrokeX.size()) / static_cast<float>(indexScale)
                              : 0.0f;
      std::snprintf(text, sizeof text, "%f", first);
      ps.emplace_back(text);
    } else {
      ps.emplace_back("1");
    }
  }
  m_vecStrokeX.push_back(JoinList(xs));
  m_vecStrokeY.push_back(JoinList(ys));
  m_vecStrokeP.push_back(JoinList(ps));
}

void tagQZBoardInfo::OnRecordedPoint(int status, int index, int indexScale) {
  if (status != kPenDown && status != kPenUp) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bRecording) {
    return;
  }
  if (status == kPenDown) {
    m_nStrokeStart = index;
  } else {
    BuildStrokeStringsLocked(992, 1404, indexScale);
    m_nStrokeStart = GetPointCount();
    m_bStrokeReady = true;
  }
}

void tagQZBoardInfo::ResetStroke() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const int count = GetPointCount();
  m_nStrokeFirst = count;
  m_nStrokeEnd = count;
  m_nStrokeStart = count;
  m_vecStrokeX.clear();
  m_vecStrokeY.clear();
  m_vecStrokeP.clear();
  m_bStrokeReady = false;
  m_bWaiting = false;
}

void tagQZBoardInfo::StartRecording() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRecording = true;
  }
  ResetStroke();
}

void tagQZBoardInfo::ResumeRecording() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStrokeReady = true;
  m_bRecording = true;
  m_bWaiting = false;
}

void tagQZBoardInfo::StopRecording() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStrokeReady = false;
  m_bRecording = false;
  m_bWaiting = false;
}

void tagQZBoardInfo::MarkSubmitted() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nStrokeEnd = GetPointCount() - 1;
  m_bWaiting = true;
}

bool tagQZBoardInfo::IsRecording() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRecording;
}

bool tagQZBoardInfo::IsStrokeReady() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bStrokeReady;
}

bool tagQZBoardInfo::IsWaiting() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bWaiting;
}

int tagQZBoardInfo::GetStrokeFirstIndex() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nStrokeFirst;
}

int tagQZBoardInfo::GetStrokeEndIndex() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nStrokeEnd;
}

tagStrokeLists tagQZBoardInfo::GetStrokeLists() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return tagStrokeLists{m_vecStrokeX, m_vecStrokeY, m_vecStrokeP};
}

std::string tagQZBoardInfo::GetStrengthText() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strStrength;
}

void tagQZBoardInfo::SetStrengthText(std::string text) {
  text = CutText(std::move(text));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strStrength = std::move(text);
}

void tagQZBoardInfo::ResetDrawPos() {
  m_nPacketBase.store(GetPointCount());
  m_nClears.fetch_add(1);
}

void tagQZBoardInfo::Release() {
  std::lock_guard<std::mutex> recv(m_recvMutex);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecStrokeX.clear();
    m_vecStrokeY.clear();
    m_vecStrokeP.clear();
  }
  m_nPointCount.store(0, std::memory_order_release);
  m_pDir.store(nullptr, std::memory_order_release);
  m_vecDirs.clear();
  m_vecBlocks.clear();
  AppendBlock();
}
