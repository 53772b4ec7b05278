#include "bench/benchdata.h"

#include "common/helpers.h"

CBenchData::CBenchData() {
  for (const char* p : {",", ".", ":", ";", "?", "'", "\""}) m_setPunctuation.insert(p);
  // Full-width marks, kept in the labels' code page.
  for (const char* p : {"，", "。", "：", "；", "？", "、", "’", "“", "”"}) m_setPunctuation.insert(Utf8ToAnsi(p));
}

const tagHWStrokeStruct* CBenchData::Stroke(int id) const {
  if (id < 0 || id >= StrokeCount()) return nullptr;
  return m_vecStrokes[static_cast<size_t>(id)].get();
}

void CBenchData::clearAllData() {
  clearStrokes();
  clearElements();
  clearSortedElements();
  clearBlocks();
}

void CBenchData::sortElementsByType() {
  clearSortedElements();
  for (const auto& e : m_vecElements) {
    (e->IsText() ? m_vecTextElements : m_vecOtherElements).push_back(e->Copy());
  }
}

std::string CBenchData::OutputText() const {
  std::string text;
  for (const auto& e : m_vecTextElements) {
    for (const auto& item : e->m_vecItems) text += item->m_strLabel;
    text += "\r\n";
  }
  return text;
}
