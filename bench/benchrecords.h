// The handwriting bench's plain records: pen strokes with their analysis (key
// points, nodes, joints), the recognised layout read back from a result (elements,
// items, words), groups of elements (super-blocks) and the rows of the bench's grid.
//
// Ownership is spelled out in the types: owned lists hold unique_ptr, views hold raw
// pointers. A stroke owns its points, nodes and joints and its key points point into
// its own points; an element owns its items and words; a super-block owns its
// elements. Labels are narrow GBK texts (see benchfiles.h).
//
// Threads: none of these records is thread safe; the bench's UI thread owns them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/rect.h"
#include "common/timedpoint.h"

// Page pixels, y growing downwards.
using tagHWRect = tagIntRect;

// Whether the intersection has a positive width and height.
bool RectsIntersect(const tagHWRect& a, const tagHWRect& b);
// The intersection (may be empty or inverted when they do not intersect).
tagHWRect RectIntersection(const tagHWRect& a, const tagHWRect& b);
// The smallest rectangle holding both.
tagHWRect RectUnion(const tagHWRect& a, const tagHWRect& b);
// Grown by d on every side.
tagHWRect RectInflate(const tagHWRect& r, int d);

// Point classes the key-point pass gives (-1: not a key point).
enum QZStrokePointClass : int {
  QZSTART_POINT = 1,
  QZSPACE_POINT = 2,
  QZDEFLECT_POINT = 3,
  QZBREAK_POINT = 4,
  QZCORNER_POINT = 5,
  QZSTATION_POINT = 6,
  QZSTOP_POINT = 7,
};
// The class's name, "" for other values.
const char* PointClassName(int pointClass);

// The segment that ends at a key point.
struct tagQZHWStrokeNodeStruct {
  tagQZHWStrokeNodeStruct(int keyPointIndex, int pointClass);

  int m_nIndex;  // key-point index at which the segment ends
  int m_nClass;
  std::string m_strClassName;
  float m_fDirection = 0;  // degrees, [0, 360)
  float m_fTurn = 0;       // (-180, 180]; 0 for the first node
  float m_fCumTurn = 0;
  float m_fLength = 0;
  float m_fCumLength = 0;
};

// A place where the stroke bends, between two arms.
struct tagQZHWStrokeJointStruct {
  tagQZHWStrokeJointStruct(int keyPointIndex, int nodePosition);

  int m_nIndex;         // index field of the node at which the joint lies
  int m_nNodePosition;  // that node's position in the node list
  float m_fTurnIn = 0;
  float m_fTurnOut = 0;
  float m_fTurn = 0;
  float m_fCumTurn = 0;
  float m_fLengthIn = 0;
  float m_fLengthOut = 0;
  float m_fCumLength = 0;
};

struct tagHWStrokeStruct {
  tagHWStrokeStruct() = default;
  explicit tagHWStrokeStruct(int index) : m_nIndex(index) {}
  tagHWStrokeStruct(const tagHWStrokeStruct&) = delete;
  tagHWStrokeStruct& operator=(const tagHWStrokeStruct&) = delete;

  // Appends a pen point (weight 1.0, normalised 0) of the given class; the box and
  // the analysis stay as they are.
  void addStrokePoint(int x, int y, int pointClass, int timeMs);
  // Back to the state before any analysis: classes -1, no key points, nodes, joints;
  // the points stay. Also forgets the significant nodes, so nothing reads a node
  // list that no longer holds them.
  void resetStrokeAnalysis();
  // Forgets everything recorded so far; the points go to whoever took them (a
  // stroke that took over m_vecPoints), never freed here.
  void clearStrokeBuffer();
  // Frees the points, nodes and joints.
  void clearStroke();

  int m_nIndex = 0;  // position in the bench's stroke list: the stroke id
  tagHWRect m_rcBox;
  float m_fTotalLength = 0;
  float m_fTotalTurn = 0;
  float m_fEffectiveTurn = 0;
  int m_nFirstNode = 0;  // first significant node
  int m_nLastNode = 0;   // last significant node
  std::vector<std::unique_ptr<tagQZHWStrokeJointStruct>> m_vecJoints;
  std::vector<std::unique_ptr<tagQZHWStrokeNodeStruct>> m_vecNodes;
  std::vector<CTimedPoint*> m_vecKeyPoints;  // into m_vecPoints
  std::vector<std::unique_ptr<CTimedPoint>> m_vecPoints;
};

