// Recognises proof-reading marks from analysed strokes and from the shape elements
// of a recognition result, and the geometry the mark application shares: whether a
// straight stroke crosses an item's strokes, which item holds a stroke, and the
// first stroke of an element. Sizes derive from a unit of 120 pixels.
//
// Strokes are looked up by id (their position in the bench's list); an id outside
// the list names no stroke. The caller owns every mark returned.
//
// Threads: the bench's UI thread, over the lists of one CBenchData.
#pragma once

#include <memory>
#include <vector>

#include "bench/markbase.h"

struct CBenchData;

class CMarkDetector {
 public:
  explicit CMarkDetector(CBenchData& data) : m_data(data) {}

  // One analysed stroke: by its joint count a line (0), a tick or caret (1), or
  // nothing. Null for a missing stroke or one without nodes.
  std::unique_ptr<CMarkBase> detectStrokeMark(const tagHWStrokeStruct* stroke) const;
  std::unique_ptr<CMarkBase> detectLineMark(const tagHWStrokeStruct& stroke) const;
  std::unique_ptr<CMarkBase> detectTickMark(const tagHWStrokeStruct& stroke) const;
  // Two joints are never a mark.
  std::unique_ptr<CMarkBase> detectTwoJointMark(const tagHWStrokeStruct& stroke) const;
  // An arrow from its shaft and a head of one stroke (one joint) or two (straight).
  std::unique_ptr<CArrowMark> detectCaretMark(const tagHWStrokeStruct* shaft,
                                              const std::vector<const tagHWStrokeStruct*>& head) const;
  // An arrow drawn as one "line" or "arc" shape element of the result. May take
  // the head's own elements out of the other (or text) elements into the mark.
  std::unique_ptr<CArrowMark> detectShapeMark(tagHWRecgElementStruct* element);
  // Moves the head strokes out of the elements of list that hold them into the
  // shape element's last item (or the whole element into the mark). head keeps the
  // strokes that no element holds; true when none is left.
  bool moveItemStrokes(CMarkBase& mark, tagHWRecgElementStruct& shape, std::vector<const tagHWStrokeStruct*>& head,
                       HWElementList& list);

  // Whether the straight line between the stroke's first and last key points
  // crosses one of the item's strokes; the positions (0..1) along the line and
  // along the item's stroke at the first crossing. A missing stroke crosses nothing.
  bool lineCrossesItem(const tagHWStrokeStruct* stroke, const tagHWRecgItemStruct& item, float* linePos,
                       float* itemPos) const;
  const tagHWStrokeStruct* getElementFirstStroke(const tagHWRecgElementStruct* element) const;
  static tagHWRecgItemStruct* findItemOfStroke(const tagHWStrokeStruct& stroke, tagHWRecgElementStruct& element);
  // The first item of a parsed "Text" element that overlaps the item.
  const tagHWRecgItemStruct* findTextItemInRect(const tagHWRecgItemStruct& item) const;

 private:
  CBenchData& m_data;
};
