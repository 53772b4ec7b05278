#include "bench/markdetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bench/benchdata.h"
#include "bench/strokeanalysis.h"
#include "common/helpers.h"

namespace {

// Sizes from the unit of 120 pixels.
constexpr int kUnit12 = 12;
constexpr int kUnit36 = 36;
constexpr int kUnit48 = 48;
constexpr int kUnit60 = 60;
constexpr int kUnit96 = 96;
constexpr int kUnit120 = 120;
constexpr float kUnit144 = 144.0f;
constexpr float kUnit240 = 240.0f;

tagMarkPoint At(const CTimedPoint* p) { return {p->m_x, p->m_y}; }

// The key point at which the node at that position ends; null when the position or
// its index lies outside the stroke's lists.
const CTimedPoint* NodeKeyPoint(const tagHWStrokeStruct& s, int nodePosition) {
  if (nodePosition < 0 || nodePosition >= static_cast<int>(s.m_vecNodes.size())) return nullptr;
  const int index = s.m_vecNodes[static_cast<size_t>(nodePosition)]->m_nIndex;
  if (index < 0 || index >= static_cast<int>(s.m_vecKeyPoints.size())) return nullptr;
  return s.m_vecKeyPoints[static_cast<size_t>(index)];
}

const CTimedPoint* KeyPointAt(const tagHWStrokeStruct& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.m_vecKeyPoints.size())) return nullptr;
  return s.m_vecKeyPoints[static_cast<size_t>(index)];
}

float Angle(tagMarkPoint from, tagMarkPoint to) { return SegmentAngle(from.x, from.y, to.x, to.y); }

// Measured from the left one to the right one.
float LeftToRight(tagMarkPoint p, tagMarkPoint q) { return q.x >= p.x ? Angle(p, q) : Angle(q, p); }

double Distance(tagMarkPoint p, tagMarkPoint q) {
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  return std::sqrt(dx * dx + dy * dy);
}

tagMarkPoint Mid(tagMarkPoint p, tagMarkPoint q) {
  return {static_cast<int>((static_cast<double>(p.x) + q.x) / 2), static_cast<int>((static_cast<double>(p.y) + q.y) / 2)};
}

}  // namespace

std::unique_ptr<CMarkBase> CMarkDetector::detectStrokeMark(const tagHWStrokeStruct* stroke) const {
  if (stroke == nullptr || stroke->m_vecNodes.empty()) return nullptr;
  switch (stroke->m_vecJoints.size()) {
    case 0: return detectLineMark(*stroke);
    case 1: return detectTickMark(*stroke);
    case 2: return detectTwoJointMark(*stroke);
    default: return nullptr;
  }
}

std::unique_ptr<CMarkBase> CMarkDetector::detectLineMark(const tagHWStrokeStruct& stroke) const {
  if (std::fabs(stroke.m_fEffectiveTurn) >= 15.0f) return nullptr;
  const CTimedPoint* a = NodeKeyPoint(stroke, stroke.m_nFirstNode);
  const CTimedPoint* b = NodeKeyPoint(stroke, stroke.m_nLastNode);
  if (a == nullptr || b == nullptr) return nullptr;
  const float angle = LeftToRight(At(a), At(b));
  int subType = kLineHorizontal;
  if (std::fabs(std::fabs(angle) - 90.0f) < 5.0f) {
    subType = kLineVertical;
  } else if (angle >= 5.0f && angle <= 95.0f) {
    subType = kLineDescending;
  } else if (angle >= -85.0f && angle <= -5.0f) {
    subType = kLineRising;
  }
  auto mark = std::make_unique<CLineMark>(subType);
  mark->m_vecStrokeIds.push_back(stroke.m_nIndex);
  return mark;
}

