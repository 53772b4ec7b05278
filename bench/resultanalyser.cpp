#include "bench/resultanalyser.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/benchdata.h"
#include "bench/benchview.h"
#include "common/helpers.h"
#include "common/log.h"

namespace {

constexpr float kCandidateLength = 100.0f;
constexpr int kDrawMargin = 60;  // half a unit around a drawing

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The integer part of 100 times the quotient, over 100.
double Cut2(int a, int b) { return static_cast<double>(static_cast<long long>(100.0 * a / b)) / 100.0; }

bool IsKind(const tagHWRecgElementStruct* e, std::initializer_list<const char*> kinds) {
  return std::any_of(kinds.begin(), kinds.end(), [e](const char* k) { return e->m_strKind == k; });
}

}  // namespace

bool CResultAnalyser::compareElementLength(const tagHWRecgElementStruct* a, const tagHWRecgElementStruct* b) {
  return a->m_fLongestLength > b->m_fLongestLength;
}

void CResultAnalyser::TraceElements() {
  const auto& elements = m_data.m_vecElements;
  for (size_t i = 0; i < elements.size(); ++i) {
    const tagHWRecgElementStruct& e = *elements[i];
    const std::string text = e.IsText() ? AnsiToUtf8(e.m_strLabel) : e.m_strType + ":" + e.m_strKind;
    m_view.Trace(Format("\nBlock :%d  W:H %d:%d ::%s", static_cast<int>(i), e.m_rcBox.Width(), e.m_rcBox.Height(),
                        text.c_str()));
    for (size_t j = 0; j < e.m_vecItems.size(); ++j) {
      const tagHWRecgItemStruct& item = *e.m_vecItems[j];
      const int w = item.m_rcBox.Width(), h = item.m_rcBox.Height();
      if (w <= 0 || h <= 0) continue;
      m_view.Trace(Format("Item:%03d(%03d)  W:H [%03d : %03d]  W/H: %.2f  H/W: %.2f   %s", static_cast<int>(j),
                          static_cast<int>(item.m_vecStrokeIds.size()), w, h, Cut2(w, h), Cut2(h, w),
                          AnsiToUtf8(item.m_strLabel).c_str()));
    }
  }
  m_view.Trace("\n\n\n");
  for (size_t k = 0; k < elements.size(); ++k) {
    const tagHWRecgElementStruct& e = *elements[k];
    if (!e.IsText()) continue;
    m_view.Trace(Format("Block For Word:%d  W:H %d:%d ::%s", static_cast<int>(k), e.m_rcBox.Width(),
                        e.m_rcBox.Height(), AnsiToUtf8(e.m_strLabel).c_str()));
    for (size_t l = 0; l < e.m_vecWords.size(); ++l) {
      const tagHWRecgWordStruct& word = *e.m_vecWords[l];
      const int w = word.m_rcBox.Width(), h = word.m_rcBox.Height();
      if (w <= 0 || h <= 0) continue;
      m_view.Trace(Format("Word:%03d(%03d)  W:H [%03d : %03d]  W/H: %.2f  H/W: %.2f   %s", static_cast<int>(l),
                          word.m_nStrokeCount, w, h, Cut2(w, h), Cut2(h, w), AnsiToUtf8(word.m_strLabel).c_str()));
    }
  }
}

std::unique_ptr<tagHWRecgElementStruct> CResultAnalyser::TakeOwnership(const tagHWRecgElementStruct* element,
                                                                       MarkList& marks) {
  if (auto e = TakeElement(m_data.m_vecOtherElements, element)) return e;
  if (auto e = TakeElement(m_data.m_vecTextElements, element)) return e;
  for (auto& mark : marks) {
    if (mark == nullptr) continue;
    if (auto e = TakeElement(mark->m_vecTaken, element)) return e;
  }
  return nullptr;
}

