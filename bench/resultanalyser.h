// Lays out a recognised page: finds proof-reading marks among the drawn shapes,
// applies them to the recognised text (a line deletes what it crosses, an arrow
// moves text to where it points, a caret inserts the text written at it) and groups
// elements into blocks: a "Mark" block per mark with the elements it consists of,
// a "Draw" block per drawing with the small texts next to it.
//
// Every element is owned by exactly one list at any time: the text or other
// elements, a mark that took it, or a block. Moving an element into a block takes
// it from its owner, so no element ever sits in two blocks.
//
// Threads: the bench's UI thread, over one CBenchData and its view.
#pragma once

#include <memory>
#include <vector>

#include "bench/markbase.h"
#include "bench/markdetector.h"

class IBenchView;
struct CBenchData;

class CResultAnalyser {
 public:
  CResultAnalyser(CBenchData& data, IBenchView& view) : m_data(data), m_view(view), m_detector(data) {}

  // The whole analysis over the working copies; replaces the block list when it
  // built any block.
  void analyseRecgResult();
  static bool compareElementLength(const tagHWRecgElementStruct* a, const tagHWRecgElementStruct* b);
  // A "Draw" block around the seed, or null when nothing joins it.
  std::unique_ptr<tagHWRecgSuperBlockStruct> buildDrawBlock(tagHWRecgElementStruct* seed);
  bool applyMarkToText(CMarkBase* mark);
  bool applyLineMark(CMarkBase& mark);
  bool applyMoveMark(CArrowMark& mark);
  bool applySwapMark(CCaretMark& mark);
  // Average height of the items of its words that hold more than two strokes.
  void calRecgElementAvgH(tagHWRecgElementStruct& element);

 private:
  using MarkList = std::vector<std::unique_ptr<CMarkBase>>;
  void TraceElements();
  // Moves the items written in the source band right after the anchor in the
  // target band. firstStrokeAfter: only items whose first stroke id is greater.
  bool MoveText(const tagHWRect& target, const tagHWRect& source, int headX, const int* firstStrokeAfter);
  // Takes the element from whichever list owns it; null when none does.
  std::unique_ptr<tagHWRecgElementStruct> TakeOwnership(const tagHWRecgElementStruct* element, MarkList& marks);

  CBenchData& m_data;
  IBenchView& m_view;
  CMarkDetector m_detector;
};