std::unique_ptr<CMarkBase> CMarkDetector::detectTickMark(const tagHWStrokeStruct& stroke) const {
  if (stroke.m_vecJoints.size() != 1) return nullptr;
  const tagQZHWStrokeJointStruct& joint = *stroke.m_vecJoints[0];
  if (!(joint.m_fLengthIn > kUnit48 && joint.m_fLengthOut > kUnit48)) return nullptr;
  const CTimedPoint* pa = NodeKeyPoint(stroke, stroke.m_nFirstNode);
  const CTimedPoint* pb = NodeKeyPoint(stroke, stroke.m_nLastNode);
  const CTimedPoint* pv = KeyPointAt(stroke, joint.m_nIndex);
  if (pa == nullptr || pb == nullptr || pv == nullptr) return nullptr;
  const tagMarkPoint a = At(pa), b = At(pb), v = At(pv);
  const float a1 = LeftToRight(a, v);
  const float a2 = LeftToRight(v, b);

  if (a1 > 0 && a1 < 60 && a2 > -85 && a2 < -30 && std::fabs(std::fabs(a2) - std::fabs(a1)) > 15 &&
      joint.m_fLengthOut > 1.5f * joint.m_fLengthIn) {
    auto tick = std::make_unique<CTickMark>();
    tick->m_vecStrokeIds.push_back(stroke.m_nIndex);
    return tick;
  }
  if (!(std::fabs(std::fabs(a1) - std::fabs(a2)) < 35)) return nullptr;
  int direction = -1;
  if (a1 > 5 && a1 < 85 && a2 > -85 && a2 < -5) {
    direction = 0;
  } else if (a2 > 5 && a2 < 85 && a1 > -85 && a1 < -5) {
    direction = 1;
  } else {
    return nullptr;
  }
  int subType = kCaretWide;
  if (std::fabs(joint.m_fTurnIn) > 20 || std::fabs(joint.m_fTurnOut) > 20) {
    subType = kCaretCurved;
  } else if (std::fabs(joint.m_fTurn) > 60) {
    subType = kCaretSharp;
  }
  auto caret = std::make_unique<CCaretMark>(subType);
  caret->m_vecStrokeIds.push_back(stroke.m_nIndex);
  caret->m_ptVertex = v;
  caret->m_nDirection = direction;
  const int left = stroke.m_rcBox.left;
  const int right = stroke.m_rcBox.right;
  const int top = std::min(a.y, b.y);
  const int bottom = std::max(a.y, b.y);
  if (direction == 0) {
    caret->m_rcTarget = {v.x - kUnit96, v.y, v.x + kUnit96, v.y + kUnit36};
    caret->m_rcSource = {left - kUnit120, top - kUnit36, right + kUnit120, bottom};
  } else {
    caret->m_rcTarget = {v.x - kUnit96, v.y - kUnit36, v.x + kUnit96, v.y};
    caret->m_rcSource = {left - kUnit120, top, right + kUnit120, bottom + kUnit36};
  }
  return caret;
}

std::unique_ptr<CMarkBase> CMarkDetector::detectTwoJointMark(const tagHWStrokeStruct&) const { return nullptr; }