void CResultAnalyser::analyseRecgResult() {
  TraceElements();

  // Candidates: the shapes drawn with a stroke longer than 100, longest first.
  std::vector<tagHWRecgElementStruct*> candidates;
  for (const auto& e : m_data.m_vecOtherElements) {
    if (e->m_fLongestLength > kCandidateLength) candidates.push_back(e.get());
  }
  std::stable_sort(candidates.begin(), candidates.end(), compareElementLength);
  std::vector<int> flags(candidates.size(), 1);
  auto candidateAt = [&candidates](const tagHWRecgElementStruct* e) {
    return std::find(candidates.begin(), candidates.end(), e);
  };

  MarkList marks;
  std::vector<CArrowMark*> arrows;
  for (size_t c = 0; c < candidates.size(); ++c) {
    if (flags[c] != 1 || !IsKind(candidates[c], {"line", "arc"})) continue;
    auto arrow = m_detector.detectShapeMark(candidates[c]);
    if (!arrow) continue;
    for (size_t k = 1; k < arrow->m_vecElements.size(); ++k) {
      auto it = candidateAt(arrow->m_vecElements[k]);
      if (it != candidates.end()) flags[static_cast<size_t>(it - candidates.begin())] = 0;
    }
    arrows.push_back(arrow.get());
    marks.push_back(std::move(arrow));
  }

  // A closed shape around an arrow's tail encloses the text to move.
  for (CArrowMark* arrow : arrows) {
    const tagHWRect source = arrow->m_rcSource;
    for (size_t c = 0; c < candidates.size(); ++c) {
      tagHWRecgElementStruct* shape = candidates[c];
      if (flags[c] != 1 || !IsKind(shape, {"triangle", "ellipse", "circle"}) ||
          !RectsIntersect(shape->m_rcBox, source)) {
        continue;
      }
      auto owned = TakeElement(m_data.m_vecOtherElements, shape);
      if (!owned) continue;
      arrow->m_rcSource = shape->m_rcBox;
      arrow->m_vecElements.push_back(shape);
      for (const auto& item : shape->m_vecItems) {
        arrow->m_vecStrokeIds.insert(arrow->m_vecStrokeIds.end(), item->m_vecStrokeIds.begin(),
                                     item->m_vecStrokeIds.end());
      }
      arrow->m_rcBox = RectUnion(arrow->m_rcBox, shape->m_rcBox);
      arrow->m_vecTaken.push_back(std::move(owned));
      flags[c] = 0;
    }
  }
  {
    std::vector<tagHWRecgElementStruct*> kept;
    for (size_t c = 0; c < candidates.size(); ++c) {
      if (flags[c] == 1) kept.push_back(candidates[c]);
    }
    candidates.swap(kept);
  }
  for (const CArrowMark* arrow : arrows) {
    m_view.DrawMarkRect(arrow->m_rcTarget, qz::bench::kMarkGreen);
    m_view.DrawMarkRect(arrow->m_rcSource, qz::bench::kMarkGreen);
    m_view.DrawMarkRect(arrow->m_rcBox, qz::bench::kMarkGreen);
  }
  m_view.PresentMarkLayer();

  // Marks of a single stroke.
  for (tagHWRecgElementStruct* c : candidates) {
    if (c->m_vecItems.size() != 1 || c->m_vecItems[0]->m_vecStrokeIds.size() != 1) continue;
    const tagHWStrokeStruct* stroke = m_data.Stroke(c->m_vecItems[0]->m_vecStrokeIds[0]);
    if (stroke == nullptr) continue;
    auto mark = m_detector.detectStrokeMark(stroke);
    if (!mark) continue;
    mark->m_vecElements.push_back(c);
    mark->m_rcBox = c->m_rcBox;
    marks.push_back(std::move(mark));
  }

  // A descending or rising line through a tick or through a line of the other slant.
  for (int f = static_cast<int>(marks.size()) - 1; f >= 0; --f) {
    CMarkBase* t = marks[static_cast<size_t>(f)].get();
    if (t->m_nKind != kMarkLine || (t->m_nSubType != kLineDescending && t->m_nSubType != kLineRising) ||
        t->m_vecElements.empty()) {
      continue;
    }
    tagHWRecgElementStruct* e1 = t->m_vecElements.front();
    const tagHWStrokeStruct* s1 = m_detector.getElementFirstStroke(e1);
    for (int e = f - 1; e >= 0; --e) {
      CMarkBase* u = marks[static_cast<size_t>(e)].get();
      const bool pairs = u->m_nKind == kMarkTick ||
                         (u->m_nKind == kMarkLine &&
                          (u->m_nSubType == kLineDescending || u->m_nSubType == kLineRising) &&
                          u->m_nSubType != t->m_nSubType);
      if (!pairs || !RectsIntersect(u->m_rcBox, t->m_rcBox) || u->m_vecElements.empty() ||
          u->m_vecElements.front()->m_vecItems.empty()) {
        continue;
      }
      float onLine = 0, onItem = 0;
      if (!m_detector.lineCrossesItem(s1, *u->m_vecElements.front()->m_vecItems.front(), &onLine, &onItem) ||
          !(onLine > 0.25f && onItem > 0.25f)) {
        continue;
      }
      std::unique_ptr<CMarkBase> joined;
      if (u->m_nKind == kMarkTick) {
        joined = std::make_unique<CTickCrossMark>();
      } else {
        joined = std::make_unique<CCrossMark>();
      }
      joined->m_vecElements = {u->m_vecElements.front(), e1};
      joined->m_vecStrokeIds = u->m_vecStrokeIds;
      joined->m_vecStrokeIds.insert(joined->m_vecStrokeIds.end(), t->m_vecStrokeIds.begin(), t->m_vecStrokeIds.end());
      joined->m_rcBox = RectUnion(u->m_rcBox, t->m_rcBox);
      for (CMarkBase* old : {u, t}) {
        for (auto& taken : old->m_vecTaken) joined->m_vecTaken.push_back(std::move(taken));
      }
      marks.erase(marks.begin() + f);
      marks.erase(marks.begin() + e);
      marks.push_back(std::move(joined));
      --f;
      break;
    }
  }

  // Apply each mark; those that stand keep their elements in a "Mark" block.
  HWBlockList blocks;
  for (int m = static_cast<int>(marks.size()) - 1; m >= 0; --m) {
    CMarkBase* mark = marks[static_cast<size_t>(m)].get();
    const bool applied = applyMarkToText(mark);
    if (!applied && (mark->m_nKind == kMarkLine || mark->m_nKind == kMarkCaret)) continue;
    auto block = std::make_unique<tagHWRecgSuperBlockStruct>(-1);
    block->m_strKind = "Mark";
    block->m_rcBox = mark->m_rcBox;
    for (tagHWRecgElementStruct* e : mark->m_vecElements) {
      auto owned = TakeOwnership(e, marks);
      if (!owned) continue;  // already in another block
      auto it = candidateAt(e);
      if (it != candidates.end()) candidates.erase(it);
      if (block->m_nIndex == -1 || owned->m_nId < block->m_nIndex) block->m_nIndex = owned->m_nId;
      block->m_vecElements.push_back(std::move(owned));
    }
    if (!block->m_vecElements.empty()) blocks.push_back(std::move(block));
  }
  marks.clear();

  // Drawings with the texts next to them.
  std::vector<const tagHWRecgElementStruct*> covered;
  for (tagHWRecgElementStruct* c : candidates) {
    if (std::find(covered.begin(), covered.end(), c) != covered.end()) continue;
    auto block = buildDrawBlock(c);
    if (!block) continue;
    for (const auto& e : block->m_vecElements) covered.push_back(e.get());
    blocks.push_back(std::move(block));
  }

  if (!blocks.empty()) {
    m_data.m_vecBlocks = std::move(blocks);
    m_view.OnBlocksReplaced();
  }
}

