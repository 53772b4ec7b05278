#include "bench/strokeanalysis.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "bench/benchrecords.h"

namespace qz::bench {

float StrokeDirection(int dx, int dy) {
  double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  if (a < 0) a += 2 * std::numbers::pi;
  return static_cast<float>(a * 180.0 / std::numbers::pi);
}

float NormaliseTurn(float turn) {
  while (turn > 180.0f) turn -= 360.0f;
  while (turn <= -180.0f) turn += 360.0f;
  return turn;
}

}  // namespace qz::bench

using namespace qz::bench;

void calStrokeKeyPoints(tagHWStrokeStruct* stroke) {
  if (stroke == nullptr || !stroke->m_vecKeyPoints.empty() || stroke->m_vecPoints.empty()) return;
  auto& points = stroke->m_vecPoints;
  auto& keys = stroke->m_vecKeyPoints;

  CTimedPoint* anchor = points.front().get();
  CTimedPoint* before = anchor;
  anchor->m_nPointClass = QZSTART_POINT;
  keys.push_back(anchor);

  int segments = 0;
  int accLength = 0;
  int accTurn = 0;
  int prevDir = 0;
  int curDir = 0;
  const size_t count = points.size();
  for (size_t i = 1; i < count; ++i) {
    CTimedPoint* p = points[i].get();
    const bool last = i + 1 == count;
    const int d = std::abs(p->m_x - anchor->m_x) + std::abs(p->m_y - anchor->m_y);
    if (d < kKeyStep) ++anchor->m_nMergedCount;
    if (!last && d < kKeyStep) continue;

    const float dir = StrokeDirection(p->m_x - anchor->m_x, p->m_y - anchor->m_y);
    if (segments == 0) {
      prevDir = curDir = static_cast<int>(dir);
    } else {
      prevDir = curDir;
      curDir = static_cast<int>(dir);
    }
    ++segments;

    bool assigned = false;
    if (segments >= 2 && anchor->m_nPointClass == -1) {
      const float turn = NormaliseTurn(dir - static_cast<float>(prevDir));
      if (std::fabs(turn) >= kCornerTurn) {
        if (before->m_nPointClass == -1) {
          before->m_nPointClass = QZSTATION_POINT;
          keys.push_back(before);
        }
        anchor->m_nPointClass = QZCORNER_POINT;
        assigned = true;
      } else if (std::fabs(turn) >= kBreakTurn) {
        anchor->m_nPointClass = QZBREAK_POINT;
        assigned = true;
      }
      if (!assigned) {
        accTurn = static_cast<int>(static_cast<float>(accTurn) + turn);
        if (std::abs(accTurn) >= kDeflection) {
          anchor->m_nPointClass = QZDEFLECT_POINT;
          assigned = true;
        }
      }
      if (!assigned && accLength + d >= kSpaceLength) {
        anchor->m_nPointClass = QZSPACE_POINT;
        assigned = true;
      }
      if (assigned) keys.push_back(anchor);
    }
    if (assigned) {
      accLength = 0;
      accTurn = 0;
    }
    accLength += d;
    before = anchor;
    anchor = p;
    if (last) {
      p->m_nPointClass = QZSTOP_POINT;
      keys.push_back(p);
    }
  }
}

void calStrokeNodes(tagHWStrokeStruct* stroke) {
  if (stroke == nullptr || stroke->m_vecKeyPoints.empty()) return;
  const auto& keys = stroke->m_vecKeyPoints;
  tagHWRect& box = stroke->m_rcBox;
  box = {keys[0]->m_x, keys[0]->m_y, keys[0]->m_x, keys[0]->m_y};
  float cumLength = 0;
  float cumTurn = 0;
  float prevDir = 0;
  for (size_t k = 1; k < keys.size(); ++k) {
    const CTimedPoint* q = keys[k - 1];
    const CTimedPoint* p = keys[k];
    box = RectUnion(box, {p->m_x, p->m_y, p->m_x, p->m_y});
    const int dx = p->m_x - q->m_x;
    const int dy = p->m_y - q->m_y;
    const float length =
        static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    cumLength += length;
    const float dir = StrokeDirection(dx, dy);
    float turn = 0;
    if (!stroke->m_vecNodes.empty()) turn = dir - prevDir;
    turn = NormaliseTurn(turn);
    cumTurn += turn;
    auto node = std::make_unique<tagQZHWStrokeNodeStruct>(static_cast<int>(k), p->m_nPointClass);
    node->m_fDirection = dir;
    node->m_fTurn = turn;
    node->m_fCumTurn = cumTurn;
    node->m_fLength = length;
    node->m_fCumLength = cumLength;
    stroke->m_vecNodes.push_back(std::move(node));
    prevDir = dir;
  }
  stroke->m_fTotalLength = cumLength;
  stroke->m_fTotalTurn = cumTurn;
  stroke->m_fEffectiveTurn = cumTurn;
}

namespace {
bool IsRunClass(int c) { return c == QZBREAK_POINT || c == QZSTATION_POINT || c == QZCORNER_POINT; }
}  // namespace