std::unique_ptr<CArrowMark> CMarkDetector::detectCaretMark(const tagHWStrokeStruct* shaft,
                                                           const std::vector<const tagHWStrokeStruct*>& head) const {
  if (shaft == nullptr || shaft->m_vecKeyPoints.empty() || shaft->m_vecNodes.empty()) return nullptr;
  tagMarkPoint v, m, armA, armB;
  if (head.size() == 1) {
    const tagHWStrokeStruct* h = head[0];
    if (h == nullptr || h->m_vecJoints.size() != 1) return nullptr;
    const tagQZHWStrokeJointStruct& joint = *h->m_vecJoints[0];
    if (!(joint.m_fLengthIn > kUnit12 && joint.m_fLengthOut > kUnit12)) return nullptr;
    const CTimedPoint* pv = KeyPointAt(*h, joint.m_nIndex);
    const CTimedPoint* pa = NodeKeyPoint(*h, h->m_nFirstNode);
    const CTimedPoint* pb = NodeKeyPoint(*h, h->m_nLastNode);
    if (pv == nullptr || pa == nullptr || pb == nullptr) return nullptr;
    v = At(pv);
    armA = At(pa);
    armB = At(pb);
    m = Mid(armA, armB);
  } else if (head.size() == 2) {
    for (const tagHWStrokeStruct* h : head) {
      if (h == nullptr || !h->m_vecJoints.empty() || h->m_vecKeyPoints.empty() || !(h->m_fTotalLength > kUnit12)) {
        return nullptr;
      }
    }
    const tagMarkPoint a0 = At(head[0]->m_vecKeyPoints.front()), a1 = At(head[0]->m_vecKeyPoints.back());
    const tagMarkPoint b0 = At(head[1]->m_vecKeyPoints.front()), b1 = At(head[1]->m_vecKeyPoints.back());
    // Which ends touch: (touching pair, the other two ends as the arms).
    const tagMarkPoint pairs[4][4] = {{a1, b0, a0, b1}, {a1, b1, a0, b0}, {a0, b0, a1, b1}, {a0, b1, a1, b0}};
    bool found = false;
    for (const auto& p : pairs) {
      if (Distance(p[0], p[1]) < kUnit12) {
        v = Mid(p[0], p[1]);
        armA = p[2];
        armB = p[3];
        m = Mid(armA, armB);
        found = true;
        break;
      }
    }
    if (!found) return nullptr;
  } else {
    return nullptr;
  }

  const tagMarkPoint s0 = At(shaft->m_vecKeyPoints.front());
  const tagMarkPoint s1 = At(shaft->m_vecKeyPoints.back());
  const double d0 = Distance(s0, v);
  const double d1 = Distance(s1, v);
  const CTimedPoint* pt = nullptr;
  tagMarkPoint tail;
  if (d1 > d0) {
    if (!(d0 < kUnit48)) return nullptr;
    pt = NodeKeyPoint(*shaft, shaft->m_nFirstNode);
    tail = s1;
  } else {
    if (!(d1 < kUnit48)) return nullptr;
    const int last = shaft->m_nLastNode;
    if (last < 0 || last >= static_cast<int>(shaft->m_vecNodes.size())) return nullptr;
    pt = KeyPointAt(*shaft, shaft->m_vecNodes[static_cast<size_t>(last)]->m_nIndex - 1);
    tail = s0;
  }
  if (pt == nullptr) return nullptr;
  const float t = Angle(v, At(pt));
  const float dA = t - Angle(v, armA);
  const float dB = Angle(v, armB) - t;
  if (!(std::fabs(dA) < 90 && std::fabs(dB) < 90 && dA * dB > 0)) return nullptr;

  auto arrow = std::make_unique<CArrowMark>();
  arrow->m_nDirection = v.y < m.y ? 1 : 0;
  arrow->m_vecStrokeIds.push_back(shaft->m_nIndex);
  for (const tagHWStrokeStruct* h : head) arrow->m_vecStrokeIds.push_back(h->m_nIndex);
  arrow->m_ptHead = v;
  arrow->m_ptTail = tail;
  if (arrow->m_nDirection == 0) {
    arrow->m_rcTarget = {v.x - kUnit96, v.y, v.x + kUnit96, v.y + kUnit36};
  } else {
    arrow->m_rcTarget = {v.x - kUnit96, v.y - kUnit36, v.x + kUnit96, v.y};
  }
  arrow->m_rcSource = {tail.x - kUnit60, tail.y - kUnit48, tail.x + kUnit60, tail.y + kUnit48};
  return arrow;
}