std::unique_ptr<tagHWRecgSuperBlockStruct> CResultAnalyser::buildDrawBlock(tagHWRecgElementStruct* seed) {
  // Only a seed the other elements still own can become a block's.
  if (seed == nullptr || !HoldsElement(m_data.m_vecOtherElements, seed)) return nullptr;
  tagHWRect group = seed->m_rcBox;
  tagHWRect reach = RectInflate(group, kDrawMargin);
  size_t itemCount = seed->m_vecItems.size();
  int smallestId = seed->m_nId;
  HWElementList members;

  std::vector<tagHWRecgElementStruct*> pool;
  for (const auto& e : m_data.m_vecOtherElements) pool.push_back(e.get());
  for (const auto& e : m_data.m_vecTextElements) pool.push_back(e.get());
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = pool.begin(); it != pool.end(); ++it) {
      tagHWRecgElementStruct* e = *it;
      if (e == seed || !RectsIntersect(e->m_rcBox, reach)) continue;
      std::unique_ptr<tagHWRecgElementStruct> owned;
      if (!e->IsText()) {
        owned = TakeElement(m_data.m_vecOtherElements, e);
      } else if (itemCount > 1 && e->m_vecItems.size() <= 3) {
        owned = TakeElement(m_data.m_vecTextElements, e);
      }
      if (!owned) continue;
      pool.erase(it);
      smallestId = std::min(smallestId, owned->m_nId);
      itemCount += owned->m_vecItems.size();
      reach = RectUnion(reach, owned->m_rcBox);
      group = RectUnion(group, owned->m_rcBox);
      members.push_back(std::move(owned));
      grew = true;
      break;
    }
  }
  if (members.empty()) return nullptr;
  auto block = std::make_unique<tagHWRecgSuperBlockStruct>(smallestId);
  block->m_strKind = "Draw";
  block->m_rcBox = group;
  block->m_vecElements.push_back(TakeElement(m_data.m_vecOtherElements, seed));
  for (auto& m : members) block->m_vecElements.push_back(std::move(m));
  return block;
}