void calStrokeJoints(tagHWStrokeStruct* stroke) {
  if (stroke == nullptr || stroke->m_vecNodes.size() < 2) return;
  const auto& nodes = stroke->m_vecNodes;
  const int n = static_cast<int>(nodes.size());
  auto node = [&nodes](int i) { return nodes[static_cast<size_t>(i)].get(); };

  int f = 0;
  float baseTurn = 0;
  float baseLength = 0;
  if (node(0)->m_fLength < kShortSegment) {
    f = 1;
    baseTurn = node(1)->m_fTurn;
    baseLength = node(0)->m_fLength;
  }
  int l = n - 1;
  if (node(n - 1)->m_fLength < kShortSegment) l = n - 2;
  stroke->m_fEffectiveTurn = node(l)->m_fCumTurn - baseTurn;
  stroke->m_nFirstNode = f;
  stroke->m_nLastNode = l;

  float armTurn = baseTurn;
  float armLength = baseLength;
  tagQZHWStrokeJointStruct* previous = nullptr;
  const tagQZHWStrokeNodeStruct* lastNext = nullptr;
  for (int i = f; i < l; ++i) {
    const tagQZHWStrokeNodeStruct* cur = node(i);
    const tagQZHWStrokeNodeStruct* next = node(i + 1);
    const tagQZHWStrokeNodeStruct* jointNode = nullptr;
    int jointPos = -1;
    float jointTurn = 0;
    if (IsRunClass(cur->m_nClass)) {
      int runEnd = i;
      if (cur->m_nClass == QZCORNER_POINT) {
        jointNode = cur;
        jointPos = i;
      }
      bool forced = false;
      if (cur->m_nClass == QZSTATION_POINT) {
        if (i == l - 1) break;
        forced = true;
      }
      for (int j = i + 1; j < l; ++j) {
        const tagQZHWStrokeNodeStruct* nj = node(j);
        const bool mayJoin = nj->m_fLength < kShortSegment || (forced && j == i + 1);
        if (!mayJoin || (nj->m_nClass != QZBREAK_POINT && nj->m_nClass != QZCORNER_POINT)) break;
        if (nj->m_nClass == QZCORNER_POINT || jointNode == nullptr) {
          jointNode = nj;
          jointPos = j;
        }
        runEnd = j;
      }
      if (runEnd == i) {
        jointTurn = next->m_fTurn;
        jointNode = cur;
        jointPos = i;
      } else {
        next = node(runEnd + 1);
        jointTurn = next->m_fCumTurn - cur->m_fCumTurn;
        i = runEnd;
      }
    } else if (std::fabs(next->m_fTurn) > kJointTurn) {
      jointTurn = next->m_fTurn;
      jointNode = cur;
      jointPos = i;
    }
    if (jointNode == nullptr) continue;
    auto joint = std::make_unique<tagQZHWStrokeJointStruct>(jointNode->m_nIndex, jointPos);
    joint->m_fTurn = jointTurn;
    joint->m_fCumTurn = jointNode->m_fCumTurn - baseTurn;
    joint->m_fCumLength = jointNode->m_fCumLength - baseLength;
    joint->m_fTurnIn = cur->m_fCumTurn - armTurn;
    joint->m_fLengthIn = jointNode->m_fCumLength - armLength;
    if (previous != nullptr) {
      previous->m_fTurnOut = joint->m_fTurnIn;
      previous->m_fLengthOut = joint->m_fLengthIn;
    }
    armTurn = next->m_fCumTurn;
    armLength = jointNode->m_fCumLength;
    previous = joint.get();
    lastNext = next;
    stroke->m_vecJoints.push_back(std::move(joint));
  }
  if (previous != nullptr) {
    previous->m_fLengthOut = node(l)->m_fCumLength - previous->m_fCumLength;
    previous->m_fTurnOut = node(l)->m_fCumTurn - lastNext->m_fCumTurn;
  }
}

void AnalyseStroke(tagHWStrokeStruct* stroke) {
  if (stroke == nullptr) return;
  stroke->resetStrokeAnalysis();
  calStrokeKeyPoints(stroke);
  calStrokeNodes(stroke);
  calStrokeJoints(stroke);
}

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace

std::vector<std::string> StrokeTraceLines(const tagHWStrokeStruct& stroke) {
  std::vector<std::string> lines{"Nodes==>"};
  const auto& keys = stroke.m_vecKeyPoints;
  for (const auto& node : stroke.m_vecNodes) {
    const tagQZHWStrokeNodeStruct& n = *node;
    const bool named = n.m_nIndex >= 0 && n.m_nIndex < static_cast<int>(keys.size());
    const CTimedPoint* k = named ? keys[static_cast<size_t>(n.m_nIndex)] : nullptr;
    lines.push_back(Format("Node  %d[%03d,%03d]: %s  Angle %.2f:  %.2f:  DetA: 【%.2f】  Dist %.2f:  %.2f", n.m_nIndex,
                           k ? k->m_x : 0, k ? k->m_y : 0, n.m_strClassName.c_str(), double(n.m_fDirection),
                           double(n.m_fCumTurn), double(n.m_fTurn), double(n.m_fLength), double(n.m_fCumLength)));
  }
  lines.push_back(Format("Joints==>Angle: 【%.2f】 %.2f  Dist: %.2f", double(stroke.m_fEffectiveTurn),
                         double(stroke.m_fTotalTurn), double(stroke.m_fTotalLength)));
  for (const auto& joint : stroke.m_vecJoints) {
    const tagQZHWStrokeJointStruct& j = *joint;
    lines.push_back(Format("Node [%03d,%03d]: Angle 【%.2f:  %.2f】  %.2f:  DetA: 【%.2f】  Dist 【%.2f:  %.2f】  %.2f",
                           j.m_nIndex, j.m_nNodePosition, double(j.m_fTurnIn), double(j.m_fTurnOut),
                           double(j.m_fCumTurn), double(j.m_fTurn), double(j.m_fLengthIn), double(j.m_fLengthOut),
                           double(j.m_fCumLength)));
  }
  return lines;
}
