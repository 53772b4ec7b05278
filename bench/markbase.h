// Proof-reading marks found among a page's strokes and shapes: a line through text,
// a tick, an arrow that moves text, a caret that inserts it, a line through a tick
// and two crossing lines. A mark refers to the elements and strokes it consists of;
// it lives only during one analysis.
//
// Threads: the bench's UI thread.
#pragma once

#include <vector>

#include "bench/benchrecords.h"

struct tagMarkPoint {
  int x = 0;
  int y = 0;
  bool operator==(const tagMarkPoint&) const = default;
};

enum QZMarkKind : int {
  kMarkLine = 0,
  kMarkTick = 2,
  kMarkArrow = 3,
  kMarkCaret = 4,
  kMarkTickCross = 7,
  kMarkCross = 8,
};

class CMarkBase {
 public:
  CMarkBase(int kind, int subType) : m_nKind(kind), m_nSubType(subType) {}
  virtual ~CMarkBase() = default;
  CMarkBase(const CMarkBase&) = delete;
  CMarkBase& operator=(const CMarkBase&) = delete;

  int m_nKind = -1;
  int m_nSubType = -1;
  // The elements the mark consists of, first the one it was found in. Not owned,
  // except those in m_vecTaken.
  std::vector<tagHWRecgElementStruct*> m_vecElements;
  std::vector<int> m_vecStrokeIds;
  tagHWRect m_rcBox;
  // Elements the mark took out of the bench's lists while it was made (an arrow
  // head's own element, a closed shape): held here until a block takes them, so
  // that exactly one list owns every element at any time.
  HWElementList m_vecTaken;
};

// Sub-types of a line.
enum QZLineSubType : int { kLineHorizontal = 0, kLineVertical = 1, kLineDescending = 2, kLineRising = 3 };

class CLineMark final : public CMarkBase {
 public:
  explicit CLineMark(int subType) : CMarkBase(kMarkLine, subType) {}
};

class CTickMark final : public CMarkBase {
 public:
  CTickMark() : CMarkBase(kMarkTick, -1) {}
};

class CArrowMark final : public CMarkBase {
 public:
  CArrowMark() : CMarkBase(kMarkArrow, 7) {}
  tagMarkPoint m_ptHead;  // the tip
  tagMarkPoint m_ptTail;  // the far end of the shaft
  int m_nDirection = -1;  // 1: tip above the arm ends (points up); 0: points down
  tagHWRect m_rcTarget;   // band beyond the tip where the text goes
  tagHWRect m_rcSource;   // area at the tail holding the text to move
};

// Sub-types of a caret.
enum QZCaretSubType : int { kCaretWide = 4, kCaretSharp = 5, kCaretCurved = 6 };

class CCaretMark final : public CMarkBase {
 public:
  explicit CCaretMark(int subType) : CMarkBase(kMarkCaret, subType) {}
  tagMarkPoint m_ptVertex;
  int m_nDirection = -1;  // 1: vertex above both ends; 0: below
  tagHWRect m_rcTarget;   // band beyond the vertex
  tagHWRect m_rcSource;   // band of the arms, where the text to insert is written
};

class CTickCrossMark final : public CMarkBase {
 public:
  CTickCrossMark() : CMarkBase(kMarkTickCross, -1) {}
};

class CCrossMark final : public CMarkBase {
 public:
  CCrossMark() : CMarkBase(kMarkCross, -1) {}
};