bool CResultAnalyser::applyMarkToText(CMarkBase* mark) {
  if (mark == nullptr) return false;
  switch (mark->m_nKind) {
    case kMarkLine:
      if (mark->m_nSubType == kLineHorizontal || mark->m_nSubType == kLineDescending) return applyLineMark(*mark);
      return false;
    case kMarkArrow: return applyMoveMark(static_cast<CArrowMark&>(*mark));
    case kMarkCaret: return applySwapMark(static_cast<CCaretMark&>(*mark));
    default: return false;
  }
}

bool CResultAnalyser::applyLineMark(CMarkBase& mark) {
  auto& texts = m_data.m_vecTextElements;
  if (texts.empty()) return false;
  std::vector<std::unique_ptr<tagHWRecgItemStruct>> removed;
  for (int id : mark.m_vecStrokeIds) {
    const tagHWStrokeStruct* s = m_data.Stroke(id);
    if (s == nullptr) continue;
    const tagHWRect r = s->m_rcBox;
    for (int t = static_cast<int>(texts.size()) - 1; t >= 0; --t) {
      tagHWRecgElementStruct& element = *texts[static_cast<size_t>(t)];
      if (!RectsIntersect(element.m_rcBox, r)) continue;
      std::vector<size_t> hits;
      for (size_t i = 0; i < element.m_vecItems.size(); ++i) {
        const tagHWRecgItemStruct& item = *element.m_vecItems[i];
        const bool crossed = RectsIntersect(item.m_rcBox, r) && m_detector.lineCrossesItem(s, item, nullptr, nullptr);
        const bool punctuation = !hits.empty() && m_data.m_setPunctuation.contains(item.m_strLabel);
        if (crossed || punctuation) {
          hits.push_back(i);
        } else if (!hits.empty()) {
          break;
        }
      }
      for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        removed.push_back(std::move(element.m_vecItems[*it]));
        element.m_vecItems.erase(element.m_vecItems.begin() + static_cast<std::ptrdiff_t>(*it));
      }
      if (hits.empty()) continue;
      if (!element.m_vecItems.empty()) {
        element.rebuildElementLabel();
      } else {
        texts.erase(texts.begin() + t);
      }
    }
  }
  if (removed.empty()) return false;
  for (const auto& item : removed) m_view.DrawMarkRect(item->m_rcBox, qz::bench::kMarkRed);
  m_view.PresentMarkLayer();
  return true;
}