std::unique_ptr<CArrowMark> CMarkDetector::detectShapeMark(tagHWRecgElementStruct* element) {
  if (element == nullptr || element->m_vecItems.size() != 1) return nullptr;
  const tagHWRecgItemStruct& item = *element->m_vecItems[0];
  if (item.m_vecStrokeIds.size() > 1) {
    std::vector<const tagHWStrokeStruct*> strokes;
    for (int id : item.m_vecStrokeIds) {
      if (const tagHWStrokeStruct* s = m_data.Stroke(id)) strokes.push_back(s);
    }
    if (strokes.empty()) return nullptr;
    auto longest = strokes.begin();
    for (auto it = strokes.begin(); it != strokes.end(); ++it) {
      if ((*it)->m_fTotalLength > (*longest)->m_fTotalLength) longest = it;
    }
    if (!((*longest)->m_fTotalLength > kUnit240)) return nullptr;
    const tagHWStrokeStruct* shaft = *longest;
    strokes.erase(longest);
    auto mark = detectCaretMark(shaft, strokes);
    if (mark) {
      mark->m_vecElements.push_back(element);
      mark->m_rcBox = element->m_rcBox;
    }
    return mark;
  }
  if (item.m_vecStrokeIds.size() != 1 || !(item.m_fLongestLength > kUnit144)) return nullptr;
  const int k = item.m_vecStrokeIds[0];
  const tagHWStrokeStruct* shaft = m_data.Stroke(k);
  if (shaft == nullptr || !shaft->m_vecJoints.empty()) return nullptr;

  // A head of one bent stroke, or of two straight ones, written right next to it.
  auto headAt = [this](int first, int second) {
    std::vector<const tagHWStrokeStruct*> head;
    const tagHWStrokeStruct* s1 = m_data.Stroke(first);
    if (s1 == nullptr) return head;
    if (s1->m_vecJoints.size() == 1) {
      head.push_back(s1);
    } else if (s1->m_vecJoints.empty()) {
      const tagHWStrokeStruct* s2 = m_data.Stroke(second);
      if (s2 != nullptr && s2->m_vecJoints.empty()) head = {s1, s2};
    }
    return head;
  };
  std::vector<const tagHWStrokeStruct*> head = headAt(k - 1, k - 2);
  std::unique_ptr<CArrowMark> mark;
  if (!head.empty()) mark = detectCaretMark(shaft, head);
  if (!mark) {
    head = headAt(k + 1, k + 2);
    if (!head.empty()) mark = detectCaretMark(shaft, head);
  }
  if (!mark) return nullptr;

  mark->m_vecElements.push_back(element);
  if (!moveItemStrokes(*mark, *element, head, m_data.m_vecOtherElements)) {
    moveItemStrokes(*mark, *element, head, m_data.m_vecTextElements);
  }
  tagHWRect box = element->m_rcBox;
  for (const tagHWRecgElementStruct* e : mark->m_vecElements) box = RectUnion(box, e->m_rcBox);
  mark->m_rcBox = box;
  return mark;
}

bool CMarkDetector::moveItemStrokes(CMarkBase& mark, tagHWRecgElementStruct& shape,
                                    std::vector<const tagHWStrokeStruct*>& head, HWElementList& list) {
  if (shape.m_vecItems.empty()) return head.empty();
  for (int h = static_cast<int>(head.size()) - 1; h >= 0; --h) {
    const tagHWStrokeStruct* s = head[static_cast<size_t>(h)];
    tagHWRecgElementStruct* holder = nullptr;
    tagHWRecgItemStruct* item = nullptr;
    for (auto it = list.rbegin(); it != list.rend() && item == nullptr; ++it) {
      if (it->get() == &shape) continue;  // the shaft's own element holds nothing to move
      item = findItemOfStroke(*s, **it);
      if (item != nullptr) holder = it->get();
    }
    if (item == nullptr) continue;
    const auto& ids = item->m_vecStrokeIds;
    const bool own =
        ids.size() <= 1 ||
        (ids.size() == 2 && h > 0 &&
         std::find(ids.begin(), ids.end(), head[static_cast<size_t>(h - 1)]->m_nIndex) != ids.end());
    std::vector<int>& target = shape.m_vecItems.back()->m_vecStrokeIds;
    if (own && holder->m_vecItems.size() == 1) {
      mark.m_vecElements.push_back(holder);
      mark.m_vecTaken.push_back(TakeElement(list, holder));
    } else if (own) {
      auto pos = std::find_if(holder->m_vecItems.begin(), holder->m_vecItems.end(),
                              [item](const auto& i) { return i.get() == item; });
      target.insert(target.end(), item->m_vecStrokeIds.begin(), item->m_vecStrokeIds.end());
      holder->m_vecItems.erase(pos);
    } else {
      auto& shared = item->m_vecStrokeIds;
      shared.erase(std::remove(shared.begin(), shared.end(), s->m_nIndex), shared.end());
      target.push_back(s->m_nIndex);
    }
    head.erase(head.begin() + h);
  }
  return head.empty();
}

