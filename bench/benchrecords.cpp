#include "bench/benchrecords.h"

#include <algorithm>

bool RectsIntersect(const tagHWRect& a, const tagHWRect& b) {
  const tagHWRect r = RectIntersection(a, b);
  return r.right > r.left && r.bottom > r.top;
}

tagHWRect RectIntersection(const tagHWRect& a, const tagHWRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

tagHWRect RectUnion(const tagHWRect& a, const tagHWRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

tagHWRect RectInflate(const tagHWRect& r, int d) { return r.Inflated(d); }

const char* PointClassName(int pointClass) {
  switch (pointClass) {
    case QZSTART_POINT: return "QZSTART_POINT";
    case QZSPACE_POINT: return "QZSPACE_POINT";
    case QZDEFLECT_POINT: return "QZDEFLECT_POINT";
    case QZBREAK_POINT: return "QZBREAK_POINT";
    case QZCORNER_POINT: return "QZCORNER_POINT";
    case QZSTATION_POINT: return "QZSTATION_POINT";
    case QZSTOP_POINT: return "QZSTOP_POINT";
    default: return "";
  }
}

tagQZHWStrokeNodeStruct::tagQZHWStrokeNodeStruct(int keyPointIndex, int pointClass)
    : m_nIndex(keyPointIndex), m_nClass(pointClass), m_strClassName(PointClassName(pointClass)) {}

tagQZHWStrokeJointStruct::tagQZHWStrokeJointStruct(int keyPointIndex, int nodePosition)
    : m_nIndex(keyPointIndex), m_nNodePosition(nodePosition) {}

void tagHWStrokeStruct::addStrokePoint(int x, int y, int pointClass, int timeMs) {
  auto point = std::make_unique<CTimedPoint>(x, y, 0.0f, 0.0f, 1.0f, timeMs);
  point->m_nPointClass = pointClass;
  m_vecPoints.push_back(std::move(point));
}

void tagHWStrokeStruct::resetStrokeAnalysis() {
  m_rcBox = {};
  m_fTotalLength = 0;
  m_fTotalTurn = 0;
  m_fEffectiveTurn = 0;
  m_nFirstNode = 0;
  m_nLastNode = 0;
  for (auto it = m_vecPoints.rbegin(); it != m_vecPoints.rend(); ++it) (*it)->m_nPointClass = -1;
  m_vecKeyPoints.clear();
  m_vecNodes.clear();
  m_vecJoints.clear();
}

void tagHWStrokeStruct::clearStrokeBuffer() {
  m_rcBox = {};
  m_fTotalLength = 0;
  m_fTotalTurn = 0;
  // The owning pointers were moved to the new stroke; only empty husks remain.
  m_vecPoints.clear();
  m_vecKeyPoints.clear();
  m_vecJoints.clear();
}

void tagHWStrokeStruct::clearStroke() {
  m_vecKeyPoints.clear();
  m_vecPoints.clear();
  m_vecNodes.clear();
  m_vecJoints.clear();
}

void tagHWRecgElementStruct::addItem(std::string label, int x, int y, int width, int height, float longestLength,
                                     const std::vector<int>& strokeIds) {
  auto item = std::make_unique<tagHWRecgItemStruct>(m_nId, std::move(label));
  item->m_rcBox = {x, y, x + width, y + height};
  item->m_fLongestLength = longestLength;
  item->m_vecStrokeIds = strokeIds;
  m_fLongestLength = std::max(m_fLongestLength, longestLength);
  m_vecItems.push_back(std::move(item));
}

void tagHWRecgElementStruct::addWord(std::string label, int x, int y, int width, int height, int firstItem,
                                     int lastItem) {
  auto word = std::make_unique<tagHWRecgWordStruct>(m_nId, std::move(label));
  word->m_rcBox = {x, y, x + width, y + height};
  word->m_nFirstItem = firstItem;
  word->m_nLastItem = lastItem;
  int count = 0;
  const int itemCount = static_cast<int>(m_vecItems.size());
  for (int i = std::max(firstItem, 0); i <= lastItem && i < itemCount; ++i) {
    count += static_cast<int>(m_vecItems[static_cast<size_t>(i)]->m_vecStrokeIds.size());
  }
  word->m_nStrokeCount = count;
  m_vecWords.push_back(std::move(word));
}

void tagHWRecgElementStruct::rebuildElementLabel() {
  if (!IsText()) return;
  std::string label;
  for (const auto& item : m_vecItems) label += item->m_strLabel;
  m_strLabel = std::move(label);
}

void tagHWRecgElementStruct::clearElementItems() {
  while (!m_vecItems.empty()) m_vecItems.pop_back();
}

std::unique_ptr<tagHWRecgElementStruct> tagHWRecgElementStruct::Copy() const {
  auto copy = std::make_unique<tagHWRecgElementStruct>(m_nId, m_strType, m_strKind, m_rcBox);
  copy->m_strLabel = m_strLabel;
  copy->m_nAvgItemHeight = m_nAvgItemHeight;
  copy->m_fLongestLength = m_fLongestLength;
  for (const auto& item : m_vecItems) copy->m_vecItems.push_back(std::make_unique<tagHWRecgItemStruct>(*item));
  return copy;
}

void tagHWRecgSuperBlockStruct::clearBlockElements() {
  while (!m_vecElements.empty()) {
    m_vecElements.back()->clearElementItems();
    m_vecElements.pop_back();
  }
}

std::unique_ptr<tagHWRecgElementStruct> TakeElement(HWElementList& list, const tagHWRecgElementStruct* element) {
  auto it = std::find_if(list.begin(), list.end(), [element](const auto& e) { return e.get() == element; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<tagHWRecgElementStruct> taken = std::move(*it);
  list.erase(it);
  return taken;
}

bool HoldsElement(const HWElementList& list, const tagHWRecgElementStruct* element) {
  return std::any_of(list.begin(), list.end(), [element](const auto& e) { return e.get() == element; });
}