bool CResultAnalyser::MoveText(const tagHWRect& target, const tagHWRect& source, int headX,
                               const int* firstStrokeAfter) {
  auto& texts = m_data.m_vecTextElements;
  tagHWRecgElementStruct* targetElement = nullptr;
  tagHWRecgItemStruct* anchor = nullptr;
  for (const auto& e : texts) {
    if (!RectsIntersect(e->m_rcBox, target)) continue;
    for (const auto& item : e->m_vecItems) {
      if (!RectsIntersect(item->m_rcBox, target)) continue;
      const double centre = item->m_rcBox.left + item->m_rcBox.Width() / 2.0;
      if (anchor == nullptr || centre <= headX) {
        anchor = item.get();
      } else {
        break;
      }
    }
    if (anchor != nullptr) {
      targetElement = e.get();
      break;
    }
  }

  std::vector<std::unique_ptr<tagHWRecgItemStruct>> taken;
  if (anchor != nullptr) {
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      tagHWRecgElementStruct& e = **it;
      if (&e == targetElement || !RectsIntersect(e.m_rcBox, source)) continue;
      const bool written = std::any_of(e.m_vecItems.begin(), e.m_vecItems.end(), [&](const auto& item) {
        if (!RectsIntersect(item->m_rcBox, source) || item->m_vecStrokeIds.empty()) return false;
        if (2 * RectIntersection(item->m_rcBox, source).Height() <= item->m_rcBox.Height()) return false;
        return firstStrokeAfter == nullptr || item->m_vecStrokeIds.front() > *firstStrokeAfter;
      });
      if (!written) continue;
      taken = std::move(e.m_vecItems);
      texts.erase(it);
      break;
    }
  }

  m_view.DrawMarkRect(target, qz::bench::kMarkGreen);
  m_view.DrawMarkRect(source, qz::bench::kMarkGreen);
  if (anchor != nullptr) m_view.DrawMarkRect(anchor->m_rcBox, qz::bench::kMarkRed);
  for (const auto& item : taken) m_view.DrawMarkRect(item->m_rcBox, qz::bench::kMarkRed);
  m_view.PresentMarkLayer();

  if (anchor == nullptr || taken.empty()) return false;
  auto& items = targetElement->m_vecItems;
  auto at = std::find_if(items.begin(), items.end(), [anchor](const auto& i) { return i.get() == anchor; });
  items.insert(at + 1, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  targetElement->rebuildElementLabel();
  return true;
}

bool CResultAnalyser::applyMoveMark(CArrowMark& mark) {
  return MoveText(mark.m_rcTarget, mark.m_rcSource, mark.m_ptHead.x, nullptr);
}

bool CResultAnalyser::applySwapMark(CCaretMark& mark) {
  if (mark.m_vecStrokeIds.empty()) return false;
  const int firstStroke = mark.m_vecStrokeIds.front();
  return MoveText(mark.m_rcTarget, mark.m_rcSource, mark.m_ptVertex.x, &firstStroke);
}

void CResultAnalyser::calRecgElementAvgH(tagHWRecgElementStruct& element) {
  long long sum = 0;
  int count = 0;
  const int itemCount = static_cast<int>(element.m_vecItems.size());
  for (const auto& word : element.m_vecWords) {
    if (!(word->m_nFirstItem < word->m_nLastItem)) continue;
    for (int i = std::max(0, word->m_nFirstItem); i <= word->m_nLastItem && i < itemCount; ++i) {
      const tagHWRecgItemStruct& item = *element.m_vecItems[static_cast<size_t>(i)];
      if (item.m_vecStrokeIds.size() > 2) {
        sum += item.m_rcBox.Height();
        ++count;
      }
    }
  }
  if (count == 0) return;
  element.m_nAvgItemHeight = static_cast<int>(sum / count);
  QZLOG("RecgElementAvgH:" << element.m_nAvgItemHeight << "  T/n " << sum << ":" << count);
}
