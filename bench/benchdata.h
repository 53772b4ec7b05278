// The lists the bench works on: the strokes it recorded or read, the result strokes
// and elements of the last recognition, the working copies split into text and
// other elements, the blocks the analysis built, and the punctuation set. The bench
// dialog owns one; the analyses change it.
//
// Threads: the bench's UI thread only.
#pragma once

#include <set>
#include <string>

#include "bench/benchrecords.h"

struct CBenchData {
  CBenchData();
  CBenchData(const CBenchData&) = delete;
  CBenchData& operator=(const CBenchData&) = delete;

  // The stroke with that id (its position), or null when 0 <= id < count fails.
  const tagHWStrokeStruct* Stroke(int id) const;
  int StrokeCount() const { return static_cast<int>(m_vecStrokes.size()); }

  void clearStrokes() { m_vecStrokes.clear(); }
  void clearResultStrokes() { m_vecResultStrokes.clear(); }
  void clearElements() { m_vecElements.clear(); }
  void clearSortedElements() {
    m_vecTextElements.clear();
    m_vecOtherElements.clear();
  }
  void clearBlocks() { m_vecBlocks.clear(); }
  void clearAllData();
  // Working copies of the parsed elements: "Text" ones into the text elements, the
  // rest into the other elements (both emptied first).
  void sortElementsByType();
  // The text elements' item labels, one element a line ending in CR LF (GBK).
  std::string OutputText() const;

  HWStrokeList m_vecStrokes;
  HWStrokeList m_vecResultStrokes;
  HWElementList m_vecElements;
  HWElementList m_vecTextElements;
  HWElementList m_vecOtherElements;
  HWBlockList m_vecBlocks;
  std::set<std::string> m_setPunctuation;  // GBK
};