bool CMarkDetector::lineCrossesItem(const tagHWStrokeStruct* stroke, const tagHWRecgItemStruct& item,
                                    float* linePos, float* itemPos) const {
  if (linePos != nullptr) *linePos = 0;
  if (itemPos != nullptr) *itemPos = 0;
  if (stroke == nullptr || stroke->m_vecKeyPoints.empty()) return false;
  tagMarkPoint p = At(stroke->m_vecKeyPoints.front());
  tagMarkPoint q = At(stroke->m_vecKeyPoints.back());
  if (q.x < p.x) std::swap(p, q);
  const float e = Angle(p, q);
  const float f = static_cast<float>(Distance(p, q));
  constexpr float kRad = static_cast<float>(std::numbers::pi / 180.0);

  for (int id : item.m_vecStrokeIds) {
    const tagHWStrokeStruct* s = m_data.Stroke(id);
    if (s == nullptr || s->m_vecKeyPoints.empty()) continue;
    // Positions along the item's stroke come from its nodes: one per key point but the first.
    if (s->m_vecNodes.size() + 1 != s->m_vecKeyPoints.size()) continue;
    float prevRel = 0;
    float prevDist = 0;
    for (size_t i = 0; i < s->m_vecKeyPoints.size(); ++i) {
      const tagMarkPoint k = At(s->m_vecKeyPoints[i]);
      const float rel = qz::bench::NormaliseTurn(Angle(p, k) - e);
      const float dist = static_cast<float>(Distance(p, k));
      if (i > 0 && prevRel * rel <= 0) {
        const float x2 = std::cos(prevRel * kRad) * prevDist;
        const float y2 = std::sin(prevRel * kRad) * prevDist;
        const float x3 = std::cos(rel * kRad) * dist;
        const float y3 = std::sin(rel * kRad) * dist;
        if (!(std::fabs(y3 - y2) < 0.0001f)) {
          const float d = x2 - (x3 - x2) * y2 / (y3 - y2);
          if (d > 0 && d < f) {
            const float total = s->m_vecNodes.back()->m_fCumLength;
            if (linePos != nullptr) *linePos = d / f;
            if (itemPos != nullptr) {
              *itemPos = total > 0 ? (s->m_vecNodes[i - 1]->m_fCumLength - std::fabs(y3)) / total : 0.0f;
            }
            return true;
          }
        }
      }
      prevRel = rel;
      prevDist = dist;
    }
  }
  return false;
}

const tagHWStrokeStruct* CMarkDetector::getElementFirstStroke(const tagHWRecgElementStruct* element) const {
  if (element == nullptr || element->m_vecItems.empty() || element->m_vecItems[0]->m_vecStrokeIds.empty()) {
    return nullptr;
  }
  return m_data.Stroke(element->m_vecItems[0]->m_vecStrokeIds[0]);
}

tagHWRecgItemStruct* CMarkDetector::findItemOfStroke(const tagHWStrokeStruct& stroke, tagHWRecgElementStruct& element) {
  if (!RectsIntersect(stroke.m_rcBox, element.m_rcBox)) return nullptr;
  for (const auto& item : element.m_vecItems) {
    if (!RectsIntersect(item->m_rcBox, stroke.m_rcBox)) continue;
    const auto& ids = item->m_vecStrokeIds;
    if (std::find(ids.begin(), ids.end(), stroke.m_nIndex) != ids.end()) return item.get();
  }
  return nullptr;
}

const tagHWRecgItemStruct* CMarkDetector::findTextItemInRect(const tagHWRecgItemStruct& item) const {
  for (const auto& e : m_data.m_vecElements) {
    if (!e->IsText() || !RectsIntersect(e->m_rcBox, item.m_rcBox)) continue;
    for (const auto& candidate : e->m_vecItems) {
      if (RectsIntersect(candidate->m_rcBox, item.m_rcBox)) return candidate.get();
    }
  }
  return nullptr;
}