// A character or a shape part of a recognised element.
struct tagHWRecgItemStruct {
  tagHWRecgItemStruct(int elementId, std::string label) : m_strLabel(std::move(label)), m_nElementId(elementId) {}

  std::string m_strLabel;
  tagHWRect m_rcBox;
  std::vector<int> m_vecStrokeIds;
  int m_nElementId;
  float m_fLongestLength = 0;
};

struct tagHWRecgWordStruct {
  tagHWRecgWordStruct(int elementId, std::string label) : m_strLabel(std::move(label)), m_nElementId(elementId) {}

  std::string m_strLabel;
  tagHWRect m_rcBox;
  int m_nFirstItem = 0;
  int m_nLastItem = 0;
  int m_nStrokeCount = 0;
  int m_nElementId;
};

// A text block or a shape of a recognition result.
struct tagHWRecgElementStruct {
  tagHWRecgElementStruct(int id, std::string type, std::string kind, const tagHWRect& rect)
      : m_nId(id), m_rcBox(rect), m_strType(std::move(type)), m_strKind(std::move(kind)) {}
  tagHWRecgElementStruct(const tagHWRecgElementStruct&) = delete;
  tagHWRecgElementStruct& operator=(const tagHWRecgElementStruct&) = delete;

  bool IsText() const { return m_strType == "Text"; }
  void addItem(std::string label, int x, int y, int width, int height, float longestLength,
               const std::vector<int>& strokeIds);
  void addWord(std::string label, int x, int y, int width, int height, int firstItem, int lastItem);
  // A text element's label becomes its items' labels joined; others keep theirs.
  void rebuildElementLabel();
  void clearElementItems();
  // A working copy: the element's values and a copy of each item with its stroke ids
  // (words are not copied; the analysis reads them from the parsed elements).
  std::unique_ptr<tagHWRecgElementStruct> Copy() const;

  int m_nId;
  tagHWRect m_rcBox;
  int m_nAvgItemHeight = 0;
  std::string m_strType;
  std::string m_strKind;
  std::string m_strLabel;
  float m_fLongestLength = 0;
  std::vector<std::unique_ptr<tagHWRecgItemStruct>> m_vecItems;
  std::vector<std::unique_ptr<tagHWRecgWordStruct>> m_vecWords;
};

struct tagHWRecgSuperBlockStruct {
  explicit tagHWRecgSuperBlockStruct(int index) : m_nIndex(index) {}

  void clearBlockElements();

  int m_nIndex;  // smallest id of its elements, -1 while being built
  tagHWRect m_rcBox;
  std::string m_strType = "Cust";
  std::string m_strKind;  // "Mark" or "Draw"
  std::string m_strLabel;
  std::vector<std::unique_ptr<tagHWRecgElementStruct>> m_vecElements;
};

// One grid row: an element (kind 0) or a super-block (kind 1), not owned.
struct tagCtrlRecgDataStruct {
  explicit tagCtrlRecgDataStruct(int kind) : m_nKind(kind) {}

  int m_nKind;
  const tagHWRecgElementStruct* m_pElement = nullptr;
  const tagHWRecgSuperBlockStruct* m_pBlock = nullptr;
};

// What the replay thread plays: copies of the items, so that the lists may change
// on the UI thread while it runs.
struct tagDrawThreadParam {
  std::vector<tagHWRecgItemStruct> m_vecItems;
};

using HWStrokeList = std::vector<std::unique_ptr<tagHWStrokeStruct>>;
using HWElementList = std::vector<std::unique_ptr<tagHWRecgElementStruct>>;
using HWBlockList = std::vector<std::unique_ptr<tagHWRecgSuperBlockStruct>>;

// Takes the element out of the list; null when the list does not hold it.
std::unique_ptr<tagHWRecgElementStruct> TakeElement(HWElementList& list, const tagHWRecgElementStruct* element);
bool HoldsElement(const HWElementList& list, const tagHWRecgElementStruct* element);
